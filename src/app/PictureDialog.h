#pragma once
// PictureDialog: the modeless photo window of the main view. It shows one
// picture, decoded at most at the window's largest size (never the full
// size of an enormous file) and within the image reader's allocation limit;
// a file that does not decode gives an empty window of a fixed size. When
// its window closes it tells the view.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"

#include <QImage>
#include <QSize>
#include <string>

class PictureDialog : public DialogController, public IPictureDialog {
public:
    static constexpr const char* kLayout = "PictureDialog";
    // The largest picture shown, either way round.
    static constexpr int kMaxSide = 1024;
    // The window without a picture.
    static constexpr int kEmptyWidth = 320;
    static constexpr int kEmptyHeight = 240;

    void SetPicturePath(const std::string& p_strPath) override { m_strPath = p_strPath; }
    void SetView(OrografView* p_pView) override;
    // Who hears of the window closing (the view, through SetView).
    void SetListener(IDialogClosingListener* p_pListener) { m_pView = p_pListener; }
    void SetDontAutoRelease(bool p_b) override { DialogController::SetDontAutoRelease(p_b); }
    // Makes the window and decodes the picture into it.
    bool Create(const std::string& p_strNib, platform::IWindow* p_pParent) override;
    void Show(bool p_bShow) override { DialogController::Show(p_bShow); }
    DialogController* Controller() override { return this; }

    std::string AutoSaveName() override { return kLayout; }
    void SaveDialogData(bool p_bOk) override;

    const std::string& PicturePath() const { return m_strPath; }
    // Null when the file did not decode.
    const QImage& Picture() const { return m_image; }

    // The picture at the file, scaled down (keeping its shape) to fit
    // p_maxSize while it is decoded; a null image for anything that does
    // not decode, within the reader's allocation limit, to a picture.
    static QImage LoadPicture(const std::string& p_strPath, QSize p_maxSize);

private:
    std::string m_strPath;
    QImage m_image;
    IDialogClosingListener* m_pView = nullptr;
};
