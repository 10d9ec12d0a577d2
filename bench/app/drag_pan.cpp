// One frame of a drag pan (a 10-point drag step: the pixels scrolled and the
// uncovered strips painted) against a full repaint of the same view that
// renders the map again (the vector view's bitmaps marked dirty first), in the
// program's window at 1024 x 768 map points on Qt's offscreen platform, on
// the demo raster and vector series, at 100 % and (raster) at 300 %, where
// tiles are enlarged. Counters: both times in milliseconds
// and their ratio (aimed at 1/4 or less), with the strip alone and the
// host's scroll for comparison. Nothing is asserted.
#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "display/VectorMapViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/StateManager.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QApplication& App()
{
    static int s_nArgc = 1;
    static char s_szName[] = "bench_drag_pan";
    static char* s_apsz[] = {s_szName, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::KeepFreedMemoryForReuse();
    // Never destroyed: the window system's statics outlive main.
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apsz);
    return *s_pApp;
}

void Send(QWidget* p_pHost, QEvent::Type p_eType, QPoint p_pt, Qt::MouseButton p_eButton, Qt::MouseButtons p_buttons)
{
    QMouseEvent event(p_eType, QPointF(p_pt), QPointF(p_pHost->mapToGlobal(p_pt)), p_eButton, p_buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(p_pHost, &event);
}

void DragPanFrame(benchmark::State& p_state, const char* p_szSeries, EScaling p_eStep = eScaling100)
{
    App();
    apptest::CAppHome home;
    home.InstallSeries({p_szSeries});
    CStateManager::StateManager()->GetState("Options")->Clear();
    RegisterAppLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass());
        window.resize(1100, 900);
        window.show();
        window.Start();
        if (p_eStep != eScaling100)
            window.View().Zoom(p_eStep);
        auto* pHost = window.findChild<platform::CQtViewHost*>();
        // The map exactly 1024 x 768.
        window.resize(window.width() + 1024 - pHost->width(), window.height() + 768 - pHost->height());
        QApplication::processEvents();
        pHost->repaint();
        auto* pVector = dynamic_cast<CVectorMapViewPort*>(window.View().ViewPort());

        const QPoint ptPress(512, 384);
        Send(pHost, QEvent::MouseButtonPress, ptPress, Qt::LeftButton, Qt::LeftButton);
        double dPanNs = 0;
        double dFullNs = 0;
        // For the reader: a 10-point strip repainted alone, and the host's
        // scroll with its strip (no map move, no status bar).
        double dStripNs = 0;
        double dScrollNs = 0;
        int nStep = 0;
        QElapsedTimer timer;
        for (auto _ : p_state) {
            // Back and forth, so the view stays over the series.
            const QPoint pt = ptPress + QPoint((nStep++ % 2) ? 0 : 10, 0);
            timer.start();
            Send(pHost, QEvent::MouseMove, pt, Qt::NoButton, Qt::LeftButton);
            dPanNs += static_cast<double>(timer.nsecsElapsed());
            timer.start();
            // The vector view renders its map and features again.
            if (pVector)
                pVector->SetCenter(pVector->Center());
            pHost->repaint();
            dFullNs += static_cast<double>(timer.nsecsElapsed());
            timer.start();
            pHost->repaint(QRect(0, 0, 10, 768));
            dStripNs += static_cast<double>(timer.nsecsElapsed());
            timer.start();
            pHost->Scroll(platform::CRect2D(0, 0, 1024, 768), (nStep % 2) ? 10 : -10, 0);
            pHost->Invalidate(platform::CRect2D((nStep % 2) ? 0 : 1014, 0, 10, 768));
            pHost->DisplayNow();
            dScrollNs += static_cast<double>(timer.nsecsElapsed());
        }
        p_state.counters["strip_ms"] = dStripNs / static_cast<double>(p_state.iterations()) / 1e6;
        p_state.counters["scroll_ms"] = dScrollNs / static_cast<double>(p_state.iterations()) / 1e6;

        Send(pHost, QEvent::MouseButtonRelease, ptPress, Qt::LeftButton, Qt::NoButton);
        const double dN = static_cast<double>(p_state.iterations());
        p_state.counters["pan_ms"] = dPanNs / dN / 1e6;
        p_state.counters["full_ms"] = dFullNs / dN / 1e6;
        p_state.counters["pan_per_full"] = dFullNs > 0 ? dPanNs / dFullNs : 0;
    }
    platform::SetWindowSystem(pPrevious);
}

void BM_DragPanRaster(benchmark::State& p_state)
{
    DragPanFrame(p_state, "Topo50");
}
void BM_DragPanRaster300(benchmark::State& p_state)
{
    DragPanFrame(p_state, "Topo50", eScaling300);
}
void BM_DragPanVector(benchmark::State& p_state)
{
    DragPanFrame(p_state, "Vector50.sqlite");
}
BENCHMARK(BM_DragPanRaster)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_DragPanRaster300)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_DragPanVector)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
