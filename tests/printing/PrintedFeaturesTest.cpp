// The user's features on a printed page, read back from the PDF: names in
// their own letters and as wide as the program measures them, and track
// vertices placed finer than a whole point.
#include "PrintTestSupport.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "geodesy/WorldPoint.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextEncoding.h"
#include "printing/PrintedMapView.h"

#include "FeatureNames.h"
#include "FileSizeLimit.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace printtest;

namespace {

// Inside every demo series.
const CProjectedPoint kDemoCentre(1692000, 5650000);

// A new feature of the type in the store, its root the first point; false
// when the store refused it.
bool AddFeature(OrografView& p_view, TFeatureType p_nType, const char* p_szName,
                const std::vector<CProjectedPoint>& p_apt, int p_nFontSize = 0)
{
    const auto eProjection = static_cast<EProjection>(p_view.Projection());
    auto at = [&](CProjectedPoint p_pt) {
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(p_pt.East(), p_pt.North(), 0, 0, eProjection);
        return wpt;
    };
    auto* p = new CUserFeature;
    p->AddRef();
    p->SetType(p_nType);
    p->SetName(p_szName);
    p->SetRoot(at(p_apt.front()));
    p->SetTrackColor(0x0000FF);  // red
    if (p_nFontSize > 0)
        p->SetFontSize(p_nFontSize);
    if (p_nType == eFeatureTrack)
        for (const CProjectedPoint& pt : p_apt)
            p->AddPathPoint(at(pt));
    const bool bSaved = p_view.MaintainUserFeature(p);
    p->Release();
    return bSaved;
}

// The page's text lines, top to bottom: words on one baseline joined by
// blanks, with the left of the first and the right of the last.
struct SLine {
    std::string str;
    double xMin = 0, xMax = 0;
};
std::vector<SLine> TextLines(const std::string& p_strPdf)
{
    std::map<long, std::vector<SWord>> mapRows;  // by the words' bottom in tenths of a point
    for (const SWord& word : Words(p_strPdf))
        mapRows[std::lround(word.yMax * 10)].push_back(word);
    std::vector<SLine> aLines;
    for (auto& [n, aWords] : mapRows) {
        std::sort(aWords.begin(), aWords.end(), [](const SWord& a, const SWord& b) { return a.xMin < b.xMin; });
        SLine line{aWords.front().str, aWords.front().xMin, aWords.front().xMax};
        for (size_t i = 1; i < aWords.size(); ++i) {
            line.str += " " + aWords[i].str;
            line.xMax = aWords[i].xMax;
        }
        aLines.push_back(line);
    }
    return aLines;
}

// The largest distance of any point from the line through the first and the
// last, in the points' units.
double LargestDeparture(const std::vector<platform::CPoint2D>& p_apt)
{
    const platform::CPoint2D a = p_apt.front(), b = p_apt.back();
    const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
    double dMost = 0;
    for (const platform::CPoint2D& p : p_apt)
        dMost = std::max(dMost, std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / d);
    return dMost;
}

}  // namespace

TEST(PrintedFeatures, NamesAreTheirOwnLettersAndAsWideAsMeasured)
{
    CPrintRun r({"Topo50"});
    r.View().Goto(kDemoCentre);
    r.View().Zoom(eScaling100);
    const std::vector<testsupport::SFeatureName>& aNames = testsupport::FeatureNames();
    // One above the other, 1 km apart; names 300 m high (17 points).
    for (size_t i = 0; i < aNames.size(); ++i) {
        const CProjectedPoint pt(kDemoCentre.East(), kDemoCentre.North() - 2000 + 1000 * static_cast<int>(i));
        ASSERT_TRUE(AddFeature(r.View(), eFeatureHut, aNames[i].szStored, {pt}, 300));
    }
    testsupport::CTempFolder folder;
    const std::string strPdf = folder.File("names.pdf");
    ASSERT_TRUE(r.pPrint->SaveToPDF(strPdf));
    KeepForLooking(strPdf, "feature-names.pdf");
    const std::vector<SLine> aLines = TextLines(strPdf);

    // The same page laid out again, to measure the names on.
    PrintedMapView page;
    ASSERT_EQ(page.CreateViewPortForPdf(false, r.View().ViewPort()->Center(), eScaling100,
                                        r.View().SheetsMemoryTable(), r.View().ViewPort()),
              PrintedMapView::ELayout::kLaidOut);
    // Each name's line by its last word. Poppler reads no text back for a
    // character outside the basic plane (the embedded font maps none), but
    // the glyph is on the page and its advance counts: every name starts at
    // the same x, the leftmost start of them all.
    std::vector<SLine> aFound;
    for (const testsupport::SFeatureName& c : aNames) {
        SCOPED_TRACE(c.szStored);
        const std::string strDrawn = platform::UnicodeToUtf8(c.str);
        const std::string strLast = strDrawn.substr(strDrawn.rfind(' ') + 1);
        const auto it = std::find_if(aLines.begin(), aLines.end(), [&](const SLine& p_line) {
            return p_line.str.size() >= strLast.size() && p_line.str.ends_with(strLast);
        });
        ASSERT_NE(it, aLines.end()) << "not on the page";
        const bool bOutsidePlane =
            std::any_of(c.str.begin(), c.str.end(), [](char16_t ch) { return ch >= 0xD800 && ch < 0xE000; });
        if (!bOutsidePlane)
            EXPECT_EQ(it->str, strDrawn);
        aFound.push_back(*it);
    }
    double xStart = aFound.front().xMin;
    for (const SLine& line : aFound)
        xStart = std::min(xStart, line.xMin);
    for (size_t i = 0; i < aNames.size(); ++i) {
        SCOPED_TRACE(aNames[i].szStored);
        CUserFeature name;
        name.SetName(aNames[i].szStored);
        name.SetFontSize(300);
        const double dMeasured = name.GetNameRect(page.PrinterViewPort()).size.width;
        EXPECT_GT(dMeasured, 20);
        EXPECT_NEAR(aFound[i].xMax - xStart, dMeasured, 0.5);
    }
}

TEST(PrintedFeatures, TrackVerticesKeepTheirPlaceFinerThanAPoint)
{
    // At 1:250 000 a point is 88 m: a straight track with vertices every
    // 111 m east and 37 m north falls between whole points at nearly every
    // vertex, and stays straight only where they are kept exactly.
    CPrintRun r({"Topo250"});
    r.View().Goto(kDemoCentre);
    r.View().Zoom(eScaling100);
    std::vector<CProjectedPoint> apt;
    for (int k = 0; k < 40; ++k)
        apt.emplace_back(kDemoCentre.East() - 2000 + 111 * k, kDemoCentre.North() - 700 + 37 * k);
    ASSERT_TRUE(AddFeature(r.View(), eFeatureTrack, "Straight", apt));

    // The drawing calls: one batch of every vertex, none on a whole point.
    PrintedMapView page;
    ASSERT_EQ(page.CreateViewPortForPdf(false, r.View().ViewPort()->Center(), eScaling100,
                                        r.View().SheetsMemoryTable(), r.View().ViewPort()),
              PrintedMapView::ELayout::kLaidOut);
    platform::CRecordingContext context(page.Bounds());
    page.Draw(context, platform::CRect2D({0, 0}, page.Bounds()));
    std::vector<platform::CPoint2D> aptLogged;
    for (const std::string& str : context.Log()) {
        if (str.rfind("AddLines 40 ", 0) != 0)
            continue;
        std::istringstream in(str.substr(12));
        in.imbue(std::locale::classic());
        platform::CPoint2D pt;
        while (in >> pt.x >> pt.y)
            aptLogged.push_back(pt);
    }
    ASSERT_EQ(aptLogged.size(), 40u);
    const auto nWhole = std::count_if(aptLogged.begin(), aptLogged.end(), [](platform::CPoint2D p) {
        return p.x == std::round(p.x) && p.y == std::round(p.y);
    });
    EXPECT_LE(nWhole, 2);
    EXPECT_LT(LargestDeparture(aptLogged), 1e-6);

    // The PDF as poppler reads it: the red stroke as straight as the track.
    testsupport::CTempFolder folder;
    const std::string strPdf = folder.File("track.pdf");
    ASSERT_TRUE(r.pPrint->SaveToPDF(strPdf));
    KeepForLooking(strPdf, "track-250k.pdf");
    ToolOutput("pdftocairo", {"-svg", strPdf, folder.File("track.svg")});
    const QString strSvg = QString::fromStdString(testsupport::ReadWholeFile(folder.File("track.svg")));
    static const QRegularExpression redPath(R"re(<path [^>]*stroke:rgb\(100%,0%,0%\)[^>]*d="([^"]*)")re");
    std::vector<platform::CPoint2D> aptPdf;
    for (auto it = redPath.globalMatch(strSvg); it.hasNext();) {
        const QStringList astr = it.next().captured(1).split(QRegularExpression("[ MLZ]+"), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i + 1 < astr.size(); i += 2)
            aptPdf.push_back({astr[i].toDouble(), astr[i + 1].toDouble()});
    }
    // Vertices in line may be merged on the way; enough stay to show steps.
    ASSERT_GE(aptPdf.size(), 20u) << strSvg.left(2000).toStdString();
    EXPECT_LT(LargestDeparture(aptPdf), 0.02);
}

// A save cut short by a full disk (here a file size limit) says so and
// leaves the earlier PDF byte for byte, whether the page's text adds an
// update to Qt's file or not. (The map's pictures make the page's size vary
// a little from one save to the next: the cuts right at the end are shown
// on smaller pages, beside the PDF document.)
TEST(PrintedFeatures, ASaveCutShortKeepsTheEarlierPdf)
{
    for (const bool bAddedText : {false, true}) {
        SCOPED_TRACE(bAddedText ? "with added text" : "without");
        CPrintRun r({"Topo50"});
        r.View().Goto(kDemoCentre);
        r.View().Zoom(eScaling100);
        // A character beyond the basic plane is added to the text layer.
        if (bAddedText) {
            ASSERT_TRUE(AddFeature(r.View(), eFeatureHut, "\xF0\x9F\x98\x80 Peak", {kDemoCentre}, 300));
        }
        testsupport::CTempFolder folder;
        const std::string strWhole = folder.File("whole.pdf");
        ASSERT_TRUE(r.pPrint->SaveToPDF(strWhole));
        const std::string strPdf = testsupport::ReadWholeFile(strWhole);
        ASSERT_EQ(strPdf.find("/Prev ") != std::string::npos, bAddedText);
        const std::string strEarlier = folder.File("Map.pdf");
        const std::string strEarlierBytes = "%PDF-1.4 the earlier map\n" + std::string(3000, 'x');
        ASSERT_TRUE(testsupport::WriteWholeFile(strEarlier, strEarlierBytes));
        for (const rlim_t nLimit : {strPdf.size() / 2, strPdf.size() / 10 * 9}) {
            SCOPED_TRACE(nLimit);
            const size_t nAlerts = r.run.Alerts().size();
            r.run.System().alerts.Expect(0);
            bool bSaved;
            {
                testsupport::CFileSizeLimit limit(nLimit);
                bSaved = r.pPrint->SaveToPDF(strEarlier);
            }
            EXPECT_FALSE(bSaved);
            EXPECT_TRUE(testsupport::ReadWholeFile(strEarlier) == strEarlierBytes) << "the earlier PDF changed";
            ASSERT_EQ(r.run.Alerts().size(), nAlerts + 1);
            EXPECT_EQ(r.run.Alerts().back().strMessage,
                      "Could not write the PDF file: File too large.\nFile: " + strEarlier);
            size_t nFiles = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
                ++nFiles;
            EXPECT_EQ(nFiles, 2u);
        }
    }
}
