// One keystroke of the search dialog that lists 1999 hits, on a 2-million-row
// table of four text fields: through the controller (query, distances,
// projection, sort) and the Qt model of its table in the dialog's window
// (offscreen, painted), against the table query of the same keystroke alone.
// Two keystrokes: a fresh scan ("kowh" with nothing pooled to narrow) and a
// narrowed one ("kowha" after "kowh"). The reference runs on a second table
// with the same rows, so that neither side ever reuses a result the other
// pooled; both pools are emptied before each fresh scan. Counters: each
// side's milliseconds and their ratio per keystroke. Nothing is asserted.
#include "AppTestSupport.h"
#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/SearchDialog.h"
#include "display/BaseOrografViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPoint.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace {

constexpr int kRows = 2000000;
constexpr int kHits = 1999;

QApplication& App()
{
    static int s_nArgc = 1;
    static char s_szName[] = "bench_search_keystroke";
    static char* s_apsz[] = {s_szName, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the window system's statics outlive main.
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apsz);
    return *s_pApp;
}

// Name, Category, Region, Note (texts), East, North: kHits "Kowhai" huts
// spread within 50 km of the centre among places whose words never begin
// with "kowh".
void Load(CMemoryTable& p_table, CMemoryTable& p_reference, CWorldPoint p_wptCentre)
{
    static const char* const aszWords[] = {"Totara", "Rata",  "Matai", "Rimu",   "Beech", "Tawa",  "Kauri",
                                           "Miro",   "Hinau", "Manuka", "Kanuka", "Tutu", "Karaka", "Nikau"};
    static const char* const aszKinds[] = {"Hut", "Peak", "Stream", "Saddle", "Lake", "Bivvy", "Track"};
    static const char* const aszRegions[] = {"Taranaki", "Tararua", "Ruahine", "Kaimanawa", "Nelson", "Canterbury"};
    std::mt19937 random(7);
    CByteStream stream;
    stream.WriteInteger(6);
    for (auto [nType, sz] : {std::pair{1, "Name"}, {1, "Category"}, {1, "Region"}, {1, "Note"}, {3, "East"},
                             {3, "North"}}) {
        stream.WriteShort(static_cast<short>(nType));
        stream.WriteRawMBSString(sz);
    }
    for (int i = 0; i < kRows; ++i) {
        const bool bHit = i % (kRows / kHits) == 0 && i / (kRows / kHits) < kHits;
        const std::string strName = bHit ? "Kowhai Hut " + std::to_string(i)
                                         : std::string(aszWords[random() % std::size(aszWords)]) + " " +
                                               aszKinds[random() % std::size(aszKinds)];
        stream.WriteRawMBSString(strName.c_str());
        stream.WriteRawMBSString(aszKinds[random() % std::size(aszKinds)]);
        stream.WriteRawMBSString(aszRegions[random() % std::size(aszRegions)]);
        stream.WriteRawMBSString(aszWords[random() % std::size(aszWords)]);
        // About 50 km around the centre (one semicircle is some 9 mm).
        stream.WriteInteger(p_wptCentre.Longitude() + static_cast<int>(random() % 8000001) - 4000000);
        stream.WriteInteger(p_wptCentre.Latitude() + static_cast<int>(random() % 8000001) - 4000000);
    }
    CAsciiStringVector visible;
    visible.SetAsCommaText("Name,Category,Region,Note,East,North");
    for (CMemoryTable* pTable : {&p_table, &p_reference}) {
        stream.SetPosition(0);
        pTable->LoadFromStreamReader(&stream, &visible);
    }
}

// Nothing left for the next query to narrow.
void EmptyPool(CMemoryTable& p_table)
{
    while (p_table.PoolCount() > 0)
        p_table.DeleteQueryFromPool(p_table.PooledQuery(0));
}

// Milliseconds of the side's two keystrokes, summed over the iterations.
struct STimes {
    double dFresh = 0;
    double dNarrowed = 0;
};

void BM_SearchKeystroke1999Hits(benchmark::State& p_state)
{
    App();
    apptest::CAppHome home;
    RegisterAppLayouts();
    RegisterDialogLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass());
        window.show();
        window.Start();
        CWorldPoint wptCentre;
        wptCentre.SetFromProjectedCoordinates(window.View().ViewPort()->Center(), 0, 0,
                                              static_cast<EProjection>(window.View().Projection()));
        CMemoryTable table("Bench places");
        CMemoryTable reference("Bench places, reference");
        Load(table, reference, wptCentre);
        SearchDialog dialog;
        dialog.SetView(&window.View());
        dialog.SetMemoryTable(&table);
        dialog.Create(SearchDialog::kLayout, nullptr);
        dialog.Show(true);
        QApplication::processEvents();
        platform::IComboBox* pCombo = dialog.Window()->ComboBox(SearchDialog::kSearchText);
        STimes keystrokes, queries;
        int nRows = 0;
        int nReferenceRows = 0;
        QElapsedTimer timer;
        auto query = [&](const char* p_szKey) {
            timer.start();
            CQuery* pQuery = reference.GetQuery(new CSelectCriteria("", p_szKey, ecWordStartsWith));
            nReferenceRows = pQuery->Count();
            return static_cast<double>(timer.nsecsElapsed()) / 1e6;
        };
        auto keystroke = [&](const char* p_szKey) {
            pCombo->SetText(p_szKey);
            timer.start();
            dialog.ProcessSearchChange();
            QApplication::processEvents();
            const double dMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            nRows = dialog.Rows()->Count();
            return dMs;
        };
        for (auto _ : p_state) {
            EmptyPool(table);
            EmptyPool(reference);
            queries.dFresh += query("kowh");
            keystrokes.dFresh += keystroke("kowh");
            queries.dNarrowed += query("kowha");
            keystrokes.dNarrowed += keystroke("kowha");
        }
        if (nRows != nReferenceRows)
            p_state.SkipWithError("the dialog and the query found different rows");
        const double dN = static_cast<double>(p_state.iterations());
        p_state.counters["rows"] = nRows;
        p_state.counters["fresh_keystroke_ms"] = keystrokes.dFresh / dN;
        p_state.counters["fresh_query_ms"] = queries.dFresh / dN;
        p_state.counters["fresh_keystroke_per_query"] = queries.dFresh > 0 ? keystrokes.dFresh / queries.dFresh : 0;
        p_state.counters["narrowed_keystroke_ms"] = keystrokes.dNarrowed / dN;
        p_state.counters["narrowed_query_ms"] = queries.dNarrowed / dN;
        p_state.counters["narrowed_keystroke_per_query"] =
            queries.dNarrowed > 0 ? keystrokes.dNarrowed / queries.dNarrowed : 0;
        dialog.Show(false);
    }
    platform::SetWindowSystem(pPrevious);
}
BENCHMARK(BM_SearchKeystroke1999Hits)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
