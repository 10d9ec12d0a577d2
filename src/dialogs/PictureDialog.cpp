#include "dialogs/PictureDialog.h"

#include "app/OrografView.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "platform/ui/FrameStore.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>

namespace {

constexpr const char* kszView = "m_pictview";

std::string FileName(const std::string& p_strPath)
{
    const size_t n = p_strPath.find_last_of('/');
    return n == std::string::npos ? p_strPath : p_strPath.substr(n + 1);
}

// The remembered origin is the window's bottom-left, y up from the bottom of
// the first screen; frames are y down from the top of the virtual screen.
platform::SFrame FirstScreen()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    const std::vector<platform::SFrame> aScreens = pSystem ? pSystem->Screens() : std::vector<platform::SFrame>{};
    return aScreens.empty() ? platform::SFrame{} : aScreens.front();
}

platform::SFrame FrameFromOrigin(int p_nLeft, int p_nBottom, int p_nWidth, int p_nHeight)
{
    const platform::SFrame screen = FirstScreen();
    return {screen.x + p_nLeft, screen.y + screen.height - p_nBottom - p_nHeight, p_nWidth, p_nHeight};
}

void OriginFromFrame(const platform::SFrame& p_frame, int& p_nLeft, int& p_nBottom)
{
    const platform::SFrame screen = FirstScreen();
    p_nLeft = p_frame.x - screen.x;
    p_nBottom = screen.y + screen.height - (p_frame.y + p_frame.height);
}

}  // namespace

void PictureDialog::SetView(OrografView* p_pView)
{
    m_pClosingListener = p_pView;
}

const char* PictureDialog::StateName() const
{
    return m_picture.size.width() <= m_picture.size.height() ? kszPortrait : kszLandscape;
}

void PictureDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    m_picture = PictureView::DecodePicture(m_strPicturePath);
    PictureView* pView = nullptr;
    if (QWidget* pWindow = platform::WidgetOf(m_pWindow.get()))
        pView = pWindow->findChild<PictureView*>(kszView);
    SetTitle(FileName(m_strPicturePath));
    if (m_picture.image.isNull()) {
        m_strMessage = "The file \"" + FileName(m_strPicturePath) + "\" cannot be shown: " + m_picture.strError + ".";
        if (pView)
            pView->SetMessage(QString::fromStdString(m_strMessage));
        platform::SFrame frame = m_pWindow->Frame();
        frame.width = kEmptyWidth;
        frame.height = kEmptyHeight;
        m_pWindow->SetFrame(frame);
        return;
    }
    if (pView)
        pView->SetPicture(m_picture);
    // Resizing keeps the picture's proportions.
    m_pWindow->SetContentAspectRatio(m_picture.size.width(), m_picture.size.height());
    LoadData();
}

void PictureDialog::LoadData()
{
    const int nPictureWidth = m_picture.size.width();
    const int nPictureHeight = m_picture.size.height();
    int nWidth = nPictureWidth;
    int nHeight = nPictureHeight;
    int nLeft = 0;
    int nBottom = 0;
    CByteStream* pStream = StateManager()->GetState(StateName());
    if (pStream->GetSize() != 0) {
        pStream->SetPosition(0);
        CParameterStreamer block(pStream, eParameterRead);
        if (const int nSaved = block.AsInt("Width"); nSaved != 0) {
            nWidth = nSaved;
            nLeft = block.AsInt("Left");
            nBottom = block.AsInt("Bottom");
            nHeight = static_cast<int>(static_cast<double>(nWidth) * nPictureHeight / nPictureWidth);
        }
    } else {
        // A third of the parent's width; without a parent, of the first screen's.
        const int nParentWidth = m_pwndParent ? m_pwndParent->Frame().width : FirstScreen().width;
        const double dLimit = nParentWidth / 3.0;
        nWidth = static_cast<int>(std::min(static_cast<double>(nPictureWidth), dLimit));
        nHeight = static_cast<int>(static_cast<double>(nWidth) * nPictureHeight / nPictureWidth);
    }
    nWidth = std::max(1, nWidth);
    nHeight = std::max(1, nHeight);
    // A remembered place on no screen any more comes back onto one.
    platform::SFrame frame = FrameFromOrigin(nLeft, nBottom, nWidth, nHeight);
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        frame = platform::PlaceSavedFrame(frame, frame, true, pSystem->Screens());
    m_pWindow->SetFrame(frame);
}

void PictureDialog::SaveDialogData(bool p_bOk)
{
    DialogController::SaveDialogData(p_bOk);
    SaveData();
    if (m_pClosingListener)
        m_pClosingListener->NotifyClosing(this);
}

void PictureDialog::SaveData()
{
    // Nothing shown, nothing to remember.
    if (m_picture.image.isNull() || !m_pWindow)
        return;
    const platform::SFrame frame = m_pWindow->Frame();
    int nLeft = 0;
    int nBottom = 0;
    OriginFromFrame(frame, nLeft, nBottom);
    const char* szState = StateName();
    CStateManager* psm = StateManager();
    CByteStream* pStream = psm->GetState(szState);
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsInt("Width", static_cast<unsigned>(frame.width));
        block.WriteAsInt("Left", static_cast<unsigned>(nLeft));
        block.WriteAsInt("Bottom", static_cast<unsigned>(nBottom));
    }
    psm->SaveState(szState);
}
