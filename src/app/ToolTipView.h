#pragma once
// ToolTipView: the tool-tip and readout view over the map. For now it only
// keeps what the main view gives it at start-up (its largest size as a share
// of the map view, its font) and stays hidden; showing texts comes with the
// status-bar and tool-tip commands.

#include <string>

class ToolTipView {
public:
    void SetMaxSizeFactor(float p_f) { m_fMaxSizeFactor = p_f; }
    float MaxSizeFactor() const { return m_fMaxSizeFactor; }
    // The font's name (UTF-8) and size in points.
    void SetFont(const std::string& p_strName, int p_nSize)
    {
        m_strFontName = p_strName;
        m_nFontSize = p_nSize;
    }
    const std::string& FontName() const { return m_strFontName; }
    int FontSize() const { return m_nFontSize; }
    bool IsHidden() const { return m_bHidden; }
    void HideToolTip() { m_bHidden = true; }
    // The text shown (UTF-8) and where: for now at the top centre of the map.
    void SetToolTipText(const char* p_szText) { m_strText = p_szText ? p_szText : ""; }
    const std::string& ToolTipText() const { return m_strText; }
    void ShowToolTipAtTopCentre() { m_bHidden = false; }

private:
    float m_fMaxSizeFactor = 0;
    std::string m_strFontName;
    int m_nFontSize = 0;
    bool m_bHidden = true;
    std::string m_strText;
};
