#pragma once
// OptionsDialog: the modal window in which the user edits the options
// object of the main view: folders, feature defaults, units, GPS, printing,
// track conversion, gamma and 3D flight. OK validates the number fields in a
// fixed order, then writes every control back and applies the corrections
// a load would; Cancel leaves the options untouched. A control the user has
// not changed keeps the stored value exactly, even where the control cannot
// show it (a font or printer not installed, a tag no item has, a decimal
// that "%1.2f" rounds).

#include "app/DialogController.h"

#include <map>
#include <string>

class CAsciiStringVector;
class CGarminGPS;
class COrografOptions;
class OrografView;

// What the dialog needs of the GPS services: the serial ports and the
// search for the receiver the options name (the main view's FindGPS:::).
class IOptionsGPS {
public:
    virtual ~IOptionsGPS() = default;
    // Appends the machine's serial ports.
    virtual void FindPorts(CAsciiStringVector* p_plist) = 0;
    // Fills p_pGPS with the receiver found as the options say; false when
    // none answered.
    virtual bool FindGPS(CGarminGPS* p_pGPS, COrografOptions* p_popt, platform::IWindow* p_pParent) = 0;
};

class OptionsDialog : public DialogController {
public:
    static constexpr const char* kLayout = "OptionsDialog";
    static constexpr const char* kNotFound = "Could not find GPS.\nCheck GPS connected and turned on.";
    static constexpr const char* kNotSupported =
        "Found GPS but it is not a supported model.\nUse the Help menu for further information.";
    static constexpr const char* kDatabaseFolderTitle = "Database folder";

    void SetOptions(COrografOptions* p_popt) { m_popt = p_popt; }
    void SetView(OrografView* p_pmvw) { m_pmvw = p_pmvw; }
    // Null: no serial ports are listed and no receiver is found.
    void SetGPS(IOptionsGPS* p_pGPS) { m_pGPS = p_pGPS; }

    std::string HelpPage() override;
    std::string AutoSaveName() override { return kLayout; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

    // Writes every control the user changed into the options object.
    void SaveOptions(COrografOptions* p_popt);
    void SetFromGPS();
    void ChangeMapPath();
    void ChangeSecondaryMapPath();
    void ChangeDatabasePath();
    // The chosen folder, or "" when the user cancels.
    std::string BrowseForPath(const std::string& p_strTitle);
    void LoadFontNames();
    int LoadPrinterNames();
    void LoadPaperSizes(const std::string& p_strPrinterName);
    void LoadSerialPorts();
    void PrinterChanged();

private:
    platform::ITextField* Field(const char* p_szName);
    platform::IChoice* Choice(const char* p_szName);
    // Shows the text and remembers it as the field's untouched text.
    void ShowText(const char* p_szField, const std::string& p_str);
    void ShowInteger(const char* p_szField, int p_n);
    void ShowCheck(const char* p_szBox, bool p_b);
    void ShowColor(const char* p_szWell, unsigned p_nColor);
    // Selects the item with the tag; none when no item has it.
    void SelectTag(const char* p_szChoice, int p_nTag);
    // Selects the item with the title, adding it first when the list lacks
    // it; an empty title selects nothing.
    void SelectTitle(const char* p_szChoice, const std::string& p_strTitle, bool p_bAddMissing);
    // The field's text when the user changed it.
    bool ChangedText(const char* p_szField, std::string& p_str);
    bool ChangedInteger(const char* p_szField, int& p_n);
    // The well's colour when the user picked one.
    bool ChangedColor(const char* p_szWell, unsigned& p_n);
    // The selected item's tag or title; false when nothing is selected.
    bool SelectedTag(const char* p_szChoice, int& p_n);
    bool SelectedTitle(const char* p_szChoice, std::string& p_str);
    void ShowAlert(const char* p_szMessage);
    // A changed database folder on OK: a missing one is made when the user
    // agrees, a file or a folder that cannot be written is refused with a
    // message naming it, and a folder without a store, while the old one
    // held features, is accepted only after saying where they stay. False
    // keeps the dialog open.
    bool ValidateDatabaseFolder();
    // Whether the folder the options name now holds the user's features.
    bool OldFolderHoldsFeatures() const;

    COrografOptions* m_popt = nullptr;
    OrografView* m_pmvw = nullptr;
    IOptionsGPS* m_pGPS = nullptr;
    std::map<std::string, std::string> m_mapShown;
    // The paper stored when the paper pop-up selects nothing: the stored one
    // until the printer changes, "A4" after.
    std::string m_strPaperFallback;
    // The paper shown for an empty one when there is no printer; OK keeps
    // the empty one while it is chosen.
    std::string m_strPaperOfEmpty;
};
