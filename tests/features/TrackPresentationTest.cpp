// The stops of a presented track over a real store: which track points
// become stops and with which features (in query order, each feature once),
// the cursor's walk both ways and its ends, and radii that overflow 32 bits.
#include "features/DatabaseObjectCollection.h"
#include "features/TrackPresentation.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"

#include "UserFeatureStoreSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A track running east in NZTM from here, one point every p_nSpacing metres.
constexpr int kEast = 1750000;
constexpr int kNorth = 5900000;

CWorldPoint Nztm(int p_nEast, int p_nNorth)
{
    CWorldPoint wpt;
    EXPECT_TRUE(wpt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, eProjNZTM));
    return wpt;
}

struct SHut {
    const char* szName;
    int nEast;  // metres east of the track's first point
    int nNorth;  // metres north of the track
};

// Stop track points, each with the names of its features.
using TStops = std::vector<std::pair<int, std::vector<std::string>>>;

class TrackPresentation : public featuretest::CUserFeatureStoreTest {
protected:
    // Stores the huts and makes the candidate rows in the order given.
    void Huts(const std::vector<SHut>& p_aHuts)
    {
        CByteStream stream;
        stream.WriteInteger(3);
        for (const char* szField : {"Id", "East", "North"}) {
            stream.WriteShort(3);
            stream.WriteRawMBSString(szField);
        }
        for (const SHut& hut : p_aHuts) {
            auto* pHut = new CUserFeature();
            pHut->SetType(eFeatureHut);
            pHut->SetName(hut.szName);
            pHut->SetRoot(Nztm(kEast + hut.nEast, kNorth + hut.nNorth));
            Save(pHut);
            stream.WriteInteger(static_cast<int>(pHut->Id()));
            stream.WriteInteger(pHut->Root().Longitude());
            stream.WriteInteger(pHut->Root().Latitude());
        }
        stream.SetPosition(0);
        m_table.LoadFromStreamReader(&stream, nullptr);
    }
    void Track(int p_nPoints, int p_nSpacing)
    {
        m_track.SetType(eFeatureTrack);
        for (int i = 0; i < p_nPoints; ++i)
            m_track.AddPathPoint(Nztm(kEast + i * p_nSpacing, kNorth));
        m_track.SetRoot(Nztm(kEast, kNorth));
        m_track.SetProjection(eProjNZTM);
    }
    std::unique_ptr<CTrackPresentation> Present(int p_nRadius)
    {
        return std::make_unique<CTrackPresentation>(&m_track, m_table.QueryAll(), p_nRadius, m_pManager);
    }
    static TStops Stops(CTrackPresentation& p_present)
    {
        TStops a;
        for (int s = 0; s < p_present.Count(); ++s) {
            std::vector<std::string> astr;
            CDatabaseObjectCollection* pFeatures = p_present.StopFeatures(s);
            for (int i = 0; i < pFeatures->Count(); ++i)
                astr.emplace_back(pFeatures->Item(i)->Name());
            a.emplace_back(p_present.StopTrackPoint(s), astr);
        }
        return a;
    }
    // Where the cursor is: "track point:feature" ("-" for none).
    static std::string At(CTrackPresentation& p_present)
    {
        CUserFeature* p = p_present.CurrentFeature();
        return std::to_string(p_present.CurrentTrackPoint()) + ":" + (p ? p->Name() : "-");
    }
    static std::vector<std::string> Walk(CTrackPresentation& p_present, bool p_bForwards)
    {
        std::vector<std::string> astr{At(p_present)};
        while (p_bForwards ? p_present.MoveNext() : p_present.MovePrevious())
            astr.push_back(At(p_present));
        return astr;
    }

    CMemoryTable m_table{"User features"};
    CUserFeature m_track;
};

TEST_F(TrackPresentation, StopsAreTheEndsAndThePointsWhereFeaturesAreFirstReached)
{
    const struct {
        const char* szCase;
        int nPoints, nSpacing, nRadius;
        std::vector<SHut> aHuts;
        TStops stops;
    } aCases[] = {
        {"two huts", 100, 100, 50, {{"A", 1000, 20}, {"B", 6000, -30}}, {{0, {}}, {10, {"A"}}, {60, {"B"}}, {99, {}}}},
        // In reach of points 10 to 14: shown once, at the first.
        {"reached five times", 30, 10, 25, {{"A", 120, 0}}, {{0, {}}, {10, {"A"}}, {29, {}}}},
        // Reached at one point: query order, not distance.
        {"one point, two huts", 20, 100, 50, {{"Far", 500, 40}, {"Near", 500, 5}}, {{0, {}}, {5, {"Far", "Near"}}, {19, {}}}},
        {"at the ends", 10, 100, 50, {{"First", 0, 10}, {"Last", 900, 10}}, {{0, {"First"}}, {9, {"Last"}}}},
        {"one point", 1, 100, 50, {{"A", 0, 10}}, {{0, {"A"}}}},
        {"radius 0", 10, 100, 0, {{"A", 300, 0}}, {{0, {}}, {9, {}}}},
        {"nothing near", 10, 100, 50, {{"A", 300, 5000}}, {{0, {}}, {9, {}}}},
        // 100 km: radius × radius leaves 32 bits.
        {"large radius", 10, 100, 100000, {{"A", 800, 50000}, {"B", 100, 0}}, {{0, {"A", "B"}}, {9, {}}}},
        {"largest radius", 3, 100, INT_MAX, {{"A", 800, 50000}}, {{0, {"A"}}, {2, {}}}},
        {"no path", 0, 100, 50, {{"A", 0, 0}}, {}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szCase);
        m_track.Path()->Clear();
        Huts(c.aHuts);
        Track(c.nPoints, c.nSpacing);
        std::unique_ptr<CTrackPresentation> pPresent = Present(c.nRadius);
        EXPECT_EQ(Stops(*pPresent), c.stops);
    }
}

TEST_F(TrackPresentation, ACandidateListOfNoneStillGivesTheEndStops)
{
    Track(5, 100);
    CTrackPresentation present(&m_track, nullptr, 50, m_pManager);
    EXPECT_EQ(Stops(present), (TStops{{0, {}}, {4, {}}}));
}

TEST_F(TrackPresentation, TheCursorVisitsEveryFeatureForwardsAndFirstFeaturesBackwards)
{
    Huts({{"A1", 300, 5}, {"A2", 300, -5}, {"B", 600, 0}, {"C1", 800, 5}, {"C2", 800, -5}});
    Track(10, 100);
    std::unique_ptr<CTrackPresentation> pPresent = Present(40);
    ASSERT_EQ(pPresent->Count(), 5);
    EXPECT_EQ(pPresent->PreviousTrackPoint(), 0);

    EXPECT_EQ(Walk(*pPresent, true),
              (std::vector<std::string>{"0:-", "3:A1", "3:A2", "6:B", "8:C1", "8:C2", "9:-"}));
    // At the end the cursor stays.
    EXPECT_FALSE(pPresent->MoveNext());
    EXPECT_EQ(At(*pPresent), "9:-");
    EXPECT_EQ(pPresent->PreviousTrackPoint(), 8);

    // Backwards: the first feature of each earlier stop, except at the stop
    // where the walk turns.
    EXPECT_TRUE(pPresent->MovePrevious());
    EXPECT_EQ(At(*pPresent), "8:C1");
    pPresent->MoveNext();
    EXPECT_EQ(Walk(*pPresent, false), (std::vector<std::string>{"8:C2", "8:C1", "6:B", "3:A1", "0:-"}));
    EXPECT_FALSE(pPresent->MovePrevious());
    EXPECT_EQ(At(*pPresent), "0:-");
    EXPECT_EQ(pPresent->PreviousTrackPoint(), 3);
    EXPECT_EQ(pPresent->CurrentTrackPosition(), Nztm(kEast, kNorth).ProjectedPoint());

    pPresent->Finish();
    EXPECT_EQ(pPresent->PreviousTrackPoint(), 0);
    EXPECT_EQ(At(*pPresent), "9:-");
    EXPECT_EQ(pPresent->CurrentItem(), -1);
    // From there the walk back goes on (Finish leaves no feature to step through).
    EXPECT_TRUE(pPresent->MovePrevious());
    EXPECT_EQ(At(*pPresent), "8:C1");
    pPresent->Start();
    EXPECT_EQ(pPresent->PreviousTrackPoint(), 8);
    EXPECT_EQ(At(*pPresent), "0:-");
}

TEST_F(TrackPresentation, OneStopAndNoStopsNeverMove)
{
    Huts({});
    Track(1, 100);
    std::unique_ptr<CTrackPresentation> pOne = Present(50);
    pOne->Finish();
    EXPECT_FALSE(pOne->MovePrevious());
    EXPECT_FALSE(pOne->MoveNext());
    EXPECT_EQ(pOne->CurrentStop(), 0);

    m_track.Path()->Clear();
    std::unique_ptr<CTrackPresentation> pNone = Present(50);
    pNone->Finish();
    pNone->Start();
    EXPECT_FALSE(pNone->MoveNext());
    EXPECT_FALSE(pNone->MovePrevious());
    EXPECT_EQ(pNone->CurrentFeature(), nullptr);
    EXPECT_TRUE(pNone->CurrentTrackPosition().IsNull());
}

TEST_F(TrackPresentation, FeaturesFirstReachedAtAPointSkipWhatWasSeen)
{
    Huts({{"A", 0, 10}, {"B", 0, 20}, {"Far", 0, 900}});
    const uint32_t nA = static_cast<uint32_t>(m_table.AsInt(0, "Id"));
    const uint32_t nB = static_cast<uint32_t>(m_table.AsInt(1, "Id"));
    CDatabaseObjectCollection seen(CUserFeature::Class(), m_pManager);
    seen.AddDefinition(nA);
    std::unique_ptr<CDatabaseObjectCollection> pFound(
        CTrackPresentation::GetPresentFeatures(m_table.QueryAll(), Nztm(kEast, kNorth), 50, &seen, m_pManager));
    ASSERT_EQ(pFound->Count(), 1);
    EXPECT_EQ(pFound->ItemId(0), nB);
    EXPECT_EQ(seen.Count(), 2);
    EXPECT_GE(seen.IndexOf(nB), 0);
    // Nothing is found twice.
    std::unique_ptr<CDatabaseObjectCollection> pAgain(
        CTrackPresentation::GetPresentFeatures(m_table.QueryAll(), Nztm(kEast, kNorth), 50, &seen, m_pManager));
    EXPECT_EQ(pAgain->Count(), 0);
}

}  // namespace
