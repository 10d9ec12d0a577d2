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
// Further than any screen reaches, either way.
constexpr int kMaxExtent = 1 << 16;

// The height of a view of that width showing the picture, within kMaxExtent
// (a picture may be thousands of times higher than wide).
int HeightFor(int p_nWidth, int p_nPictureWidth, int p_nPictureHeight)
{
    const double dHeight = static_cast<double>(p_nWidth) * p_nPictureHeight / p_nPictureWidth;
    return static_cast<int>(std::min(dHeight, static_cast<double>(kMaxExtent)));
}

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
        // Where a shown photo of the window's shape would open, not over the
        // menus at the screen's top-left corner.
        SPlace place;
        ReadPlace(kEmptyWidth <= kEmptyHeight ? kszPortrait : kszLandscape, place);
        PlaceWindow(place.nLeft, place.nBottom, kEmptyWidth, kEmptyHeight);
        return;
    }
    if (pView)
        pView->SetPicture(m_picture);
    if (m_picture.bIncomplete) {
        m_strMessage = "The picture \"" + FileName(m_strPicturePath) +
                       "\" is damaged or incomplete: only part of it can be shown.";
        if (pView)
            pView->SetMessage(QString::fromStdString(m_strMessage));
    }
    // Resizing keeps the picture's proportions.
    m_pWindow->SetContentAspectRatio(m_picture.size.width(), m_picture.size.height());
    LoadData();
}

bool PictureDialog::ReadPlace(const char* p_szState, SPlace& p_place)
{
    p_place = SPlace();
    CByteStream* pStream = StateManager()->GetState(p_szState);
    if (pStream->GetSize() == 0)
        return false;
    pStream->SetPosition(0);
    CParameterStreamer block(pStream, eParameterRead);
    p_place.nWidth = block.AsInt("Width");
    if (p_place.nWidth != 0) {
        p_place.nLeft = block.AsInt("Left");
        p_place.nBottom = block.AsInt("Bottom");
    }
    // A damaged state (a width or place no screen has) counts as none.
    const auto Within = [](int p_n) { return p_n >= -kMaxExtent && p_n <= kMaxExtent; };
    if (p_place.nWidth < 0 || !Within(p_place.nWidth) || !Within(p_place.nLeft) || !Within(p_place.nBottom)) {
        p_place = SPlace();
        return false;
    }
    return true;
}

void PictureDialog::PlaceWindow(int p_nLeft, int p_nBottom, int p_nWidth, int p_nHeight)
{
    // A remembered place on no screen any more comes back onto one.
    platform::SFrame frame = FrameFromOrigin(p_nLeft, p_nBottom, std::max(1, p_nWidth), std::max(1, p_nHeight));
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        frame = platform::PlaceSavedFrame(frame, frame, true, pSystem->Screens());
    m_pWindow->SetFrame(frame);
}

void PictureDialog::LoadData()
{
    const int nPictureWidth = m_picture.size.width();
    const int nPictureHeight = m_picture.size.height();
    int nWidth = nPictureWidth;
    int nHeight = nPictureHeight;
    SPlace place;
    if (ReadPlace(StateName(), place)) {
        if (place.nWidth != 0) {
            nWidth = place.nWidth;
            nHeight = HeightFor(nWidth, nPictureWidth, nPictureHeight);
        }
    } else {
        // A third of the parent's width; without a parent, of the first screen's.
        const int nParentWidth = m_pwndParent ? m_pwndParent->Frame().width : FirstScreen().width;
        const double dLimit = nParentWidth / 3.0;
        nWidth = static_cast<int>(std::min(static_cast<double>(nPictureWidth), dLimit));
        nHeight = HeightFor(nWidth, nPictureWidth, nPictureHeight);
    }
    PlaceWindow(place.nLeft, place.nBottom, nWidth, nHeight);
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
