/*
 * Edits a track's line properties: the three 3D flight values, GPS colour and line style, plus a
 * shown start and finish that Reverse can swap. The load, validate and save helpers take the
 * window and feature as arguments rather than using the dialog's own. Reverse only flips a flag
 * and swaps the shown ends, and the path itself is reversed on OK, so Cancel leaves it untouched.
 */
#include "dialogs/TrackFeatureDialog.h"

#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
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
    // Takes ownership of the returned string and deletes it; null gives "".
    std::unique_ptr<CAsciiString> pstr(p_pstr);
    return pstr ? std::string(static_cast<const char*>(*pstr)) : std::string();
}
}  // namespace

void TrackFeatureDialog::GetTypeNames(CAsciiStringVector* p_plist)
{
    GetDrawableTypes(p_plist);
}

void TrackFeatureDialog::LoadLineProperties(platform::IDialogWindow* p_pWindow, CUserFeature* p_puf)
{
    p_pWindow->TextField(kPitch)->SetText(std::to_string(p_puf->FlyPitchAngle()));
    p_pWindow->TextField(kSpeed)->SetText(std::to_string(p_puf->FlySpeed()));
    p_pWindow->TextField(kClearance)->SetText(std::to_string(p_puf->FlyClearance()));

    platform::IChoice* pColor = p_pWindow->Choice(kGPSColor);
    pColor->RemoveAllItems();
    // Items are tagged with their enum values, so SelectTag and SelectedTag work by colour or
    // style value rather than by position.
    for (int i = 0; i < kGPSColorCount; ++i)
        pColor->AddItem(GPSColorFriendlyName(static_cast<TGPSColor>(i)), i);
    SelectTag(pColor, p_puf->GPSColor());
    platform::IChoice* pStyle = p_pWindow->Choice(kLineStyle);
    pStyle->RemoveAllItems();
    for (int i = 0; i < kLineStyleCount; ++i)
        pStyle->AddItem(LineStyleFriendlyName(static_cast<ELineStyle>(i)), i);
    SelectTag(pStyle, p_puf->LineStyle());
}

bool TrackFeatureDialog::ValidateLineProperties(DialogController& p_dialog, platform::IDialogWindow* p_pWindow)
{
    // Each field must be an integer within its limits; && stops at the first field that fails.
    return p_dialog.ValidateIntegerRangeTextField(p_pWindow->TextField(kPitch), kLeastFlyPitch, kMostFlyPitch) &&
           p_dialog.ValidateIntegerRangeTextField(p_pWindow->TextField(kClearance), kLeastFlyClearance,
                                                  kMostFlyClearance) &&
           p_dialog.ValidateIntegerRangeTextField(p_pWindow->TextField(kSpeed), kLeastFlySpeed, kMostFlySpeed);
}

void TrackFeatureDialog::SaveLineProperties(platform::IDialogWindow* p_pWindow, CUserFeature* p_puf)
{
    p_puf->SetFlyPitchAngle(FieldIntegerValue(p_pWindow->TextField(kPitch)->Text()));
    p_puf->SetFlySpeed(FieldIntegerValue(p_pWindow->TextField(kSpeed)->Text()));
    p_puf->SetFlyClearance(FieldIntegerValue(p_pWindow->TextField(kClearance)->Text()));
    // The feature's current value is passed to SelectedTag alongside the pop-up.
    p_puf->SetGPSColor(static_cast<TGPSColor>(SelectedTag(p_pWindow->Choice(kGPSColor), p_puf->GPSColor())));
    p_puf->SetLineStyle(static_cast<ELineStyle>(SelectedTag(p_pWindow->Choice(kLineStyle), p_puf->LineStyle())));
}

void TrackFeatureDialog::LoadDialogData()
{
    UserFeatureDialog::LoadDialogData();
    platform::IDialogWindow* pWindow = Window();
    if (!pWindow || !m_puf)
        return;
    LoadLineProperties(pWindow, m_puf);

    CWorldPath* pPath = m_puf->Path();
    // A path with no points has no ends, so Reverse is disabled and the position shows empty.
    m_bHasEnds = pPath->Count() > 0;
    if (m_bHasEnds) {
        m_wpointStart = pPath->First();
        m_wpointFinish = pPath->Last();
    }
    // Each load starts unreversed, with the ends in path order.
    m_bReversed = false;
    pWindow->Button(kReverse)->SetEnabled(m_bHasEnds);
    ShowPosition();
}

void TrackFeatureDialog::ShowEnds(platform::IDialogWindow* p_pWindow, CUserFeature* p_puf, const CWorldPoint* p_pStart,
                                  const CWorldPoint* p_pFinish, COrografOptions* p_popt)
{
    // The position text needs both ends and options; without them it is empty, and the statistics
    // need only options.
    p_pWindow->Label(kPosition)->SetText(p_pStart && p_pFinish && p_popt
                                             ? Take(p_puf->FriendlyPosition(*p_pStart, *p_pFinish, p_popt))
                                             : std::string());
    p_pWindow->Label(kStatistics)->SetText(p_popt ? Take(p_puf->StatisticsText(p_popt)) : std::string());
}

void TrackFeatureDialog::ShowPosition()
{
    ShowEnds(Window(), m_puf, m_bHasEnds ? &m_wpointStart : nullptr, m_bHasEnds ? &m_wpointFinish : nullptr,
             Options());
}

bool TrackFeatureDialog::ValidateDialogData()
{
    if (!UserFeatureDialog::ValidateDialogData())
        return false;
    platform::IDialogWindow* pWindow = Window();
    return ValidateLineProperties(*this, pWindow);
}

void TrackFeatureDialog::OnReverse()
{
    if (!m_bHasEnds)
        return;
    // Pressing twice restores the original state; only the shown ends change here.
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
    SaveLineProperties(pWindow, m_puf);
    // The path is reversed only on OK, after the line properties are saved.
    if (m_bReversed)
        m_puf->Path()->Reverse();
}

void TrackFeatureDialog::OnAction(const std::string& p_strAction)
{
    // Actions other than "OnReverse" go to the base dialog.
    if (p_strAction == "OnReverse")
        OnReverse();
    else
        UserFeatureDialog::OnAction(p_strAction);
}
