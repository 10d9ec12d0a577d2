#include "dialogs/TrackFeatureDialog.h"

#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "geodesy/WorldPath.h"
#include "gps/records/GpsSymbols.h"

#include <memory>
#include <utility>

namespace {
constexpr const char* kGPSColor = "m_popupGPSColor";
constexpr const char* kLineStyle = "m_popupLineStyle";
constexpr const char* kPitch = "m_tfFlyPitchAngle";
constexpr const char* kClearance = "m_tfFlyClearance";
constexpr const char* kSpeed = "m_tfFlySpeed";
constexpr const char* kPosition = "m_tfPosition";
constexpr const char* kStatistics = "m_tfStatistics";
constexpr const char* kReverse = "m_btnReverse";

std::string Take(CAsciiString* p_pstr)
{
    std::unique_ptr<CAsciiString> pstr(p_pstr);
    return pstr ? std::string(static_cast<const char*>(*pstr)) : std::string();
}
}  // namespace

void TrackFeatureDialog::GetTypeNames(CAsciiStringVector* p_plist)
{
    GetDrawableTypes(p_plist);
}

void TrackFeatureDialog::LoadDialogData()
{
    UserFeatureDialog::LoadDialogData();
    platform::IDialogWindow* pWindow = Window();
    if (!pWindow || !m_puf)
        return;
    pWindow->TextField(kPitch)->SetText(std::to_string(m_puf->FlyPitchAngle()));
    pWindow->TextField(kSpeed)->SetText(std::to_string(m_puf->FlySpeed()));
    pWindow->TextField(kClearance)->SetText(std::to_string(m_puf->FlyClearance()));

    platform::IChoice* pColor = pWindow->Choice(kGPSColor);
    pColor->RemoveAllItems();
    for (int i = 0; i < kGPSColorCount; ++i)
        pColor->AddItem(GPSColorFriendlyName(static_cast<TGPSColor>(i)), i);
    SelectTag(pColor, m_puf->GPSColor());
    platform::IChoice* pStyle = pWindow->Choice(kLineStyle);
    pStyle->RemoveAllItems();
    for (int i = 0; i < kLineStyleCount; ++i)
        pStyle->AddItem(LineStyleFriendlyName(static_cast<ELineStyle>(i)), i);
    SelectTag(pStyle, m_puf->LineStyle());

    CWorldPath* pPath = m_puf->Path();
    m_bHasEnds = pPath->Count() > 0;
    if (m_bHasEnds) {
        m_wpointStart = pPath->First();
        m_wpointFinish = pPath->Last();
    }
    m_bReversed = false;
    pWindow->Button(kReverse)->SetEnabled(m_bHasEnds);
    ShowPosition();
}

void TrackFeatureDialog::ShowPosition()
{
    platform::IDialogWindow* pWindow = Window();
    COrografOptions* popt = Options();
    pWindow->Label(kPosition)->SetText(
        m_bHasEnds && popt ? Take(m_puf->FriendlyPosition(m_wpointStart, m_wpointFinish, popt)) : std::string());
    pWindow->Label(kStatistics)->SetText(popt ? Take(m_puf->StatisticsText(popt)) : std::string());
}

bool TrackFeatureDialog::ValidateDialogData()
{
    if (!UserFeatureDialog::ValidateDialogData())
        return false;
    platform::IDialogWindow* pWindow = Window();
    return ValidateIntegerRangeTextField(pWindow->TextField(kPitch), kMinPitch, kMaxPitch) &&
           ValidateIntegerRangeTextField(pWindow->TextField(kClearance), kMinClearance, kMaxClearance) &&
           ValidateIntegerRangeTextField(pWindow->TextField(kSpeed), kMinSpeed, kMaxSpeed);
}

void TrackFeatureDialog::OnReverse()
{
    if (!m_bHasEnds)
        return;
    m_bReversed = !m_bReversed;
    std::swap(m_wpointStart, m_wpointFinish);
    ShowPosition();
}

void TrackFeatureDialog::SaveDialogData(bool p_bOk)
{
    UserFeatureDialog::SaveDialogData(p_bOk);
    platform::IDialogWindow* pWindow = Window();
    if (!p_bOk || !pWindow || !m_puf)
        return;
    m_puf->SetFlyPitchAngle(FieldIntegerValue(pWindow->TextField(kPitch)->Text()));
    m_puf->SetFlySpeed(FieldIntegerValue(pWindow->TextField(kSpeed)->Text()));
    m_puf->SetFlyClearance(FieldIntegerValue(pWindow->TextField(kClearance)->Text()));
    m_puf->SetGPSColor(static_cast<TGPSColor>(SelectedTag(pWindow->Choice(kGPSColor), m_puf->GPSColor())));
    m_puf->SetLineStyle(static_cast<ELineStyle>(SelectedTag(pWindow->Choice(kLineStyle), m_puf->LineStyle())));
    if (m_bReversed)
        m_puf->Path()->Reverse();
}

void TrackFeatureDialog::OnAction(const std::string& p_strAction)
{
    if (p_strAction == "OnReverse")
        OnReverse();
    else
        UserFeatureDialog::OnAction(p_strAction);
}
