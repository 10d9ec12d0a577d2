#pragma once
// A drawing context that draws nothing and logs every call with its
// arguments, one line a call ("SetLineWidth 6", "FillPath nonzero"), so
// drawing code can be tested on what it asked for where pixels would be
// brittle. Numbers are written in their shortest exact form; a shown text as
// the characters drawn, in UTF-8 between double quotes. Text advances
// by a fixed 0.6 em a character unless another measurer is set, so logs do
// not depend on the installed fonts.

#include "platform/graphics/GraphicsContext.h"

#include <string>
#include <vector>

namespace platform {

class CRecordingContext : public CGraphicsContext, private IGraphicsTrace {
public:
    explicit CRecordingContext(CSize2D p_sizeDevice = {256, 256});

    const std::vector<std::string>& Log() const { return m_astrLog; }
    // The log as one text, a line each.
    std::string LogText() const;
    void ClearLog() { m_astrLog.clear(); }

protected:
    void RenderPath(const CPath*, EFillRule, const CPath*) override {}
    void RenderImage(const CRect2D&, const CImage&) override {}
    void RenderGradient(const CPath&, const CGradient&, CPoint2D, CPoint2D) override {}
    void RenderClear(const CRect2D&) override {}
    // Pattern cells are not drawn; the fill itself is in the log.
    void RenderPatternFill(const CPath&, EFillRule) override {}
    bool Draws() const override { return false; }

private:
    void Call(std::string_view p_strLine) override { m_astrLog.emplace_back(p_strLine); }

    std::vector<std::string> m_astrLog;
    CFixedTextMeasurer m_measurer{0.6};
};

}  // namespace platform
