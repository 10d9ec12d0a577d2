// A 1920 x 1080 view zoomed far out over national-sized series, at the two
// smallest zoom steps their Series rows allow (2 % and 5 %).
//
// Raster: 250 x 140 tiles (35 000, every tile file a hard link of one demo
// tile). Each iteration makes a new view, paints it whole (every tile read
// and decoded: the reference), moves it 100 points as a drag does and paints
// it whole again, then once more without moving. Counters: the tiles the
// first two paints read and decoded, the times in milliseconds and the
// second against the first (aimed at 1/4 or less): the second paint reads
// only the tiles the drag uncovered. What the cache then holds: its tiles
// and what they weigh.
//
// Vector: a band of 300 x 10 tiles, wider than the window at 2 %, every tile
// the demo's fullest: as tile files (hard links, drawn by the tile view) and
// as records of a tile database (drawn by the database's vector view). The
// view is painted whole, dragged 100 points and painted as the window does
// at the end of a drag. Counters: the tiles the window's paint read
// (window_read), those the drag read, the preloaders' included (drag_read),
// their ratio (aimed at 1/4 or less), the times, and the resident memory
// after the drag (rss_mb; aimed at the 512 MB budget plus 100 MB at most),
// once the view has gone (rss_left_mb), and once a raster view of the same
// size has been painted in its place, as when the window changes series
// (rss_switched_mb).
#include "display/OrografViewPort.h"
#include "display/VectorMapViewPort.h"
#include "foundation/ByteStream.h"
#include "mapdata/DecodedTiles.h"
#include "mapdata/MapSegmentManager.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileDatabase.h"
#include "platform/graphics/BitmapContext.h"

#include "BenchSupport.h"
#include "DemoBench.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kColumns = 250, kRows = 140;
constexpr int kDrag = 100;
constexpr int kVectorColumns = 300, kVectorRows = 10;

using SDemo = bench::SDemoInstallation;

// The demo installation, for its Series table and one tile file.
SDemo& Demo()
{
    static SDemo s_demo;
    static const bool s_bMade = bench::MakeDemoInstallation(s_demo, "bench_zoomed_out_drag", "Demo Topo50");
    (void)s_bMade;
    return s_demo;
}

// The demo Topo50's row rooted elsewhere, every tile of the grid a link of
// one demo tile; its row allows 2 %.
struct SLargeSeries {
    bench::SRemovedFolder root;
    CSourceMap series;
    std::string strError;
    int nTiles = 0;
};

CProjectedPoint TileCentre(const CSourceMap& p_series, int p_nColumn, int p_nRow)
{
    const int nMetres = p_series.SourceSegmentSize().X();
    return CProjectedPoint(p_series.Origin().East() + nMetres * p_nColumn + nMetres / 2,
                           p_series.Origin().North() - nMetres * p_nRow - nMetres / 2);
}

SLargeSeries* LargeSeries(benchmark::State& p_state)
{
    static SLargeSeries s_large;
    static const bool s_bMade = [] {
        SDemo* pDemo = &Demo();
        if (!pDemo->strError.empty()) {
            s_large.strError = pDemo->strError;
            return false;
        }
        const std::string strTile(pDemo->series.SegmentFileName(TileCentre(pDemo->series, 1, 1)));
        s_large.root.strPath =
            (std::filesystem::temp_directory_path() / ("bench_zoomed_out_drag.large." + std::to_string(getpid())))
                .string();
        for (int i = 0; i < pDemo->table.Count(); ++i)
            if (pDemo->table.AsString(i, "sSeriesName").CompareNoCase("Demo Topo50") == 0)
                s_large.series.LoadFromMemoryTable(&pDemo->table, i);
        s_large.series.SetPath(s_large.root.strPath.c_str());
        s_large.series.SetMinScale(eScaling2);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const std::filesystem::path target(
                    static_cast<const char*>(s_large.series.PrimarySegmentFileName(TileCentre(s_large.series, c, r))));
                std::error_code error;
                std::filesystem::create_directories(target.parent_path(), error);
                std::filesystem::create_hard_link(strTile, target, error);
                if (error)
                    std::filesystem::copy_file(strTile, target, error);
                if (error) {
                    s_large.strError = "cannot write " + target.string() + ": " + error.message();
                    return false;
                }
                ++s_large.nTiles;
            }
        return true;
    }();
    (void)s_bMade;
    if (s_large.strError.empty())
        return &s_large;
    p_state.SkipWithError(s_large.strError.c_str());
    return nullptr;
}

// Argument: 0 for the series' smallest step, 1 for the next.
void BM_ZoomedOutDrag(benchmark::State& p_state)
{
    SLargeSeries* pLarge = LargeSeries(p_state);
    if (!pLarge)
        return;
    CSourceMap& series = pLarge->series;
    const EScaling eStep = static_cast<EScaling>(series.MinScale() + p_state.range(0));
    const CProjectedPoint ptMiddle = TileCentre(series, kColumns / 2, kRows / 2);
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kPremultipliedARGB);
    double dFirstNs = 0, dSecondNs = 0, dRepaintNs = 0;
    int nFirstLoaded = 0, nSecondLoaded = 0, nCached = 0;
    double dCacheMB = 0;
    QElapsedTimer timer;
    for (auto _ : p_state) {
        series.DecodedTiles().Clear();
        COrografViewPort view(&series);
        view.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
        view.SetScale(eStep, true);
        view.SetCenter(ptMiddle);
        timer.start();
        view.Draw(&picture, false, view.CGViewPort());
        dFirstNs += static_cast<double>(timer.nsecsElapsed());
        nFirstLoaded = view.SegmentsLoaded();
        view.Move(kDrag, 0);
        timer.start();
        view.Draw(&picture, false, view.CGViewPort());
        dSecondNs += static_cast<double>(timer.nsecsElapsed());
        nSecondLoaded = view.SegmentsLoaded();
        // Once more where it is, every tile cached (as when a window over
        // the map goes away).
        timer.start();
        view.Draw(&picture, false, view.CGViewPort());
        dRepaintNs += static_cast<double>(timer.nsecsElapsed());
        nCached = view.CacheCount();
        dCacheMB = static_cast<double>(view.ApproxMemoryUsed()) / 1e6;
    }
    const double dN = static_cast<double>(p_state.iterations());
    p_state.counters["step_percent"] = ScalingAsDouble(eStep) * 100;
    p_state.counters["series_tiles"] = pLarge->nTiles;
    p_state.counters["cached_tiles"] = nCached;
    p_state.counters["cache_mb"] = dCacheMB;
    p_state.counters["first_loaded"] = nFirstLoaded;
    p_state.counters["second_loaded"] = nSecondLoaded;
    p_state.counters["first_ms"] = dFirstNs / dN / 1e6;
    p_state.counters["second_ms"] = dSecondNs / dN / 1e6;
    p_state.counters["second_per_first"] = dFirstNs > 0 ? dSecondNs / dFirstNs : 0;
    p_state.counters["repaint_ms"] = dRepaintNs / dN / 1e6;
}

// ------------------------------------------------------------------ vector series

// The demo area's tiles: 6 x 5 from the grid's origin.
constexpr int kDemoColumns = 6, kDemoRows = 5;

struct SVectorSeries {
    bench::SRemovedFolder root;
    CSourceMap series;
    std::string strError;
    int nTiles = 0;
};

// The demo row of that name, rooted at the folder given.
bool LoadDemoRow(CSourceMap& p_series, const char* p_szName, const std::string& p_strRoot)
{
    SDemo& demo = Demo();
    for (int i = 0; i < demo.table.Count(); ++i)
        if (demo.table.AsString(i, "sSeriesName").CompareNoCase(p_szName) == 0) {
            p_series.LoadFromMemoryTable(&demo.table, i);
            p_series.SetPath(p_strRoot.c_str());
            return true;
        }
    return false;
}

// The bytes of the demo's fullest tile of the series: its file, or its record.
std::string FullestDemoTile(const char* p_szName, bool p_bDatabase)
{
    CSourceMap demo;
    if (!LoadDemoRow(demo, p_szName, Demo().root.strPath))
        return {};
    if (p_bDatabase)
        demo.OpenDatabase();
    std::string strFullest;
    for (int r = 0; r < kDemoRows; ++r)
        for (int c = 0; c < kDemoColumns; ++c) {
            const CProjectedPoint pt = TileCentre(demo, c, r);
            CByteStream stream;
            if (p_bDatabase)
                demo.GetMapData(demo.RecordKey(pt), &stream);
            else
                stream.LoadFromFile(demo.SegmentFileName(pt));
            if (stream.GetSize() > static_cast<int>(strFullest.size()))
                strFullest.assign(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        }
    return strFullest;
}

bool WriteTileFiles(SVectorSeries& p_large, const std::string& p_strTile)
{
    const std::filesystem::path first = p_large.root.strPath + "/fullest.dig";
    std::error_code error;
    std::filesystem::create_directories(first.parent_path(), error);
    {
        std::ofstream file(first, std::ios::binary);
        file.write(p_strTile.data(), static_cast<std::streamsize>(p_strTile.size()));
    }
    for (int r = 0; r < kVectorRows; ++r)
        for (int c = 0; c < kVectorColumns; ++c) {
            const std::filesystem::path target(static_cast<const char*>(
                p_large.series.PrimarySegmentFileName(TileCentre(p_large.series, c, r))));
            std::filesystem::create_directories(target.parent_path(), error);
            std::filesystem::create_hard_link(first, target, error);
            if (error)
                std::filesystem::copy_file(first, target, error);
            if (error) {
                p_large.strError = "cannot write " + target.string() + ": " + error.message();
                return false;
            }
            ++p_large.nTiles;
        }
    return true;
}

bool WriteTileDatabase(SVectorSeries& p_large, const std::string& p_strTile)
{
    const std::string strPath(p_large.series.SourcePath());
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path(), error);
    sqlite3* pDb = nullptr;
    sqlite3_stmt* pInsert = nullptr;
    const std::string strCreate = std::string("CREATE TABLE ") + kszTileTable + " (" + kszTileKeyColumn +
                                  " CHAR, " + kszTileSizeColumn + " INTEGER, " + kszTileContentColumn +
                                  " BLOB); CREATE INDEX MapsFileName ON " + kszTileTable + " (" + kszTileKeyColumn +
                                  "); BEGIN;";
    const std::string strInsert = std::string("INSERT INTO ") + kszTileTable + " VALUES (?, ?, ?)";
    bool bOk = sqlite3_open(strPath.c_str(), &pDb) == SQLITE_OK &&
               sqlite3_exec(pDb, strCreate.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(pDb, strInsert.c_str(), -1, &pInsert, nullptr) == SQLITE_OK;
    for (int r = 0; bOk && r < kVectorRows; ++r)
        for (int c = 0; bOk && c < kVectorColumns; ++c) {
            const CAsciiString strKey = DatabaseKey(p_large.series.RecordKey(TileCentre(p_large.series, c, r)));
            sqlite3_reset(pInsert);
            sqlite3_bind_text(pInsert, 1, strKey, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(pInsert, 2, static_cast<int>(p_strTile.size()));
            sqlite3_bind_blob(pInsert, 3, p_strTile.data(), static_cast<int>(p_strTile.size()), SQLITE_STATIC);
            bOk = sqlite3_step(pInsert) == SQLITE_DONE;
            p_large.nTiles += bOk ? 1 : 0;
        }
    sqlite3_finalize(pInsert);
    bOk = bOk && sqlite3_exec(pDb, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!bOk)
        p_large.strError = "cannot write " + strPath + ": " + (pDb ? sqlite3_errmsg(pDb) : "no connection");
    sqlite3_close(pDb);
    return bOk;
}

SVectorSeries* VectorSeries(benchmark::State& p_state, bool p_bDatabase)
{
    static SVectorSeries s_aLarge[2];
    static bool s_abMade[2] = {false, false};
    SVectorSeries& large = s_aLarge[p_bDatabase ? 1 : 0];
    if (!s_abMade[p_bDatabase ? 1 : 0]) {
        s_abMade[p_bDatabase ? 1 : 0] = true;
        const char* szName = p_bDatabase ? "Demo Vector50 Database" : "Demo Vector50";
        large.strError = Demo().strError;
        const std::string strTile = large.strError.empty() ? FullestDemoTile(szName, p_bDatabase) : std::string();
        large.root.strPath = (std::filesystem::temp_directory_path() /
                              ("bench_zoomed_out_drag." + std::string(p_bDatabase ? "database." : "vector.") +
                               std::to_string(getpid())))
                                 .string();
        if (!large.strError.empty())
            ;
        else if (strTile.empty() || !LoadDemoRow(large.series, szName, large.root.strPath))
            large.strError = std::string("no tile of ") + szName;
        else {
            large.series.SetMinScale(eScaling2);
            if (p_bDatabase ? WriteTileDatabase(large, strTile) : WriteTileFiles(large, strTile)) {
                if (p_bDatabase)
                    large.series.OpenDatabase();
            }
        }
    }
    if (large.strError.empty())
        return &large;
    p_state.SkipWithError(large.strError.c_str());
    return nullptr;
}

// After the vector view has gone: a raster view painted in its place.
double ResidentAfterSwitch(platform::CBitmapContext& p_picture, benchmark::State& p_state)
{
    SLargeSeries* pRaster = LargeSeries(p_state);
    if (!pRaster)
        return 0;
    CSourceMap& raster = pRaster->series;
    COrografViewPort view(&raster);
    view.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    view.SetScale(static_cast<EScaling>(raster.MinScale() + p_state.range(0)), true);
    view.SetCenter(TileCentre(raster, kColumns / 2, kRows / 2));
    view.Draw(&p_picture, false, view.CGViewPort());
    return bench::ResidentBytes();
}

// What one vector run measured; times summed over the iterations.
struct SVectorRun {
    double dFirstNs = 0, dDragNs = 0, dResident = 0, dLeft = 0;
    int nWindowRead = 0, nDragRead = 0;
};

// A view of the window's size over the middle of the band.
template <typename TView>
std::unique_ptr<TView> PlaceView(CSourceMap& p_series, EScaling p_eStep)
{
    auto pView = std::make_unique<TView>(&p_series);
    pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    pView->SetScale(p_eStep, true);
    pView->SetCenter(TileCentre(p_series, kVectorColumns / 2, kVectorRows / 2));
    return pView;
}

void ReportVectorRun(benchmark::State& p_state, EScaling p_eStep, const SVectorSeries& p_large, const SVectorRun& p_run,
                     platform::CBitmapContext& p_picture)
{
    const double dN = static_cast<double>(p_state.iterations());
    p_state.counters["step_percent"] = ScalingAsDouble(p_eStep) * 100;
    p_state.counters["series_tiles"] = p_large.nTiles;
    p_state.counters["window_read"] = p_run.nWindowRead;
    p_state.counters["drag_read"] = p_run.nDragRead;
    p_state.counters["drag_per_window"] =
        p_run.nWindowRead > 0 ? static_cast<double>(p_run.nDragRead) / p_run.nWindowRead : 0;
    p_state.counters["first_ms"] = p_run.dFirstNs / dN / 1e6;
    p_state.counters["drag_ms"] = p_run.dDragNs / dN / 1e6;
    p_state.counters["rss_mb"] = p_run.dResident / 1e6;
    p_state.counters["rss_left_mb"] = p_run.dLeft / 1e6;
    p_state.counters["rss_switched_mb"] = ResidentAfterSwitch(p_picture, p_state) / 1e6;
}

// Argument: 0 for the series' smallest step, 1 for the next.
void BM_ZoomedOutDrag_VectorFiles(benchmark::State& p_state)
{
    SVectorSeries* pLarge = VectorSeries(p_state, false);
    if (!pLarge)
        return;
    const EScaling eStep = static_cast<EScaling>(pLarge->series.MinScale() + p_state.range(0));
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kPremultipliedARGB);
    SVectorRun run;
    double dCacheMB = 0;
    QElapsedTimer timer;
    for (auto _ : p_state) {
        auto pView = PlaceView<COrografViewPort>(pLarge->series, eStep);
        timer.start();
        pView->Draw(&picture, false, pView->CGViewPort());
        run.dFirstNs += static_cast<double>(timer.nsecsElapsed());
        run.nWindowRead = pView->SegmentsLoaded();
        pView->Move(kDrag, 0);
        timer.start();
        pView->Draw(&picture, false, pView->CGViewPort());
        run.dDragNs += static_cast<double>(timer.nsecsElapsed());
        run.nDragRead = pView->SegmentsLoaded();
        run.dResident = bench::ResidentBytes();
        dCacheMB = static_cast<double>(pView->ApproxMemoryUsed()) / 1e6;
        pView.reset();
        run.dLeft = bench::ResidentBytes();
    }
    p_state.counters["cache_mb"] = dCacheMB;
    ReportVectorRun(p_state, eStep, *pLarge, run, picture);
}

// Argument: 0 for the series' smallest step, 1 for the next.
void BM_ZoomedOutDrag_VectorDatabase(benchmark::State& p_state)
{
    SVectorSeries* pLarge = VectorSeries(p_state, true);
    if (!pLarge)
        return;
    const EScaling eStep = static_cast<EScaling>(pLarge->series.MinScale() + p_state.range(0));
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kPremultipliedARGB);
    SVectorRun run;
    int nKept = 0;
    QElapsedTimer timer;
    for (auto _ : p_state) {
        auto pView = PlaceView<CVectorMapViewPort>(pLarge->series, eStep);
        CMapSegmentManager* pManager = pView->SegmentManager();
        timer.start();
        pView->Draw(&picture, false, pView->CGViewPort());
        run.dFirstNs += static_cast<double>(timer.nsecsElapsed());
        run.nWindowRead = pManager->TilesLoaded();
        pManager->WaitForPreloader();
        const int nBefore = pManager->TilesLoaded() + pManager->TilesPreloaded();
        // A drag as the window has it: the strips during it, the features
        // and names at its end.
        timer.start();
        pView->Move(kDrag, 0);
        pView->FinishMovingMap();
        pView->Draw(&picture, false, pView->CGViewPort());
        run.dDragNs += static_cast<double>(timer.nsecsElapsed());
        pManager->WaitForPreloader();
        run.nDragRead = pManager->TilesLoaded() + pManager->TilesPreloaded() - nBefore;
        nKept = pManager->CacheCount() + pManager->PinnedCount();
        run.dResident = bench::ResidentBytes();
        pView.reset();
        run.dLeft = bench::ResidentBytes();
    }
    p_state.counters["kept_tiles"] = nKept;
    ReportVectorRun(p_state, eStep, *pLarge, run, picture);
}

}  // namespace

BENCHMARK(BM_ZoomedOutDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZoomedOutDrag_VectorFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ZoomedOutDrag_VectorDatabase)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
