// The main view's help command, the options dialog, the option toggles of
// the View menu and the track-profile window.

#include "app/HelpAnchors.h"
#include "app/OptionsDialog.h"
#include "app/OrografView.h"
#include "app/ToolTipView.h"
#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"

#include <utility>

namespace {

constexpr const char* kszTrackProfileLayout = "TrackProfileDialog";

}  // namespace

void OrografView::OnHelp()
{
    OpenHelpPage(help::kStartPage);
}

void OrografView::OnEditOptions()
{
    if (!m_popt)
        return;
    if (m_ttv)
        m_ttv->HideToolTip();
    OptionsDialog dialog;
    dialog.SetView(this);
    dialog.SetOptions(m_popt);
    dialog.SetGPS(GPSServices());
    if (!dialog.DoModal(OptionsDialog::kLayout, m_env.pWindow ? m_env.pWindow->Window() : nullptr))
        return;
    SaveOptions();
    // The preview windows are built from the old options: closed, and the
    // navigator and the first preview opened again on the new ones.
    const bool bNavigator = m_companions.pPrint && m_companions.pPrint->NavigatorOpen();
    const bool bPreview = m_companions.pPrint && m_companions.pPrint->PreviewOpen();
    if (m_companions.pPrint)
        m_companions.pPrint->ClosePreviewWindows();
    Restart();
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
    if (!m_bInitSucceeded)
        return;
    if (bNavigator)
        m_companions.pPrint->RebuildNavigator();
    if (bPreview)
        m_companions.pPrint->RebuildPreview();
}

void OrografView::OnViewDescriptionOnPopups()
{
    m_popt->SetShowDescriptionOnPopups(!m_popt->ShowDescriptionOnPopups());
    SaveOptions();
}

void OrografView::OnViewDubiousTrackSpacing()
{
    m_popt->SetShowDubiousSpacing(!m_popt->ShowDubiousSpacing());
    SaveOptions();
    // The tracks are drawn again at once, with or without their marks: a
    // toggle whose result waited for the next pan or zoom showed nothing.
    if (Is3DRunning())
        m_companions.p3D->ReloadUserFeatures();
    else
        InvalidateAllFeatures();
}

void OrografView::ShowTrackProfileDialog(CDatabaseObjectCollection* p_pFeatures, platform::IWindow* p_pParent)
{
    if (!m_featureDialogs.newTrackProfile)
        return;
    std::unique_ptr<ITrackProfileDialog> pDialog = m_featureDialogs.newTrackProfile();
    if (!pDialog)
        return;
    pDialog->SetView(this);
    pDialog->SetDontAutoRelease(true);
    if (!pDialog->Create(kszTrackProfileLayout, p_pParent))
        return;
    pDialog->CreateTrackProfiles(p_pFeatures);
    m_apdlgTrackProfiles.push_back(pDialog.release());
    m_apdlgTrackProfiles.back()->Show(true);
}

void OrografView::CloseTrackProfileWindows()
{
    std::vector<ITrackProfileDialog*> apWindows = std::exchange(m_apdlgTrackProfiles, {});
    for (ITrackProfileDialog* pWindow : apWindows) {
        pWindow->Show(false);
        DialogController::DeleteLater(pWindow->Controller());
    }
}

void OrografView::OnOneFeatureShowTrackProfile()
{
    if (!m_pufClosest || !m_pufClosest->CanDraw())
        return;
    CDatabaseObjectCollection collection(m_pufClosest);
    ShowTrackProfileDialog(&collection, m_env.pWindow ? m_env.pWindow->Window() : nullptr);
}
