// The manage window's rows over the main view's summary on the demo
// installation: cell texts, the distance rule, sorting by column, and rows
// that keep their feature's id when query positions move.

#include "AppTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "dialogs/ManageListData.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using apptest::NewPoint;
using apptest::TFeature;

namespace {

// home is declared before run, so it is built first; run(home) depends on that. The constructor
// starts the run so that every test has a view.
class ManageListFixture : public ::testing::Test {
protected:
    ManageListFixture() : run(home) { run.Start(); }
    OrografView& View() { return *run.pView; }
    // A stored feature at grid offsets from the map centre.
    uint32_t Store(const char* p_szName, TFeatureType p_type, std::vector<std::pair<int, int>> p_aOffsets,
                   const char* p_szShortName = "")
    {
        // Offsets are in projected units from the view's present centre and are converted with the
        // view's projection.
        const CProjectedPoint ptCenter = View().ViewPort()->Center();
        TFeature p = NewPoint(p_szName, 0, 0, p_type);
        auto At = [&](int p_nDEast, int p_nDNorth) {
            CWorldPoint wpt;
            wpt.SetFromProjectedCoordinates(ptCenter.East() + p_nDEast, ptCenter.North() + p_nDNorth, 0, 0,
                                            static_cast<EProjection>(View().Projection()));
            return wpt;
        };
        p->SetRoot(At(p_aOffsets[0].first, p_aOffsets[0].second));
        // One offset makes a point with only a root. More offsets make a path through all of them,
        // and the first offset is also the root.
        if (p_aOffsets.size() > 1)
            for (auto [e, n] : p_aOffsets)
                p->AddPathPoint(At(e, n));
        p->SetShortName(p_szShortName);
        // The id is read only after MaintainUserFeature has stored the feature.
        EXPECT_TRUE(View().MaintainUserFeature(p.get()));
        return p->Id();
    }
    std::unique_ptr<CManageListData> Rows(CQuery* p_pQuery)
    {
        auto pData = std::make_unique<CManageListData>();
        pData->FillFrom(CManageRowFiller(p_pQuery, View()), p_pQuery->Count());
        return pData;
    }
    std::vector<std::string> Column(CManageListData& p_data, const char* p_szColumn)
    {
        std::vector<std::string> as;
        for (int i = 0; i < p_data.Count(); ++i)
            as.emplace_back(p_data.AsConstString(p_szColumn, i));
        return as;
    }

    CAppHome home;
    CRun run;
};

}  // namespace

TEST_F(ManageListFixture, CellsAndDistancesFollowTheRowRules)
{
    const uint32_t nNear = Store("Near Hut", eFeatureHut, {{1240, 0}}, "NEAR");
    Store("Through track", eFeatureTrack, {{-3000, 0}, {3000, 0}});
    // A track whose row stays but whose feature is gone from the store.
    TFeature pLost = NewPoint("Lost track", 0, 0, eFeatureTrack);
    pLost->SetId(987654);
    // Only the summary is told about this feature; it is never stored, so the store has nothing
    // with this id.
    View().ChangeFeatureSummary(pLost.get());
    std::unique_ptr<CQuery> pQuery(View().UserFeatureMemoryTable()->QueryAll()->Clone());
    std::unique_ptr<CManageListData> pData = Rows(pQuery.get());
    pData->Sort("name", false);
    ASSERT_EQ(pData->Count(), 3);
    EXPECT_EQ(Column(*pData, "Name"), (std::vector<std::string>{"Lost track", "Near Hut", "Through track"}));
    // 1.24 km shows 1.3; a path through the centre 0.1 wherever it starts;
    // a line that does not load 0.0.
    EXPECT_EQ(Column(*pData, "DIST"), (std::vector<std::string>{"0.0", "1.3", "0.1"}));
    EXPECT_EQ(Column(*pData, "Type"), (std::vector<std::string>{"Track", "Hut", "Track"}));
    EXPECT_EQ(Column(*pData, "Short name")[1], "NEAR");
    // The East cell is the centre's east plus the root offset of 1240.
    EXPECT_EQ(Column(*pData, "East")[1], std::to_string(View().ViewPort()->Center().East() + 1240));
    EXPECT_EQ(pData->GetAt(1)->Id(), nNear);
    // An unknown column: empty cells, and the order stays.
    EXPECT_EQ(Column(*pData, "Colour"), (std::vector<std::string>{"", "", ""}));
    pData->Sort("Colour", true);
    EXPECT_EQ(Column(*pData, "Name"), (std::vector<std::string>{"Lost track", "Near Hut", "Through track"}));
    // Row 3 of three rows reads as an empty string, and GetAt(-1) gives null.
    EXPECT_EQ(pData->AsConstString("Name", 3), std::string());
    EXPECT_EQ(pData->GetAt(-1), nullptr);
}

TEST_F(ManageListFixture, EastAndNorthBelowOneKeepTheTextTheyHad)
{
    // Zero and negative values show as empty text. Setting 0 after 12 leaves the text "12", while
    // East returns the new 0.
    CManageListDataItem item;
    item.SetEast(0);
    item.SetNorth(-5);
    EXPECT_STREQ(item.EastString(), "");
    EXPECT_STREQ(item.NorthString(), "");
    item.SetEast(12);
    item.SetEast(0);
    EXPECT_EQ(item.East(), 0);
    EXPECT_STREQ(item.EastString(), "12");
}

TEST_F(ManageListFixture, EveryColumnSortsBothWaysWithCaseIgnored)
{
    Store("beta", eFeatureHut, {{3000, 100}}, "b");
    Store("Alpha", eFeaturePlace, {{1000, 300}}, "C");
    Store("gamma", eFeatureCampSite, {{2000, 200}}, "a");
    std::unique_ptr<CQuery> pQuery(View().UserFeatureMemoryTable()->QueryAll()->Clone());
    std::unique_ptr<CManageListData> pData = Rows(pQuery.get());
    struct SCase {
        const char* szColumn;
        bool bDescending;
        std::vector<std::string> asNames;
    };
    // The orders come from the stored values. East: 1000, 2000, 3000. North descending: 300, 200,
    // 100. Dist descending: beta is farthest. Short names "a", "b", "C" ascending, with case
    // ignored, give gamma, beta, Alpha.
    const SCase aCases[] = {
        {"Name", false, {"Alpha", "beta", "gamma"}},
        {"Name", true, {"gamma", "beta", "Alpha"}},
        {"Short name", true, {"Alpha", "beta", "gamma"}},
        {"short NAME", false, {"gamma", "beta", "Alpha"}},
        {"East", false, {"Alpha", "gamma", "beta"}},
        {"North", true, {"Alpha", "gamma", "beta"}},
        {"Dist", true, {"beta", "gamma", "Alpha"}},
        {"Type", false, {"gamma", "beta", "Alpha"}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::string(c.szColumn) + (c.bDescending ? " descending" : " ascending"));
        pData->Sort(c.szColumn, c.bDescending);
        EXPECT_EQ(Column(*pData, "Name"), c.asNames);
    }
}

TEST_F(ManageListFixture, RowsKeepTheirFeatureWhenAnEarlierRecordGoes)
{
    const uint32_t nFirst = Store("First", eFeatureHut, {{100, 0}});
    const uint32_t nSecond = Store("Second", eFeatureHut, {{200, 0}});
    const uint32_t nThird = Store("Third", eFeatureHut, {{300, 0}});
    CMemoryTable* pTable = View().UserFeatureMemoryTable();
    CQuery* pQuery = pTable->QueryAll()->Clone();
    pQuery->SetLockedInCache(true);
    pQuery->SetDontUseForSearch(true);
    // Once the query is in the table's pool, it follows the deletion below, and its count drops
    // from 3 to 2.
    pTable->AddQueryToPool(pQuery);
    std::unique_ptr<CManageListData> pData = Rows(pQuery);
    pData->Sort("Name", false);
    // Deleted on the map while the rows stand: positions move, ids do not.
    std::unique_ptr<CDatabaseObjectCollection> pGone(View().ObjectManager()->NewUserFeatureCollection());
    pGone->AddDefinition(nFirst);
    ASSERT_TRUE(View().DeleteUserFeatures(pGone.get()));
    ASSERT_EQ(pQuery->Count(), 2);
    EXPECT_EQ(pData->GetAt(1)->Id(), nSecond);
    EXPECT_EQ(pData->GetAt(2)->Id(), nThird);
    // QueryIndex counts from 1 and has moved with the deletion: one less than it reads Third's id
    // from the smaller query.
    EXPECT_EQ(pQuery->AsInt(pData->GetAt(2)->QueryIndex() - 1, "Id"), static_cast<int>(nThird));
}
