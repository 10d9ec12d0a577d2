#pragma once
// ToolTipView: a tool tip or readout over the map view. It keeps its text
// (or popup file), places and sizes itself from the point it is given within
// the map view (points, y up) and shows itself through a surface, the
// window's child widget over the map; without a surface (tests) it only keeps
// its state.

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
    // The size the content needs, at most p_max (points).
    virtual platform::CSize2D Measure(const std::string& p_strText, bool p_bFile, platform::CSize2D p_max) = 0;
    virtual void SetFont(const std::string& p_strName, int p_nSize) = 0;
    // Shows the content in the frame (map view points, y up).
    virtual void Show(const std::string& p_strText, bool p_bFile, const platform::CRect2D& p_frame) = 0;
    virtual void Hide() = 0;
};

// A label child of the map widget (raised over it, passing the mouse through).
std::unique_ptr<IToolTipSurface> NewQtToolTipSurface(QWidget* p_pMap);

class ToolTipView {
public:
    // Points between the tip's edge and its text.
    static constexpr double kPadding = 4;
    // The top-centre readout's distance from the top of the map.
    static constexpr double kTopMargin = 8;

    ToolTipView() = default;
    // The map view it lies over, for its size; the surface that shows it.
    void SetParent(platform::IViewHost* p_pParent) { m_pParent = p_pParent; }
    void SetSurface(std::unique_ptr<IToolTipSurface> p_pSurface);

    void SetMaxSizeFactor(float p_f) { m_fMaxSizeFactor = p_f; }
    float MaxSizeFactor() const { return m_fMaxSizeFactor; }
    // The font's name (UTF-8) and size in points.
    void SetFont(const std::string& p_strName, int p_nSize);
    const std::string& FontName() const { return m_strFontName; }
    int FontSize() const { return m_nFontSize; }

    // The content: a UTF-8 text, or a popup file whose content is shown.
    void SetToolTipText(const char* p_szText);
    void SetToolTipFile(const char* p_szPath);
    const std::string& ToolTipText() const { return m_strText; }
    const std::string& ToolTipFile() const { return m_strFile; }

    // Shows itself with its top-left corner at the point (map view, y up),
    // kept inside the map view.
    void ShowToolTip(platform::CPoint2D p_pt);
    // Shows itself centred at the top of the map view.
    void ShowToolTipAtTopCentre();
    void HideToolTip();
    bool IsHidden() const { return m_bHidden; }
    // Its rectangle in the map view (y up); empty while never shown.
    platform::CRect2D Frame() const { return m_rectFrame; }

private:
    platform::CSize2D ParentSize() const;
    platform::CSize2D ContentSize();
    void Show(platform::CRect2D p_frame);

    platform::IViewHost* m_pParent = nullptr;
    std::unique_ptr<IToolTipSurface> m_pSurface;
    float m_fMaxSizeFactor = 0;
    std::string m_strFontName;
    int m_nFontSize = 0;
    bool m_bHidden = true;
    std::string m_strText;
    std::string m_strFile;
    platform::CRect2D m_rectFrame;
};
