#pragma once
// PictureDialog: the window that shows one photo, run modally by the photo
// chooser and as a modeless child of the main window by the photo
// presentation. It places itself: the width and origin last used for
// pictures of the same orientation ("PicturePortrait" for a picture no wider
// than high, "PictureLandscape" otherwise), or at first a third of its
// parent's width at the first screen's bottom-left corner. A file that
// cannot be shown gets a small window saying so, in the place a landscape
// photo would take, and leaves the states alone.
// Its closing tells the main view.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "dialogs/PictureView.h"

#include <string>

class PictureDialog : public DialogController, public IPictureDialog {
public:
    static constexpr const char* kLayout = "PictureDialog";
    static constexpr const char* kszPortrait = "PicturePortrait";
    static constexpr const char* kszLandscape = "PictureLandscape";
    // The window of a file that cannot be shown.
    static constexpr int kEmptyWidth = 320;
    static constexpr int kEmptyHeight = 240;

    void SetPicturePath(const std::string& p_strPath) override { m_strPicturePath = p_strPath; }
    void SetView(OrografView* p_pView) override;
    // Who hears of the window closing (the view, through SetView).
    void SetListener(IDialogClosingListener* p_pListener) { m_pClosingListener = p_pListener; }
    void SetDontAutoRelease(bool p_b) override { DialogController::SetDontAutoRelease(p_b); }
    bool Create(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::Create(p_strNib, p_pParent);
    }
    void Show(bool p_bShow) override { DialogController::Show(p_bShow); }
    DialogController* Controller() override { return this; }

    std::string AutoSaveName() override { return {}; }
    void LoadDialogData() override;
    void SaveDialogData(bool p_bOk) override;

    const std::string& PicturePath() const { return m_strPicturePath; }
    // Null when the file cannot be shown.
    const QImage& Picture() const { return m_picture.image; }
    // The picture's own size (0 × 0 without one).
    QSize PictureSize() const { return m_picture.size; }
    // What the window says in place of a picture; empty with one.
    const std::string& Message() const { return m_strMessage; }

private:
    // A remembered place: the picture view's width (0: none remembered) and
    // the window's bottom-left corner, y up from the first screen's bottom.
    struct SPlace {
        int nWidth = 0;
        int nLeft = 0;
        int nBottom = 0;
    };
    // False when the state holds nothing.
    bool ReadPlace(const char* p_szState, SPlace& p_place);
    void PlaceWindow(int p_nLeft, int p_nBottom, int p_nWidth, int p_nHeight);
    void LoadData();
    void SaveData();
    const char* StateName() const;

    std::string m_strPicturePath;
    SDecodedPicture m_picture;
    std::string m_strMessage;
    IDialogClosingListener* m_pClosingListener = nullptr;
};
