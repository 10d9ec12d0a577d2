#include "dialogs/UserFeatureDialog.h"

#include "app/OrografUtilities.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "platform/text/TextEncoding.h"
#include "platform/ui/WindowSystem.h"

#include "dialogs/ChoosePhotosDialog.h"

#include <memory>
#include <optional>

namespace {

constexpr const char* kName = "m_tfName";
constexpr const char* kGroup1 = "m_combGroup1";
constexpr const char* kGroup2 = "m_combGroup2";
constexpr const char* kDontShowName = "m_chkDontShowNameOnMap";
constexpr const char* kDescription = "m_tvDescription";
constexpr const char* kType = "m_popupType";
constexpr const char* kShortName = "m_tfShortName";
constexpr const char* kTextHeight = "m_tfTextHeight";
constexpr const char* kHideOnScreen = "m_chkHideOnScreen";
constexpr const char* kHideOnPrintOut = "m_chkHideOnPrintOut";
constexpr const char* kPhotoPaths = "m_tfPhotoPaths";
constexpr const char* kReportPrintOrder = "m_tfReportPrintOrder";
constexpr const char* kNamePosition = "m_popupNamePosition";
constexpr const char* kAlpha = "m_tfAlphaBlend";
constexpr const char* kURL = "m_tfURL";
constexpr const char* kTextColor = "m_cwTextColor";
constexpr const char* kColor = "m_cwColor";
constexpr const char* kPopupFile = "m_tfPopupFile";

constexpr double kDescriptionFontSize = 12;

std::string Text(const char* p_sz)
{
    return p_sz ? p_sz : "";
}

// The item equal to the value is selected; a value without an item is shown
// as the combo's text, so that saving keeps it.
void SelectValue(platform::IComboBox* p_pCombo, const std::string& p_strValue)
{
    for (int i = 0; i < p_pCombo->Count(); ++i)
        if (p_pCombo->ItemText(i) == p_strValue) {
            p_pCombo->SelectItem(i);
            return;
        }
    p_pCombo->SetText(p_strValue);
}


}  // namespace

// Each column's non-empty values once (letter case counts), sorted ignoring case.
bool UserFeatureDialog::DoModal(const std::string& p_strNib, platform::IWindow* p_pParent)
{
    if (!m_puf)
        return false;
    const bool bOk = DialogController::DoModal(p_strNib, p_pParent);
    // An OK that changed nothing leaves nothing to undo (and the redo
    // stack as it was).
    if (m_pEdit) {
        auto* pBefore = dynamic_cast<CUserFeature*>(m_pEdit->Changes()->Item(0));
        if (!bOk || !pBefore || m_puf->SameFeature(pBefore))
            m_pEdit.reset();
    }
    return bOk;
}

void UserFeatureDialog::SetView(OrografView* p_pView)
{
    m_pmvw = p_pView;
    if (m_pmvw)
        SetStateManager(m_pmvw->States());
}

COrografOptions* UserFeatureDialog::Options() const
{
    return m_pmvw ? m_pmvw->Options() : nullptr;
}

void UserFeatureDialog::GetTypeNames(CAsciiStringVector* p_plist)
{
    GetNavigationTypes(p_plist);
}

void UserFeatureDialog::SelectTag(platform::IChoice* p_pChoice, int p_nTag)
{
    for (int i = 0; i < p_pChoice->Count(); ++i)
        if (p_pChoice->ItemTag(i) == p_nTag) {
            p_pChoice->SelectIndex(i);
            return;
        }
    p_pChoice->SelectIndex(-1);
}

int UserFeatureDialog::SelectedTag(platform::IChoice* p_pChoice, int p_nKeep)
{
    const int i = p_pChoice->SelectedIndex();
    return i >= 0 && i < p_pChoice->Count() ? p_pChoice->ItemTag(i) : p_nKeep;
}

// ---- Load ------------------------------------------------------------------

void UserFeatureDialog::LoadDialogData()
{
    platform::IDialogWindow* pWindow = Window();
    if (!pWindow || !m_puf)
        return;
    platform::ITextView* pDescription = pWindow->TextView(kDescription);
    pDescription->SetControlFont(kDescriptionFontSize);
    // The field stops at the length a name keeps, as the user types.
    pWindow->TextField(kName)->SetMaxLength(kMaxFeatureNameLength);
    pWindow->TextField(kName)->SetText(Text(m_puf->Name()));
    LoadCombos();
    if (m_puf->Id() == 0)
        LoadData();
    // The feature's own groups override the remembered ones.
    if (*m_puf->Group1())
        SelectValue(pWindow->ComboBox(kGroup1), m_puf->Group1());
    if (*m_puf->Group2())
        SelectValue(pWindow->ComboBox(kGroup2), m_puf->Group2());

    pWindow->Button(kDontShowName)->SetChecked(m_puf->DontShowNameOnMap());
    pDescription->SetText(Text(m_puf->Description()));
    // The text view may give line ends back otherwise (CR LF as LF): an
    // untouched description is told by what the view itself gives.
    m_strLoadedDescription = pDescription->Text();
    FillTypes();
    pWindow->TextField(kShortName)->SetText(Text(m_puf->ShortName()));
    pWindow->TextField(kTextHeight)->SetText(std::to_string(m_puf->FontSize()));
    pWindow->Button(kHideOnScreen)->SetChecked(m_puf->HideOnScreen());
    pWindow->Button(kHideOnPrintOut)->SetChecked(m_puf->HideOnPrintout());
    pWindow->TextField(kReportPrintOrder)->SetText(std::to_string(m_puf->ReportPrintOrder()));
    FillNamePositions();
    pWindow->TextField(kAlpha)->SetText(std::to_string(m_puf->Alpha()));

    m_psvPhotoPaths.Assign(m_puf->PhotoPaths());
    ShowPhotoList();

    pWindow->TextField(kURL)->SetText(Text(m_puf->Url()));
    pWindow->ColorWell(kTextColor)->SetColor(OrografUtilities::ColorFromArgb(m_puf->FontColor()));
    pWindow->ColorWell(kColor)->SetColor(OrografUtilities::ColorFromArgb(m_puf->TrackColor()));
    pWindow->TextField(kPopupFile)->SetText(Text(m_puf->PopupFile()));

    // A text is told untouched by what its control gives back, not by the
    // stored bytes: a name stored before names were converted to UTF-8 shows
    // as Windows-1252 and comes back as UTF-8. A group the feature has not got
    // stands for "", so that the remembered groups of a new feature are given.
    m_loaded.strName = pWindow->TextField(kName)->Text();
    m_loaded.strGroup1 = *m_puf->Group1() ? pWindow->ComboBox(kGroup1)->Text() : std::string();
    m_loaded.strGroup2 = *m_puf->Group2() ? pWindow->ComboBox(kGroup2)->Text() : std::string();
    m_loaded.strShortName = pWindow->TextField(kShortName)->Text();
    m_loaded.strUrl = pWindow->TextField(kURL)->Text();
    m_loaded.strPopupFile = pWindow->TextField(kPopupFile)->Text();
}

void UserFeatureDialog::LoadCombos()
{
    if (!m_pmvw)
        return;
    CAsciiStringVector alist[] = {CAsciiStringVector(true), CAsciiStringVector(true)};
    m_pmvw->SummaryGroups(&alist[0], &alist[1]);
    const char* const aszCombos[] = {kGroup1, kGroup2};
    for (int k = 0; k < 2; ++k) {
        platform::IComboBox* pCombo = Window()->ComboBox(aszCombos[k]);
        for (int i = 0; i < alist[k].Count(); ++i)
            pCombo->AddItem(alist[k].GetAtConst(i));
    }
}

void UserFeatureDialog::LoadData()
{
    CStateManager* psm = StateManager();
    // A state never saved reads as an empty stream.
    CByteStream* pStream = psm ? psm->GetState(kState) : nullptr;
    if (!pStream || pStream->GetSize() == 0)
        return;
    pStream->SetPosition(0);
    CParameterStreamer block(pStream, eParameterRead);
    if (const char* sz = block.AsString(kGroup1Key))
        SelectValue(Window()->ComboBox(kGroup1), sz);
    if (const char* sz = block.AsString(kGroup2Key))
        SelectValue(Window()->ComboBox(kGroup2), sz);
}

// The kind's types, and the feature's own type when the kind has not got it;
// a number no type has shows no item and is kept.
void UserFeatureDialog::FillTypes()
{
    platform::IChoice* pChoice = Window()->Choice(kType);
    pChoice->RemoveAllItems();
    CAsciiStringVector list;
    GetTypeNames(&list);
    bool bOwn = false;
    const TFeatureType type = m_puf->Type();
    for (int i = 0; i < list.Count(); ++i) {
        const TFeatureType tag = TypeFromName(list.GetAtConst(i));
        pChoice->AddItem(list.GetAtConst(i), tag);
        bOwn = bOwn || tag == type;
    }
    if (!bOwn && type >= 0 && type < kFeatureTypeCount)
        pChoice->AddItem(FeatureFriendlyType(type), type);
    SelectTag(pChoice, type);
}

void UserFeatureDialog::FillNamePositions()
{
    platform::IChoice* pChoice = Window()->Choice(kNamePosition);
    pChoice->RemoveAllItems();
    for (int i = 0; i < kLayoutCount; ++i)
        pChoice->AddItem(LayoutFriendlyName(static_cast<ELayout>(i)), i);
    SelectTag(pChoice, m_puf->Layout());
}

// ---- Validation --------------------------------------------------------------

bool UserFeatureDialog::ValidateDialogData()
{
    // A blank name is a name like any other: imports give features empty
    // ones, and their other properties must stay editable.
    platform::IDialogWindow* pWindow = Window();
    return ValidateIntegerRangeTextField(pWindow->TextField(kTextHeight), kMinTextHeight, kMaxTextHeight) &&
           ValidateIntegerRangeTextField(pWindow->TextField(kAlpha), 0, kMaxAlpha);
}

// ---- Save ------------------------------------------------------------------

void UserFeatureDialog::SaveDialogData(bool p_bOk)
{
    platform::IDialogWindow* pWindow = Window();
    if (!p_bOk || !pWindow || !m_puf)
        return;
    // The state before the edit, so that it can be undone; the step is
    // pushed once the subclass has applied its fields too (DoModal).
    const bool bNew = m_puf->Id() == 0;
    if (!bNew && m_pmvw) {
        m_pEdit = std::make_unique<CUndoItem>(FeatureFriendlyType(m_puf->Type()), emrEdit);
        m_pEdit->AddChange(m_puf);
    }

    // Each text only when the user changed it: OK leaves the stored bytes of
    // an untouched one as they are.
    const std::string strName = pWindow->TextField(kName)->Text();
    if (strName != m_loaded.strName)
        m_puf->SetName(strName.c_str());
    if (const std::string str = pWindow->ComboBox(kGroup1)->Text(); str != m_loaded.strGroup1)
        m_puf->SetGroup1(str.c_str());
    if (const std::string str = pWindow->ComboBox(kGroup2)->Text(); str != m_loaded.strGroup2)
        m_puf->SetGroup2(str.c_str());
    m_puf->SetDontShowNameOnMap(pWindow->Button(kDontShowName)->IsChecked());
    const std::string strDescription = pWindow->TextView(kDescription)->Text();
    if (strDescription != m_strLoadedDescription)
        m_puf->SetDescription(strDescription.c_str());
    const int nType = SelectedTag(pWindow->Choice(kType), m_puf->Type());
    if (nType != m_puf->Type())
        m_puf->SetType(static_cast<TFeatureType>(nType));
    if (const std::string str = pWindow->TextField(kShortName)->Text(); str != m_loaded.strShortName)
        m_puf->SetShortName(str.c_str());
    m_puf->SetFontSize(FieldIntegerValue(pWindow->TextField(kTextHeight)->Text()));
    m_puf->SetHideOnScreen(pWindow->Button(kHideOnScreen)->IsChecked());
    m_puf->SetHideOnPrintout(pWindow->Button(kHideOnPrintOut)->IsChecked());
    m_puf->SetReportPrintOrder(FieldIntegerValue(pWindow->TextField(kReportPrintOrder)->Text()));
    m_puf->SetLayout(static_cast<ELayout>(SelectedTag(pWindow->Choice(kNamePosition), m_puf->Layout())));
    m_puf->SetAlpha(FieldIntegerValue(pWindow->TextField(kAlpha)->Text()));
    m_puf->PhotoPaths()->Assign(&m_psvPhotoPaths);
    if (const std::string str = pWindow->TextField(kURL)->Text(); str != m_loaded.strUrl)
        m_puf->SetUrl(str.c_str());
    if (const std::string str = pWindow->TextField(kPopupFile)->Text(); str != m_loaded.strPopupFile)
        m_puf->SetPopupFile(str.c_str());
    if (const std::optional<uint32_t> n = OrografUtilities::PickedArgb(*pWindow->ColorWell(kTextColor)))
        m_puf->SetFontColor(*n);
    if (const std::optional<uint32_t> n = OrografUtilities::PickedArgb(*pWindow->ColorWell(kColor)))
        m_puf->SetTrackColor(*n);

    if (bNew)
        SaveData();
}

void UserFeatureDialog::SaveData()
{
    CStateManager* psm = StateManager();
    if (!psm)
        return;
    CByteStream* pStream = psm->GetState(kState);
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsString(kGroup1Key, Window()->ComboBox(kGroup1)->Text().c_str());
        block.WriteAsString(kGroup2Key, Window()->ComboBox(kGroup2)->Text().c_str());
    }
    psm->SaveState(kState);
}

// ---- Short name --------------------------------------------------------------

int UserFeatureDialog::ShortNameLimit() const
{
    const COrografOptions* popt = Options();
    if (!popt || !m_puf)
        return 0;
    if (m_puf->IsPointFeature())
        return popt->MaxPointName();
    if (m_puf->IsNavigationRoute())
        return popt->MaxRouteName();
    return popt->MaxTrackName();
}

std::string UserFeatureDialog::Utf8Prefix(const std::string& p_str, int p_nChars)
{
    return std::string(platform::Utf8Prefix(p_str, p_nChars));
}

void UserFeatureDialog::ControlTextDidChange(const std::string& p_strField)
{
    platform::IDialogWindow* pWindow = Window();
    if (!pWindow || !m_puf)
        return;
    const int nLimit = ShortNameLimit();
    platform::ITextField* pShort = pWindow->TextField(kShortName);
    if (p_strField == kName) {
        platform::ITextField* pName = pWindow->TextField(kName);
        const COrografOptions* popt = Options();
        std::unique_ptr<CAsciiString> pstr(CUserFeature::MakeShortName(
            pName->Text().c_str(), nLimit, popt && popt->GPSExtendedCharSet()));
        pShort->SetText(static_cast<const char*>(*pstr));
    } else if (p_strField == kShortName && nLimit > 0) {
        const std::string str = pShort->Text();
        const std::string strCut = Utf8Prefix(str, nLimit);
        if (strCut != str)
            pShort->SetText(strCut);
    }
}

// ---- Photos and the popup file ----------------------------------------------

std::string UserFeatureDialog::PhotoListText(const CAsciiStringVector& p_list)
{
    std::string str;
    for (int i = 0; i < p_list.Count(); ++i) {
        const std::string strPath = Text(p_list.GetAtConst(i));
        const size_t nSlash = strPath.find_last_of('/');
        if (i > 0)
            str += ',';
        str += nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    }
    return str;
}

void UserFeatureDialog::ShowPhotoList()
{
    Window()->TextField(kPhotoPaths)->SetText(PhotoListText(m_psvPhotoPaths));
}

// The chooser edits its own copy and writes it into the working copy on OK;
// the feature changes only when this dialog is saved.
void UserFeatureDialog::ChoosePhotos()
{
    ChoosePhotosDialog dialog;
    dialog.SetStateManager(StateManager());
    dialog.SetPhotoPaths(&m_psvPhotoPaths);
    dialog.SetView(m_pmvw);
    if (dialog.DoModal(ChoosePhotosDialog::kLayout, Window()))
        ShowPhotoList();
}

std::string UserFeatureDialog::BrowseForPath(const std::string& p_strTitle)
{
    platform::SFilePanel panel;
    panel.strTitle = p_strTitle;
    panel.astrTypes = {"rtfd", "rtf"};
    panel.bFolders = false;
    panel.bMultiple = false;
    panel.bCanCreateFolders = false;
    const std::vector<std::string> astr = platform::WindowSystem()->FilePanels().RunOpen(panel, Window());
    return astr.empty() ? std::string() : astr.front();
}

void UserFeatureDialog::ChoosePopupFile()
{
    const std::string strPath = BrowseForPath("Choose popup file");
    if (!strPath.empty())
        Window()->TextField(kPopupFile)->SetText(strPath);
}

void UserFeatureDialog::OnAction(const std::string& p_strAction)
{
    if (p_strAction == "ChoosePhotos")
        ChoosePhotos();
    else if (p_strAction == "ChoosePopupFile")
        ChoosePopupFile();
    else
        DialogController::OnAction(p_strAction);
}
