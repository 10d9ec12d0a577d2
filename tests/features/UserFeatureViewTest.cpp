// Features on a map view, from a real store: which are loaded for the view,
// which are drawn (and in which order), and which one a click finds.
#include "display/NameManager.h"
#include "features/DatabaseObjectCollection.h"
#include "foundation/Options.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextMeasurer.h"

#include "FeatureViewSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using featureview::At;
using featureview::CFeatureView;

namespace {

// Returns the ids held by the port's user feature collection, in collection order. A port with no
// collection gives an empty vector, and null entries are skipped.
std::vector<unsigned> LoadedIds(CBaseOrografViewPort& p_port)
{
    std::vector<unsigned> v;
    IViewportFeatureCollection* pCollection = p_port.UserFeatureCollection();
    for (int i = 0; pCollection && i < pCollection->Count(); ++i)
        if (IViewportFeature* p = pCollection->Feature(i))
            v.push_back(p->Id());
    return v;
}

// The drawing calls of one paint of the whole view, as log lines.
std::vector<std::string> Paint(CBaseOrografViewPort& p_port)
{
    // The recording context and the painted rectangle are both 640 by 480, the extent the tests
    // place their features in, so one call paints every loaded feature and logs each drawing call
    // in order.
    platform::CRecordingContext context(platform::CSize2D{640, 480});
    p_port.DrawUserFeatures(&context, platform::CRect2D(0, 0, 640, 480));
    return context.Log();
}

// Tells whether any log line begins with p_szOp. rfind from position 0 can only match at the
// start, so "FillPath" matches "FillPath nonzero" but not a line that only contains it further on.
bool Drew(std::vector<std::string> const& p_vLog, char const* p_szOp)
{
    for (std::string const& str : p_vLog)
        if (str.rfind(p_szOp, 0) == 0)
            return true;
    return false;
}

}  // namespace

// A feature whose west bound equals the view's east bound is loaded, and one a unit further east
// is not. Each load resets the feature the last hit test found, and a port without a summary table
// loads nothing.
TEST(UserFeatureView, ABoxThatOnlyTouchesTheViewLoadsAndALoadForgetsTheLastHit)
{
    CFeatureView view;
    CUserFeature* pInside = view.Point(eFeatureHut, 100, 100);
    // Two features beyond the view's east edge, one whose west bound is the
    // view's east bound exactly.
    CWorldPoint ptEdge;
    // The view's south-east and north-east corners are turned from NZTM into longitudes. The
    // larger of the two is taken as the view's east bound, since the two corners' longitudes can
    // differ.
    ptEdge.SetFromProjectedCoordinates(featureview::kWest + 640, featureview::kSouth, 0, 0, eProjNZTM);
    CWorldPoint ptTop;
    ptTop.SetFromProjectedCoordinates(featureview::kWest + 640, featureview::kSouth + 480, 0, 0, eProjNZTM);
    const int nEast = std::max(ptEdge.Longitude(), ptTop.Longitude());
    CUserFeature* pTouching = view.Point(eFeatureHut, 5000, 100);
    CUserFeature* pBeyond = view.Point(eFeatureHut, 5000, 200);
    // Rows 1 and 2 of the summary table are taken as the second and third features made, pTouching
    // and pBeyond. Their stored Left is overwritten so row 1 starts exactly at nEast and row 2 at
    // nEast + 1, which puts the inclusive edge between them.
    for (int i : {1, 2}) {
        const int nLeft = i == 1 ? nEast : nEast + 1;
        view.Table().SetInt(i, view.Table().FieldIndexOf("Left"), nLeft);
    }
    view.Port().LoadUserFeatures();
    // Only the hut inside the view and the touching one are loaded, in row order.
    EXPECT_EQ(LoadedIds(view.Port()), (std::vector<unsigned>{pInside->Id(), pTouching->Id()}));
    (void)pBeyond;

    CProjectedPoint pt(featureview::kWest + 100, featureview::kSouth + 100);
    // A click on the inside hut's own position finds it, and the port remembers it as the last
    // hit.
    EXPECT_EQ(view.Port().HitTest(pt), static_cast<IViewportFeature*>(pInside));
    EXPECT_EQ(view.Port().LastHitFeature(), static_cast<IViewportFeature*>(pInside));
    // Loading again clears the remembered hit, so LastHitFeature returns null until the next hit
    // test.
    view.Port().LoadUserFeatures();
    EXPECT_EQ(view.Port().LastHitFeature(), nullptr);

    // Without a summary table the collection stays empty.
    view.Port().SetUserFeatures(nullptr);
    view.Port().LoadUserFeatures();
    EXPECT_TRUE(LoadedIds(view.Port()).empty());
}

// Each case sets the feature's hide flags, the options' show flags, the print mode and whether
// hidden features are viewed, then checks painting, hit testing and ContainsHiddenFeatures. For
// example, case 4 (on screen, ShowOnScreen off) is not drawn but still hit, and case 5 (printing a
// feature hidden on printouts) is not drawn yet still hit.
TEST(UserFeatureView, HiddenFeaturesAreNeitherDrawnNorHitByTheRules)
{
    struct SCase {
        bool bPrint, bHideOnScreen, bHideOnPrintout, bViewHidden, bShowOnScreen, bShowOnPrintout;
        bool bDrawn, bHit;
    };
    const SCase aCases[] = {
        {false, false, false, false, true, true, true, true},
        {false, true, false, false, true, true, false, false},
        {false, true, false, true, true, true, true, true},
        {false, true, false, true, false, true, true, true},  // viewing hidden ones beats the option
        {false, false, false, false, false, true, false, true},
        {true, false, true, false, true, true, false, true},
        {true, true, false, false, true, true, true, false},  // the screen rule for hits, even on print
        {true, false, false, false, true, false, false, true},
    };
    for (SCase const& c : aCases) {
        CFeatureView view;
        COrografOptions options;
        options.SetShowUserFeaturesOnScreen(c.bShowOnScreen);
        options.SetShowUserFeaturesOnPrintout(c.bShowOnPrintout);
        CUserFeature* p = view.Point(eFeatureHut, 100, 100);
        // The name is kept off the map so the paint log and the hit test depend on the hut's
        // symbol alone.
        p->SetDontShowNameOnMap(true);
        p->SetHideOnScreen(c.bHideOnScreen);
        p->SetHideOnPrintout(c.bHideOnPrintout);
        view.Port().SetOptions(&options);
        view.Port().SetPrinterViewPort(c.bPrint);
        view.Port().SetViewHiddenFeatures(c.bViewHidden);
        view.Port().LoadUserFeatures();
        // The case's index, taken from its address in aCases, labels each failing expectation.
        const size_t i = static_cast<size_t>(&c - aCases);
        // The hut's symbol is drawn with a fill, so a "FillPath" line in the log means it was
        // painted.
        EXPECT_EQ(Drew(Paint(view.Port()), "FillPath"), c.bDrawn) << i;
        CProjectedPoint pt(featureview::kWest + 100, featureview::kSouth + 100);
        EXPECT_EQ(view.Port().HitTest(pt) != nullptr, c.bHit) << i;
        // ContainsHiddenFeatures follows the feature's screen hide flag alone, whatever the print
        // mode, the options or SetViewHiddenFeatures.
        EXPECT_EQ(view.Port().ContainsHiddenFeatures(), c.bHideOnScreen) << i;
    }
}

// The track's stroke is painted before the hut's fill. A route whose stored middle point is
// deleted draws one leg from its first point to its last.
TEST(UserFeatureView, LinesLieUnderPointsAndARouteWithoutItsMiddlePointDrawsOneLeg)
{
    CFeatureView view;
    CUserFeature* pHut = view.Point(eFeatureHut, 100, 100);
    pHut->SetDontShowNameOnMap(true);
    // The track passes through the hut's position, so the order of the two shapes in the log
    // decides which lies on top.
    CUserFeature* pTrack = view.Line(eFeatureTrack, {{50, 100}, {150, 100}});
    pTrack->SetDontShowNameOnMap(true);
    view.Port().LoadUserFeatures();
    std::vector<std::string> vLog = Paint(view.Port());
    std::vector<std::string> vShapes;
    for (std::string const& str : vLog)
        if (str.rfind("StrokePath", 0) == 0 || str.rfind("FillPath", 0) == 0)
            vShapes.push_back(str);
    // Only stroke and fill lines are kept from the log, so other calls do not affect the
    // comparison.
    EXPECT_EQ(vShapes, (std::vector<std::string>{"StrokePath", "FillPath nonzero"}));

    // A navigation route over three stored points, the middle one deleted.
    CFeatureView routeView;
    CUserFeature* pA = routeView.Point(eFeaturePlace, 10, 10);
    CUserFeature* pB = routeView.Point(eFeaturePlace, 300, 300);
    CUserFeature* pC = routeView.Point(eFeaturePlace, 600, 10);
    auto* pRoute = new CUserFeature();
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->SetRoot(pA->Root());
    pRoute->SetDontShowNameOnMap(true);
    for (CUserFeature* p : {pA, pB, pC})
        pRoute->AddNavigationPoint(p);
    routeView.Store(pRoute);
    // B's row is deleted from the store. The ASSERT stops here if the delete fails, since
    // everything after it depends on B being gone.
    ASSERT_TRUE(pB->Commit(eMaintainDelete));
    pRoute->ReleaseInternalObjects();
    routeView.Port().LoadUserFeatures();
    vLog = Paint(routeView.Port());
    std::vector<std::string> vLines;
    for (std::string const& str : vLog)
        if (str.rfind("AddLines", 0) == 0)
            vLines.push_back(str);
    // There is one AddLines call with two vertices: A's offsets (10, 10), then C's (600, 10). The
    // path through B at (300, 300) is gone.
    EXPECT_EQ(vLines, std::vector<std::string>{"AddLines 2 10 10 600 10"});
}

TEST(UserFeatureView, TheToleranceTiesAndNames)
{
    struct SCase {
        double dPercent;
        int nHeight;
        int nDistance;  // metres (points) north of the hut
        bool bHit;
    };
    // 600 points high: 600/80 = 7.5 -> 7 -> at least 8; at 800 % 60 points.
    for (SCase c : {SCase{100, 600, 7, true}, SCase{100, 600, 8, false}, SCase{800, 600, 59, true},
                    SCase{800, 600, 60, false}}) {
        CFeatureView view(c.nHeight);
        view.Port().SetScalePercent(c.dPercent);
        CUserFeature* p = view.Point(eFeatureHut, 100, 100);
        p->SetDontShowNameOnMap(true);
        view.Port().LoadUserFeatures();
        CProjectedPoint pt(featureview::kWest + 100, featureview::kSouth + 100 + c.nDistance);
        // The bound is strict: a click exactly at the tolerance (8 at 100 %, 60 at 800 %) misses,
        // and one a unit closer hits.
        EXPECT_EQ(view.Port().HitTest(pt) != nullptr, c.bHit) << c.dPercent << " " << c.nDistance;
    }

    // Equal distances: the earlier feature; a line counts 9 times its distance.
    CFeatureView view;
    CUserFeature* pFirst = view.Point(eFeatureHut, 100, 100);
    CUserFeature* pSecond = view.Point(eFeatureHut, 104, 100);
    view.Line(eFeatureTrack, {{103, 50}, {103, 150}});  // 1 m away: 9 against 4
    view.Port().LoadUserFeatures();
    // The click at 102 is 2 from each hut, squared 4 for both. It is 1 from the track at 103,
    // squared 1 and weighted to 9. The huts' 4 beats 9, and the tie between the huts goes to
    // pFirst, made first.
    CProjectedPoint pt(featureview::kWest + 102, featureview::kSouth + 100);
    EXPECT_EQ(view.Port().HitTest(pt), static_cast<IViewportFeature*>(pFirst));
    // The second hut's squared distance also comes out at 4, so the result above comes from the
    // tie rule, not from a nearer hut.
    EXPECT_EQ(pSecond->ProjectedDistanceSqrd(pt), 4);

    // Far from every symbol, but on a hut's name.
    CFeatureView nameView;
    CUserFeature* pNamed = nameView.Point(eFeatureHut, 100, 100);
    pNamed->SetName("Named hut");
    nameView.Port().LoadUserFeatures();
    const CProjectedRect rectName = pNamed->GetNameProjectedRect(&nameView.Port());
    // A point 5 east of the name rectangle's left and 1 south of its top lies inside the name.
    CProjectedPoint ptName(rectName.Left() + 5, rectName.Top() - 1);
    // The point is kept more than 20 east of the hut, so the hit below is meant to come from the
    // name rather than the symbol.
    ASSERT_GT(ptName.East() - (featureview::kWest + 100), 20);
    EXPECT_EQ(nameView.Port().HitTest(ptName), static_cast<IViewportFeature*>(pNamed));
    // With the name off the map, the same point misses at once, with no reload.
    pNamed->SetDontShowNameOnMap(true);
    EXPECT_EQ(nameView.Port().HitTest(ptName), nullptr);
}

// The label manager places the stored features' own names, sizes, colours
// and layouts, and the view's hit test finds a feature under its name.
TEST(UserFeatureView, ALabelManagerNamesStoredFeatures)
{
    // The fixed measurer makes each character half the text's height wide, so a height of 120
    // gives the 60 per character used below.
    const platform::CFixedTextMeasurer measurer(0.5);
    CFeatureView view;
    CNameManager names(&view.Port());
    names.SetTextMeasurer(&measurer);
    CProjectedRect rectVisible;
    // The rectangle is given as west, north, east, south, and reaches 5000 every way from the
    // view's south-west corner.
    rectVisible.Set(featureview::kWest - 5000, featureview::kSouth + 5000, featureview::kWest + 5000,
                    featureview::kSouth - 5000, eProjNZTM);
    names.Clear(&rectVisible);
    view.Port().SetNameManager(&names);
    CUserFeature* pHut = view.Point(eFeatureHut, 100, 100);
    pHut->SetName("Named hut");
    pHut->SetFontColor(0x00123456);
    pHut->SetAlpha(200);
    pHut->SetLayout(eLayoutLeftLevel);
    CUserFeature* pTrack = view.Line(eFeatureTrack, {{-3000, 400}, {3000, 400}});
    pTrack->SetName("Walk");
    view.Port().LoadUserFeatures();
    // The manager reads the port's collection, so the port must load first.
    names.LoadUserFeatures(view.Port().UserFeatureCollection());

    std::vector<CScreenText*> apHut, apTrack;
    // Labels sit in lists under the label map's keys, and each is matched to its feature by
    // UserFeatureId.
    for (auto it = names.LabelMap().Begin(); it != names.LabelMap().End(); ++it)
        for (int i = 0; i < CScreenTextMap::Item(it)->Size(); ++i) {
            CScreenText* pLabel = CScreenTextMap::Item(it)->Item(i);
            if (pLabel->UserFeatureId() == static_cast<int>(pHut->Id()))
                apHut.push_back(pLabel);
            else if (pLabel->UserFeatureId() == static_cast<int>(pTrack->Id()))
                apTrack.push_back(pLabel);
        }
    // The stored size (120 m at layer 2), left level: w = 9 x 60, the margin between.
    ASSERT_EQ(apHut.size(), 1u);
    const int m = pHut->GetMargin(view.Port().DrawLayer());
    // Left level puts the text west of the hut, at 100 − 540 (9 characters × 60) − the margin. Its
    // north is 60 above the hut, half the 120 height.
    EXPECT_EQ(apHut[0]->Path()->East(0), featureview::kWest + 100 - 540 - m);
    EXPECT_EQ(apHut[0]->Path()->North(0), featureview::kSouth + 100 + 60);
    EXPECT_EQ(apHut[0]->Height(), 120);
    EXPECT_STREQ(apHut[0]->Name(), "Named hut");
    // The top byte is 0x37, which is 55, or 255 − 200: the stored alpha of 200 turned round. The
    // low bytes are the font colour.
    EXPECT_EQ(static_cast<unsigned>(apHut[0]->TextColor()), 0x37123456u);
    // 6 km of track at layer 2: a label in each 3 km window.
    EXPECT_EQ(apTrack.size(), 2u);

    // Far from the hut's symbol, on its name.
    CProjectedPoint ptName(featureview::kWest + 100 - 300, featureview::kSouth + 100);
    // A point 300 west of the hut lies within the 540-wide label to its left, so this hit comes
    // through the name manager's label.
    EXPECT_EQ(view.Port().HitTest(ptName), static_cast<IViewportFeature*>(pHut));
    names.RemoveUserFeatureName(pHut);
    EXPECT_EQ(view.Port().HitTest(ptName), nullptr);
    // names is declared after view and so is destroyed first; the port is detached from it before
    // the test ends.
    view.Port().SetNameManager(nullptr);
}
