// Drawing a user feature, checked on the recording backend's log: symbols
// by type and draw layer, line widths and dashes by style, the runs of
// dubious spacing, batches of 60 points, end markers, the name, and the
// margins the label placement uses. The view shows 1 m a pixel at 1:50 000,
// so every ground size in metres is its size in pixels.
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextEncoding.h"

#include "DisplayTestSupport.h"
#include "FeatureNames.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWest = 1690000, kSouth = 5650000;

class UserFeatureDraw : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pMap->RealScale(), 50000);
        ASSERT_EQ(m_pMap->Projection(), eProjNZTM);
        m_port.SetCGViewPort(platform::CRect2D(0, 0, 640, 480));
        m_port.SetScaleX(1);
        m_port.SetScaleY(1);
        m_port.SetScalePercent(100);
        m_port.SetLeft(kWest);
        m_port.SetBottom(kSouth);
        m_port.SetTop(kSouth + 480);
        m_port.SetOptions(&m_options);
    }

    static CWorldPoint At(int p_nEast, int p_nNorth)
    {
        CWorldPoint pt;
        pt.SetFromProjectedCoordinates(kWest + p_nEast, kSouth + p_nNorth, 0, 0, eProjNZTM);
        return pt;
    }
    // A feature of the type at (100, 100) of the view, without its name.
    static std::unique_ptr<CUserFeature> Feature(TFeatureType p_nType)
    {
        auto p = std::make_unique<CUserFeature>();
        p->SetType(p_nType);
        p->SetRoot(At(100, 100));
        p->SetDontShowNameOnMap(true);
        p->SetTrackColor(0xFF0000);  // blue
        return p;
    }
    // A track through the points (metres east and north of the view's corner).
    static std::unique_ptr<CUserFeature> Track(std::vector<std::pair<int, int>> const& p_vPoints,
                                               TFeatureType p_nType = eFeatureTrack)
    {
        auto p = Feature(p_nType);
        for (auto const& pt : p_vPoints)
            p->AddPathPoint(At(pt.first, pt.second));
        p->SetRoot(At(p_vPoints.front().first, p_vPoints.front().second));
        p->SetProjection(eProjNZTM);
        return p;
    }
    std::vector<std::string> Draw(CUserFeature* p_pFeature)
    {
        m_context.ClearLog();
        p_pFeature->Draw(&m_port, &m_context);
        return m_context.Log();
    }
    // The log lines that begin with one of the words.
    std::vector<std::string> Only(std::vector<std::string> const& p_vLog, std::vector<std::string> const& p_vWords)
    {
        std::vector<std::string> v;
        for (std::string const& str : p_vLog)
            for (std::string const& strWord : p_vWords)
                if (str.rfind(strWord + " ", 0) == 0 || str == strWord)
                    v.push_back(str);
        return v;
    }

    std::unique_ptr<CSourceMap> m_pMap = displaytest::DemoSeries("Demo Topo50");
    CBaseOrografViewPort m_port{m_pMap.get()};
    COrografOptions m_options;
    platform::CRecordingContext m_context{platform::CSize2D{640, 480}};
};

}  // namespace

TEST_F(UserFeatureDraw, SymbolsByType)
{
    // At (100, 100) and layer 2 (factors 1): p = 20, s = 30, d = 50, r = 25, widths 20.
    const std::vector<std::pair<TFeatureType, std::vector<std::string>>> aCases = {
        {eFeatureUnassigned, {}},
        {eFeatureHut,
         {"BeginPath", "MoveToPoint 80 120", "AddLineToPoint 80 80", "AddLineToPoint 120 80", "AddLineToPoint 120 120",
          "AddLineToPoint 100 135", "AddLineToPoint 80 120", "FillPath nonzero"}},
        {eFeatureCampSite,
         {"SetLineWidth 15", "BeginPath", "MoveToPoint 100 120", "AddLineToPoint 80 80", "AddLineToPoint 120 80",
          "ClosePath", "StrokePath"}},
        {eFeatureBivvyRock,
         {"BeginPath", "MoveToPoint 74 114", "AddLineToPoint 114 114", "AddLineToPoint 114 74", "FillPath nonzero"}},
        {eFeaturePlace, {"FillRect 85 80 30 30"}},
        {eFeatureInformation, {"FillRect 85 80 30 30"}},
        {eFeatureRiverCrossing,
         {"SetLineWidth 20", "BeginPath", "MoveToPoint 80 100", "AddLineToPoint 120 100", "StrokePath"}},
        {eFeatureBridge,
         {"SetLineWidth 20", "BeginPath", "MoveToPoint 50 125", "AddLineToPoint 75 100", "AddLineToPoint 50 75",
          "StrokePath", "BeginPath", "MoveToPoint 75 100", "AddLineToPoint 125 100", "StrokePath", "BeginPath",
          "MoveToPoint 150 125", "AddLineToPoint 125 100", "AddLineToPoint 150 75", "StrokePath"}},
        {eFeatureGeocache, {"BeginPath", "AddArc 100 100 25 0 6.283185307179586 0", "FillPath nonzero"}},
        {static_cast<TFeatureType>(42), {}},
    };
    for (auto const& c : aCases) {
        SCOPED_TRACE(c.first);
        auto p = Feature(c.first);
        std::vector<std::string> vLog = Draw(p.get());
        // Colours first: blue, opaque, for fill and stroke.
        ASSERT_GE(vLog.size(), 2u);
        EXPECT_EQ(vLog[0], "SetFillColor 0 0 1 1");
        EXPECT_EQ(vLog[1], "SetStrokeColor 0 0 1 1");
        EXPECT_EQ(std::vector<std::string>(vLog.begin() + 2, vLog.end()), c.second);
    }
}

TEST_F(UserFeatureDraw, SymbolSizesFollowTheDrawLayerAndNothingIsDrawnWithoutProjection)
{
    // The hut's half side p = 20 × S; layers outside 0..4 shrink it to 0.
    const std::vector<std::pair<int, std::string>> aCases = {
        {0, "MoveToPoint -20 220"}, {1, "MoveToPoint 40 160"}, {2, "MoveToPoint 80 120"},
        {3, "MoveToPoint 86 114"},  {4, "MoveToPoint 92 108"}, {7, "MoveToPoint 100 100"}};
    for (auto const& c : aCases) {
        m_port.SetDrawLayer(static_cast<EDrawLayer>(c.first));
        auto p = Feature(eFeatureHut);
        EXPECT_EQ(Only(Draw(p.get()), {"MoveToPoint"}), std::vector<std::string>{c.second}) << c.first;
    }
    auto p = Feature(eFeatureHut);
    p->SetDontShowNameOnMap(false);
    CWorldPoint pt;
    pt.Set(-519000000, 2058000000, 0, 0);
    p->SetRoot(pt);
    EXPECT_TRUE(Draw(p.get()).empty());
    auto pTrack = Track({{10, 10}, {20, 20}});
    pTrack->SetRoot(pt);
    EXPECT_TRUE(Draw(pTrack.get()).empty());
}

TEST_F(UserFeatureDraw, LineWidthsAndDashesByStyle)
{
    struct SCase {
        int nStyle;
        char const* szWidth;
        bool bDashed;
    };
    const SCase aCases[] = {{-1, "SetLineWidth 1", false}, {0, "SetLineWidth 14", false}, {1, "SetLineWidth 8", false},
                            {2, "SetLineWidth 21", false}, {3, "SetLineWidth 28", false}, {4, "SetLineWidth 14", true},
                            {5, "SetLineWidth 8", true},   {6, "SetLineWidth 21", true},  {7, "SetLineWidth 28", true}};
    for (SCase const& c : aCases) {
        auto p = Track({{10, 10}, {200, 10}, {200, 200}});
        p->SetLineStyle(static_cast<ELineStyle>(c.nStyle));
        const std::vector<std::string> vLog = Draw(p.get());
        std::vector<std::string> vExpected = {c.szWidth, "StrokePath", "SetLineDash 0 []"};
        if (c.bDashed)
            vExpected.insert(vExpected.begin(), "SetLineDash 0 [50 40]");
        EXPECT_EQ(Only(vLog, {"SetLineWidth", "SetLineDash", "StrokePath"}), vExpected) << c.nStyle;
        EXPECT_EQ(Only(vLog, {"AddLines"}), std::vector<std::string>{"AddLines 3 10 10 200 10 200 200"});
    }
    // Zoomed out below 75 %, the dashes keep their 75 % length.
    m_port.SetScalePercent(25);
    auto p = Track({{10, 10}, {200, 10}});
    p->SetLineStyle(eLineStyleNormalDashed);
    EXPECT_EQ(Only(Draw(p.get()), {"SetLineDash"}), (std::vector<std::string>{"SetLineDash 0 [67 53]", "SetLineDash 0 []"}));
}

TEST_F(UserFeatureDraw, DubiousSpacingBatchesAndEndMarkers)
{
    m_options.SetShowDubiousSpacing(true);
    m_options.SetDubiousTrackSpacing(50);
    // Points 3 and 4 lie 100 m apart, the others 10 m.
    const std::vector<std::pair<int, int>> vPoints = {{10, 10}, {20, 10}, {30, 10}, {40, 10},
                                                      {140, 10}, {150, 10}, {160, 10}};
    auto p = Track(vPoints);
    p->SetLineStyle(eLineStyleNormal);
    EXPECT_EQ(Only(Draw(p.get()), {"SetLineWidth", "AddLines"}),
              (std::vector<std::string>{"SetLineWidth 14", "AddLines 4 10 10 20 10 30 10 40 10", "SetLineWidth 28",
                                        "AddLines 2 40 10 140 10", "SetLineWidth 14",
                                        "AddLines 3 140 10 150 10 160 10"}));
    // One run on a printer or for a navigation route.
    const std::vector<std::string> vOneRun = {"SetLineWidth 14",
                                              "AddLines 7 10 10 20 10 30 10 40 10 140 10 150 10 160 10"};
    m_port.SetPrinterViewPort(true);
    EXPECT_EQ(Only(Draw(p.get()), {"SetLineWidth", "AddLines"}), vOneRun);
    m_port.SetPrinterViewPort(false);
    m_options.SetShowDubiousSpacing(false);
    EXPECT_EQ(Only(Draw(p.get()), {"SetLineWidth", "AddLines"}), vOneRun);

    // 130 points: batches 0-59, 59-118, 118-129, each joined to the last.
    std::vector<std::pair<int, int>> vLong;
    for (int i = 0; i < 130; ++i)
        vLong.emplace_back(i, 5);
    auto pLong = Track(vLong);
    std::vector<std::string> vBatches;
    for (std::string const& str : Only(Draw(pLong.get()), {"AddLines"}))
        vBatches.push_back(str.substr(0, str.find(' ', 9)) + " " + str.substr(str.find(' ', 9) + 1, 3));
    EXPECT_EQ(vBatches, (std::vector<std::string>{"AddLines 60 0 5", "AddLines 60 59 ", "AddLines 12 118"}));

    // One point strokes nothing; no points, no markers either.
    auto pOne = Track({{10, 10}});
    pOne->SetDrawing(true);
    EXPECT_TRUE(Only(Draw(pOne.get()), {"StrokePath"}).empty());
    EXPECT_EQ(Only(Draw(pOne.get()), {"FillEllipseInRect"}).size(), 2u);

    // Red dots of radius 6 on both ends while drawn, on the last while joining there.
    p->SetDrawing(true);
    EXPECT_EQ(Only(Draw(p.get()), {"FillEllipseInRect", "SetFillColor"}),
              (std::vector<std::string>{"SetFillColor 0 0 1 1", "SetFillColor 1 0 0 1", "FillEllipseInRect 4 4 12 12",
                                        "FillEllipseInRect 154 4 12 12"}));
    p->SetDrawing(false);
    p->SetJoinEnd(2);
    EXPECT_EQ(Only(Draw(p.get()), {"FillEllipseInRect"}), std::vector<std::string>{"FillEllipseInRect 154 4 12 12"});
}

TEST_F(UserFeatureDraw, TheNameAndTheMargins)
{
    auto p = Feature(eFeatureUnassigned);
    p->SetDontShowNameOnMap(false);
    p->SetName("Hut");
    p->SetFontColor(0x00FF00);
    const std::vector<std::string> vLog = Draw(p.get());
    // Right level: the gap of 100 m to the right, and the name's height (the
    // recorder's ascent, 0.8 of 120) centred on the anchor (100, 100).
    EXPECT_EQ(Only(vLog, {"ShowTextAtPoint"}), std::vector<std::string>{"ShowTextAtPoint 200 52 \"Hut\""});
    EXPECT_EQ(Only(vLog, {"SetFont"}), std::vector<std::string>{"SetFont 120 0 0 Arial"});
    EXPECT_EQ(Only(vLog, {"SetFillColor"}).back(), "SetFillColor 0 1 0 1");
    // No name on a view that places names itself, nor when the flag says so.
    p->SetDontShowNameOnMap(true);
    EXPECT_TRUE(Only(Draw(p.get()), {"ShowTextAtPoint"}).empty());

    struct SMargin {
        TFeatureType nType;
        int nLayer;
        int nMargin;
    };
    for (SMargin c : {SMargin{eFeatureRiverCrossing, 3, 50}, SMargin{eFeatureTrack, 0, 0}, SMargin{eFeatureHut, 0, 160},
                      SMargin{eFeatureGeocache, 4, 12}, SMargin{eFeaturePlace, 7, 0}})
        EXPECT_EQ(Feature(c.nType)->GetMargin(static_cast<EDrawLayer>(c.nLayer)), c.nMargin) << c.nType;
}

TEST_F(UserFeatureDraw, NamesAreDrawnAndMeasuredInTheirOwnLetters)
{
    const platform::CFont font = platform::CFont::FromName("Arial", 120);
    for (const testsupport::SFeatureName& c : testsupport::FeatureNames()) {
        SCOPED_TRACE(c.szStored);
        auto p = Feature(eFeatureUnassigned);
        p->SetDontShowNameOnMap(false);
        p->SetName(c.szStored);
        EXPECT_EQ(Only(Draw(p.get()), {"ShowTextAtPoint"}),
                  std::vector<std::string>{"ShowTextAtPoint 200 52 \"" + platform::UnicodeToUtf8(c.str) + "\""});
        // The text advanced as far as the name measures, and the rectangle
        // that hit tests and redraws use is the drawn characters' width.
        EXPECT_EQ(m_context.TextPosition().x - 200, m_context.TextMeasurer().Advance(font, c.str));
        EXPECT_EQ(p->GetNameRect(&m_port).size.width, platform::FontMeasurer().Advance(font, c.str));
    }
}

TEST_F(UserFeatureDraw, ANameIsPlacedAtTheSizeItIsDrawnAtOnEverySeries)
{
    // On 1:250 000 a name is drawn five times its 1:50 000 size, and a size
    // below 60 is drawn at 60: the rectangle the name is placed, hit-tested
    // and redrawn by has the drawn name's width, and a name laid out to the
    // left ends short of its point.
    std::unique_ptr<CSourceMap> pMap250 = displaytest::DemoSeries("Demo Topo250");
    ASSERT_EQ(pMap250->RealScale(), 250000);
    CBaseOrografViewPort port250{pMap250.get()};
    for (CBaseOrografViewPort* pPort : {&m_port, &port250}) {
        pPort->SetCGViewPort(platform::CRect2D(0, 0, 640, 480));
        pPort->SetScaleX(1);
        pPort->SetScaleY(1);
        pPort->SetScalePercent(100);
        pPort->SetLeft(kWest);
        pPort->SetBottom(kSouth);
        pPort->SetTop(kSouth + 480);
        pPort->SetOptions(&m_options);
        for (int nFontSize : {40, 120}) {
            SCOPED_TRACE(testing::Message() << pPort->SourceMap()->RealScale() << " size " << nFontSize);
            auto p = Feature(eFeaturePlace);
            p->SetDontShowNameOnMap(false);
            p->SetName("P\xC4\x81tea");
            p->SetFontSize(nFontSize);
            p->SetLayout(eLayoutLeftLevel);
            m_context.ClearLog();
            p->Draw(pPort, &m_context);
            const platform::CRect2D rect = p->GetNameClientRect(pPort);
            EXPECT_NEAR(m_context.TextPosition().x - rect.origin.x, rect.size.width, 1);
            platform::CPoint2D a;
            pPort->WorldToClient(p->Root(), a);
            EXPECT_LT(rect.origin.x + rect.size.width, a.x);
        }
    }
}

TEST_F(UserFeatureDraw, DrawingAndWorldBoundsHoldTheSymbolAndTheName)
{
    // A hut named to the right (layout 0): the rectangle runs from the root
    // to the name's far end plus 90 m, inflated by 100 each side east-west
    // and 50 north-south; the world bounds by 235350 and 31380 semicircles.
    m_context.ClearLog();
    auto p = Feature(eFeatureHut);
    p->SetDontShowNameOnMap(false);
    p->SetName("Hut");
    CProjectedRect rect;
    p->GetDrawingBounds(rect, &m_port);
    const int nWidth = static_cast<int>(p->GetNameRect(&m_port).size.width);
    const int nHeight = static_cast<int>(p->GetNameRect(&m_port).size.height);
    EXPECT_EQ(rect.Left(), kWest + 100 - 100);
    EXPECT_EQ(rect.Right(), kWest + 100 + nWidth + 90 + 100);
    EXPECT_EQ(rect.Top(), kSouth + 100 + nHeight / 3 + 50);
    EXPECT_EQ(rect.Bottom(), kSouth + 100 - (2 * nHeight) / 3 - 50);

    CWorldBounds bounds;
    p->GetWorldBounds(bounds, &m_port);
    const CWorldPoint root = p->Root();
    EXPECT_EQ(bounds.Left(), root.Longitude() - 235350);
    EXPECT_EQ(bounds.Right(), root.Longitude() + (nWidth + 90) * 1569 + 235350);
    EXPECT_EQ(bounds.Top(), root.Latitude() + nHeight * 1569 / 3 + 31380);

    // A track: its path's rectangle (the grid box of its latitude and
    // longitude box), the root, then the name below and left of the root.
    auto pTrack = Track({{10, 10}, {300, 400}});
    pTrack->SetLayout(eLayoutLeftDown);
    pTrack->GetDrawingBounds(rect, &m_port);
    const CProjectedRect rectPath = pTrack->Path()->BoundsRect();
    EXPECT_EQ(rect.Right(), rectPath.Right() + 100);
    EXPECT_EQ(rect.Top(), rectPath.Top() + 50);
    EXPECT_EQ(rect.Left(), std::min(rectPath.Left(), kWest + 10 - 90) - 100);  // an empty name is 90 m wide
}

TEST_F(UserFeatureDraw, SymbolSizesByTypeAndLayer)
{
    // Sizes in pixels at each layer: hut and bivvy p = 20 S, place s = 30 S,
    // geocache r = 25 S, camp width 15 S, river and bridge width 20 L (each
    // at least 1), bridge d = 50 S.
    struct SLayer {
        int nLayer, p, s, r, nCampWidth, nLineWidth, d;
    };
    const SLayer aLayers[] = {{0, 120, 180, 150, 90, 120, 300}, {1, 60, 90, 75, 45, 60, 150},
                              {2, 20, 30, 25, 15, 20, 50},      {3, 14, 21, 18, 11, 10, 35},
                              {4, 8, 12, 10, 6, 6, 20},         {7, 0, 0, 0, 1, 1, 0}};
    for (SLayer const& c : aLayers) {
        SCOPED_TRACE(c.nLayer);
        m_port.SetDrawLayer(static_cast<EDrawLayer>(c.nLayer));
        auto first = [this](TFeatureType p_nType, char const* p_szOp) {
            auto p = Feature(p_nType);
            std::vector<std::string> v = Only(Draw(p.get()), {p_szOp});
            return v.empty() ? std::string() : v.front();
        };
        auto text = [](char const* p_szOp, std::vector<int> const& p_vn) {
            std::string str = p_szOp;
            for (int n : p_vn)
                str += " " + std::to_string(n);
            return str;
        };
        EXPECT_EQ(first(eFeatureHut, "MoveToPoint"), text("MoveToPoint", {100 - c.p, 100 + c.p}));
        EXPECT_EQ(first(eFeatureBivvyRock, "AddLineToPoint"),
                  text("AddLineToPoint", {100 - c.p / 3 + c.p, 100 - c.p / 3 + c.p}));
        EXPECT_EQ(first(eFeaturePlace, "FillRect"),
                  text("FillRect", {100 - c.s / 2, 100 - 2 * c.s / 3, c.s, c.s}));
        EXPECT_EQ(first(eFeatureGeocache, "AddArc").rfind(text("AddArc", {100, 100, c.r}) + " ", 0), 0u);
        EXPECT_EQ(first(eFeatureCampSite, "SetLineWidth"), text("SetLineWidth", {c.nCampWidth}));
        EXPECT_EQ(first(eFeatureRiverCrossing, "SetLineWidth"), text("SetLineWidth", {c.nLineWidth}));
        // The bridge's ends xl = cx - d/2 in reals.
        const std::string strXl = c.d % 2 ? std::to_string(100 - c.d / 2 - 1) + ".5" : std::to_string(100 - c.d / 2);
        EXPECT_EQ(first(eFeatureBridge, "AddLineToPoint"), "AddLineToPoint " + strXl + " 100");
    }
}
