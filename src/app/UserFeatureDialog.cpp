/*
 * Drives the property dialog of a single user feature. DoModal refuses to open without a feature
 * and titles the window by its layout name. LoadDialogData copies the feature's fields into the
 * named controls, and ValidateDialogData requires a name that is not blank. On OK only,
 * SaveDialogData records an undo edit, writes the controls back into the feature and stores the
 * two group texts in the state manager.
 */
#include "app/UserFeatureDialog.h"

#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"

namespace {
constexpr const char* kNameField = "m_tfName";
constexpr const char* kShortNameField = "m_tfShortName";
constexpr const char* kDescriptionView = "m_tvDescription";
constexpr const char* kGroup1Field = "m_tfGroup1";
constexpr const char* kGroup2Field = "m_tfGroup2";
constexpr const char* kHideBox = "m_btnHideOnScreen";

const char* TitleOf(const std::string& p_strNib)
{
    // Any other layout name, including "PointFeatureDialog", gets the point title.
    if (p_strNib == "TrackFeatureDialog")
        return "Track";
    if (p_strNib == "NavRouteFeatureDialog")
        return "Navigation route";
    return "Point feature";
}

bool Blank(const std::string& p_str)
{
    // Only spaces, tabs, carriage returns and line feeds count as blank, so an empty name or "  "
    // fails and " a" passes.
    return p_str.find_first_not_of(" \t\r\n") == std::string::npos;
}
}  // namespace

bool UserFeatureDialog::DoModal(const std::string& p_strNib, platform::IWindow* p_pParent)
{
    if (!m_pFeature)
        return false;
    SetTitle(TitleOf(p_strNib));
    return DialogController::DoModal(p_strNib, p_pParent);
}

void UserFeatureDialog::LoadDialogData()
{
    if (!Window() || !m_pFeature)
        return;
    Window()->TextField(kNameField)->SetText(m_pFeature->Name());
    Window()->TextField(kShortNameField)->SetText(m_pFeature->ShortName());
    Window()->TextView(kDescriptionView)->SetText(m_pFeature->Description());
    Window()->TextField(kGroup1Field)->SetText(m_pFeature->Group1());
    Window()->TextField(kGroup2Field)->SetText(m_pFeature->Group2());
    Window()->Button(kHideBox)->SetChecked(m_pFeature->HideOnScreen());
}

bool UserFeatureDialog::ValidateDialogData()
{
    platform::ITextField* pName = Window()->TextField(kNameField);
    if (!Blank(pName->Text()))
        return true;
    DisplayMessage("Error", "A feature must have a name.", pName);
    pName->Focus();
    return false;
}

void UserFeatureDialog::SaveDialogData(bool p_bOk)
{
    if (!p_bOk || !Window() || !m_pFeature)
        return;
    // A stored feature is recorded as it was, so that the edit can be undone.
    if (m_pFeature->Id() != 0 && m_pView)
        if (CUndoItem* pItem = m_pView->PushFeatureUndoItem(m_pFeature, emrEdit))
            pItem->AddChange(m_pFeature);
    // The undo snapshot above is taken before any setter runs, so it keeps the old values. The
    // group texts are read once so the feature and the saved state get the same strings.
    const std::string strGroup1 = Window()->TextField(kGroup1Field)->Text();
    const std::string strGroup2 = Window()->TextField(kGroup2Field)->Text();
    m_pFeature->SetName(Window()->TextField(kNameField)->Text().c_str());
    m_pFeature->SetShortName(Window()->TextField(kShortNameField)->Text().c_str());
    m_pFeature->SetDescription(Window()->TextView(kDescriptionView)->Text().c_str());
    m_pFeature->SetGroup1(strGroup1.c_str());
    m_pFeature->SetGroup2(strGroup2.c_str());
    m_pFeature->SetHideOnScreen(Window()->Button(kHideBox)->IsChecked());

    CStateManager* psm = StateManager();
    CByteStream* pStream = psm->GetState(kState);
    // Clearing first leaves only these two values in the state.
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsString("Group1", strGroup1.c_str());
        block.WriteAsString("Group2", strGroup2.c_str());
    }
    // The braces end the streamer before the state is saved.
    psm->SaveState(kState);
}
