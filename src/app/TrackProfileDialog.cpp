/*
 * Builds the profile list from the user features that are tracks or navigation routes. It copies
 * each name and path, so the list does not depend on the collection afterwards. It then fills the
 * window's text view with one line per profile, giving the point count and the lowest and highest
 * altitude.
 */
#include "app/TrackProfileDialog.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "platform/system/NumberText.h"

#include <algorithm>

void TrackProfileDialog::CreateTrackProfiles(CDatabaseObjectCollection* p_pFeatures)
{
    // A call replaces the earlier profiles, and a null collection leaves the list empty.
    m_aProfiles.clear();
    for (int i = 0; p_pFeatures && i < p_pFeatures->Count(); ++i) {
        auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeatures->Item(i));
        if (!pFeature || !pFeature->IsTrackOrNavRoute())
            continue;
        const CWorldPath* pPath = pFeature->Path();
        // A missing name becomes empty text, and a missing path becomes an empty path.
        m_aProfiles.push_back({pFeature->Name() ? pFeature->Name() : "", pPath ? *pPath : CWorldPath()});
    }
    // Until the chart is drawn here, the window lists each line's altitudes.
    platform::ITextView* pText = m_pWindow ? m_pWindow->TextView("m_tvProfiles") : nullptr;
    if (!pText)
        return;
    std::string strText;
    for (const SProfile& profile : m_aProfiles) {
        int nLow = 0, nHigh = 0;
        const long nCount = static_cast<long>(profile.path.Count());
        for (long n = 0; n < nCount; ++n) {
            const int nAltitude = profile.path.Item(static_cast<unsigned long>(n)).Altitude();
            // Both bounds start at the first point, so altitudes 120, 80, 300 give "80 m to 300
            // m"; an empty path reports 0 points, 0 m to 0 m.
            nLow = n == 0 ? nAltitude : std::min(nLow, nAltitude);
            nHigh = n == 0 ? nAltitude : std::max(nHigh, nAltitude);
        }
        strText += profile.strName + ": " + platform::FormatNumber("%ld", nCount) + " points, " +
                   platform::FormatNumber("%d", nLow) + " m to " + platform::FormatNumber("%d", nHigh) + " m\n";
    }
    pText->SetText(strText);
}
