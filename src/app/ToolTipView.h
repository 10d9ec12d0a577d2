#pragma once
// ToolTipView: a pale-yellow box of text over another view (the map view or
// a profile chart): a plain text, or the styled text of a popup file (RTF or
// RTFD). It sizes and places itself within its parent (points, y up) and
// shows itself through a surface, a child widget of the parent; without a
// surface (tests) it only keeps its state.

#include "foundation/RtfText.h"
#include "platform/geometry/Rect2D.h"

#include <memory>
#include <string>

namespace platform {
class IViewHost;
}
class QWidget;

// What shows a tip on the screen.
class IToolTipSurface {
public:
    virtual ~IToolTipSurface() = default;
    // The size (points) the content needs laid out within the bounds' width:
    // the plain text, or the popup file's styled text when there is one.
    virtual platform::CSize2D Measure(const std::string& p_strText, const CStyledText* p_pFile,
                                      platform::CSize2D p_bounds) = 0;
    virtual void SetFont(const std::string& p_strName, int p_nSize) = 0;
    // Shows the content in the frame (parent view points, y up).
    virtual void Show(const std::string& p_strText, const CStyledText* p_pFile, const platform::CRect2D& p_frame) = 0;
    virtual void Hide() = 0;
};

// A pale-yellow box child of the widget (raised over it, passing the mouse
// through) that lays its text out as a rich-text document.
std::unique_ptr<IToolTipSurface> NewQtToolTipSurface(QWidget* p_pParent);

class ToolTipView {
public:
    // Points between the tip's edge and its text.
    static constexpr double kPadding = 4;
    // Points between the point shown at and the box.
    static constexpr double kOffset = 20;

    ToolTipView() = default;
    // The view it lies over, for its size; the surface that shows it.
    void SetParent(platform::IViewHost* p_pParent) { m_pParent = p_pParent; }
    void SetSurface(std::unique_ptr<IToolTipSurface> p_pSurface);

    // The largest size of a plain-text tip, as a fraction of the parent's
    // width and height.
    void SetMaxSizeFactor(float p_f) { m_fProportion = p_f; }
    float MaxSizeFactor() const { return m_fProportion; }
    // The font's name (UTF-8) and size in points.
    void SetFont(const std::string& p_strName, int p_nSize);
    const std::string& FontName() const { return m_strFontName; }
    int FontSize() const { return m_nFontSize; }

    // Drops the file text and sets the plain text (UTF-8).
    void SetToolTipText(const char* p_szText);
    // Drops the plain text; the file text becomes the styled content of the
    // RTF or RTFD file (none when it cannot be read).
    void SetToolTipFile(const char* p_szPath);
    const std::string& ToolTipText() const { return m_strText; }
    const std::string& ToolTipFile() const { return m_strFile; }
    const CStyledText* FileText() const { return m_pFileText.get(); }

    // Shows the text 20 points above the point (below it when there is no
    // room), kept from running off the right edge; a file text may take the
    // whole parent, a plain text its fraction. Nothing to show: hidden.
    void ShowToolTip(platform::CPoint2D p_pt);
    // Show the plain text centred at the parent's bottom or top edge.
    void ShowToolTipAtBottomCentre();
    void ShowToolTipAtTopCentre();
    void HideToolTip();
    bool IsHidden() const { return m_bHidden; }
    // Its rectangle in the parent (y up); empty while never shown.
    platform::CRect2D Frame() const { return m_rectFrame; }

    // The styled text of a popup file, read once per path, size and
    // modification time; null when it cannot be read.
    static std::shared_ptr<const CStyledText> PopupText(const std::string& p_strPath);

private:
    platform::CSize2D ParentSize() const;
    // The size the content needs within the largest box for the factor.
    platform::CSize2D NeededSize(bool p_bFile, double p_dFactor);
    void ShowCentred(bool p_bTop);
    void Show(platform::CRect2D p_frame, bool p_bFile);

    platform::IViewHost* m_pParent = nullptr;
    std::unique_ptr<IToolTipSurface> m_pSurface;
    float m_fProportion = 0;
    std::string m_strFontName;
    int m_nFontSize = 0;
    bool m_bHidden = true;
    std::string m_strText;
    std::string m_strFile;
    std::shared_ptr<const CStyledText> m_pFileText;
    platform::CRect2D m_rectFrame;
};
