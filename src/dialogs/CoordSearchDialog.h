#pragma once
// CoordSearchDialog: two typed coordinate texts in a format chosen from the
// current map series' own formats and "WGS84", read as one world point in
// the map's projection. It remembers the last position (unless told not to)
// and the last format, and switching the format rewrites the texts of a
// position that reads in the old one.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "geodesy/CoordinateText.h"
#include "geodesy/WorldPoint.h"

#include <string>

class CoordSearchDialog : public DialogController, public ICoordSearchDialog {
public:
    static constexpr const char* kLayout = "CoordSearchDialog";
    static constexpr const char* kszPointState = "CoordSearchDataW";
    static constexpr const char* kszFormatState = "CoordDisplayFormat";
    // The captions of the two fields: east and north in a grid format,
    // longitude and latitude in the others.
    static constexpr const char* kszEastCaption = "East:";
    static constexpr const char* kszNorthCaption = "North:";
    static constexpr const char* kszLongitudeCaption = "Longitude:";
    static constexpr const char* kszLatitudeCaption = "Latitude:";

    void SetView(OrografView* p_pView) override { m_pmvw = p_pView; }
    void SetDontRemember(bool p_b) override { m_bDontRemember = p_b; }
    void SetWorldPoint(CWorldPoint p_wpt) override
    {
        m_wpoint = p_wpt;
        m_bHavePoint = true;
    }
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }
    CWorldPoint WorldPoint() const override { return m_wpoint; }
    EDisplayFormat Format() const { return m_dfDialog; }

    std::string AutoSaveName() override { return kLayout; }
    std::string HelpPage() override { return "FindCoordinates"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;
    void OnProjectionChanged();

private:
    void AddCoordinateFormat(const char* p_szName);
    // The format the fields are read and shown in, and their captions.
    void SetFormat(EDisplayFormat p_eFormat);
    void DisplayCoords();
    // The fields read in the dialog's format into its point.
    bool ParseCoords();
    // ParseCoords, and the point in the map's projection.
    bool SaveAndValidateCoords();
    void SaveData();

    CWorldPoint m_wpoint;
    OrografView* m_pmvw = nullptr;
    bool m_bDontRemember = false;
    EDisplayFormat m_dfDialog = eDisplayNone;
    // A preset or remembered point: the fields show it.
    bool m_bHavePoint = false;
    // The last validation read the fields (the map may still not hold them).
    bool m_bParsed = false;
};
