#pragma once
// UserFeatureDialog: the property dialog of one user feature, and the base of
// the point, track and route dialogs. It shows and edits what every feature
// has (names, groups, type, description, label, colours, hide flags, photos,
// URL, popup file), takes the "edit" undo snapshot of a stored feature before
// anything changes (pushed when OK changed something), and remembers the
// groups given to a new feature.
//
// A value no control can show (an unknown type, layout or colour number, a
// group that no stored feature has) is kept unless the user changes that
// control: OK never alters what the user left alone.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "app/UndoStack.h"
#include "foundation/StringLists.h"

#include <memory>
#include <string>

class CMemoryTable;
class COrografOptions;

class UserFeatureDialog : public DialogController, public IUserFeatureDialog {
public:
    // Where the groups last given to a new feature are kept.
    static constexpr const char* kState = "UserFeatureDialog";
    static constexpr const char* kGroup1Key = "Group1";
    static constexpr const char* kGroup2Key = "Group2";
    // The bounds every feature's text height and opacity are checked against.
    static constexpr int kMinTextHeight = 20;
    static constexpr int kMaxTextHeight = 1000;
    static constexpr int kMaxAlpha = 255;

    void SetUserFeature(CUserFeature* p_pFeature) override { m_puf = p_pFeature; }
    // The dialog keeps its states where the view keeps its own.
    void SetView(OrografView* p_pView) override;
    // False at once without a feature.
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override;
    std::unique_ptr<CUndoItem> TakeEdit() override { return std::move(m_pEdit); }

    std::string AutoSaveName() override { return "UserFeatureProperties"; }
    std::string HelpPage() override { return "UserFeatureProperties"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;

    void OnAction(const std::string& p_strAction) override;
    // The name's edits remake the short name; the short name's are cut to
    // the receiver's limit.
    void ControlTextDidChange(const std::string& p_strField) override;

    void LoadCombos();
    void LoadData();
    void SaveData();
    void ShowPhotoList();
    void ChoosePhotos();
    void ChoosePopupFile();
    // One RTF or RTFD file; "" when the user cancels.
    std::string BrowseForPath(const std::string& p_strTitle);

    // The short-name limit of the feature's kind (points, routes, tracks).
    int ShortNameLimit() const;
    // The first p_nChars characters of a UTF-8 text, never cut inside one.
    static std::string Utf8Prefix(const std::string& p_str, int p_nChars);
    // The last path component of each path, joined by "," alone.
    static std::string PhotoListText(const CAsciiStringVector& p_list);

protected:
    // The type names the type pop-up offers for this kind of feature.
    virtual void GetTypeNames(CAsciiStringVector* p_plist);
    COrografOptions* Options() const;

    // The item tagged p_nTag is selected; none when no item has it.
    static void SelectTag(platform::IChoice* p_pChoice, int p_nTag);
    // The selected item's tag, or p_nKeep when none is selected.
    static int SelectedTag(platform::IChoice* p_pChoice, int p_nKeep);

    CUserFeature* m_puf = nullptr;
    OrografView* m_pmvw = nullptr;
    CAsciiStringVector m_psvPhotoPaths{true};

private:
    void FillTypes();
    void FillNamePositions();

    // What the controls showed on load, to tell an untouched control.
    struct SLoadedTexts {
        std::string strName;
        std::string strGroup1;
        std::string strGroup2;
        std::string strShortName;
        std::string strUrl;
        std::string strPopupFile;
    };
    SLoadedTexts m_loaded;
    std::string m_strLoadedDescription;
    // The undo step of an edit of a stored feature that changed it, from
    // the save until the opener takes it.
    std::unique_ptr<CUndoItem> m_pEdit;
};
