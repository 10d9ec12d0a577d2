// A 10 000-point D301 track down from and up to a unit on a serial line at
// 9600 baud (the simulator paces its side to the baud rate). Reference: the
// wire-time limit, every byte both ways at 10 bits per byte. Goal: within
// 1.1 × (limit + 50 ms for every packet we send, the writer's quiet time).
// One iteration each; the counters give both ratios.
//   bench_serial_transfer [--points=N] [benchmark flags]
#include "ReceiverSimulator.h"
#include "foundation/DateTime.h"
#include "gps/SerialGarminCommunicatorDialog.h"
#include "gps/records/GarminObjectArray.h"
#include "platform/system/NumberText.h"
#include "platform/system/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_nPoints = 10000;
constexpr unsigned kBaud = 9600;
constexpr double kQuietSeconds = 0.050;

std::string UnitText(bool p_bWithTrack)
{
    std::string str = "product 32108 310 Orograf simulator D108\n"
                      "protocols P000 L001 A010 A100 D108 A201 D202 D108 D210 A301 D310 D301\n";
    if (!p_bWithTrack)
        return str;
    str += "track Long day|4\n";
    for (int i = 0; i < g_nPoints; ++i) {
        const long long nSeconds = 1764547200LL + i;  // 2025-12-01 onwards
        COleDateTime dt(25569.0 + nSeconds / 86400.0);
        std::unique_ptr<CAsciiString> pstr(dt.FormatUTC());
        str += platform::FormatNumber("trackpoint %.6f|%.6f|%d|", -41.0 - i * 1e-5, 174.0 + i * 1e-5, 100 + i % 50) +
               std::string(*pstr) + "Z\n";
    }
    return str;
}

// The counters of one transfer: its bytes both ways and the frames we sent
// (ACKs and resends included), from the unit's side of the line.
struct SLine {
    explicit SLine(gpssim::CReceiverSimulator& p_sim)
        : sim(p_sim), nBytes(p_sim.BytesOut() + p_sim.BytesIn()), nFrames(p_sim.FramesIn())
    {
    }
    void Report(benchmark::State& p_state, double p_dSeconds) const
    {
        const double dLimit = static_cast<double>(sim.BytesOut() + sim.BytesIn() - nBytes) * 10.0 / kBaud;
        const long long nWeSent = sim.FramesIn() - nFrames;
        const double dGoal = 1.1 * (dLimit + kQuietSeconds * static_cast<double>(nWeSent));
        p_state.counters["seconds"] = p_dSeconds;
        p_state.counters["limit_s"] = dLimit;
        p_state.counters["goal_s"] = dGoal;
        p_state.counters["frames_we_sent"] = static_cast<double>(nWeSent);
        p_state.counters["ratio_to_limit"] = p_dSeconds / dLimit;
        p_state.counters["ratio_to_goal"] = p_dSeconds / dGoal;
    }
    gpssim::CReceiverSimulator& sim;
    long long nBytes;
    long long nFrames;
};

// A unit paced at the baud rate and our host identified on its line.
struct SSession {
    explicit SSession(bool p_bWithTrack)
    {
        std::string strError;
        bLoaded = sim.LoadFixtureText(UnitText(p_bWithTrack), &strError);
        sim.Switches().bPaced = true;
        sim.Switches().nBaud = kBaud;
        sim.Start();
        dialog.Create(nullptr);
        dialog.SetComPort(sim.SlavePath().c_str());
        dialog.SetPortSettings("9600,N,8,1");
        dialog.DoShow();
    }
    ~SSession() { dialog.Close(false); }
    gpssim::CReceiverSimulator sim;
    SerialGarminCommunicatorDialog dialog;
    bool bLoaded = false;
};

void BM_TrackDown(benchmark::State& p_state)
{
    for (auto _ : p_state) {
        SSession session(true);
        const SLine line(session.sim);
        const double dStart = platform::MonotonicSeconds();
        CGarminObjectArray tracks;
        session.dialog.GetTracks(&tracks, false);
        const double dSeconds = platform::MonotonicSeconds() - dStart;
        p_state.SetIterationTime(dSeconds);
        if (!session.bLoaded || tracks.GetSize() != 1 ||
            static_cast<CGarminTrack*>(tracks.GetAt(0))->Count() != g_nPoints)
            p_state.SkipWithError("the track did not arrive whole");
        line.Report(p_state, dSeconds);
    }
}

void BM_TrackUp(benchmark::State& p_state)
{
    for (auto _ : p_state) {
        CGarminObjectArray tracks;
        CGarminTrack* pTrack = new CGarminTrack;
        pTrack->SetName("Long day");
        CWorldPath path;
        for (int i = 0; i < g_nPoints; ++i) {
            CWorldPoint pt;
            pt.Set(static_cast<int>((-41.0 - i * 1e-5) * 11930464.7), static_cast<int>((174.0 + i * 1e-5) * 11930464.7),
                   100 + i % 50, 46000.0 + i / 86400.0);
            path.Add(pt);
        }
        pTrack->SetPath(&path);
        tracks.Add(pTrack);
        SSession session(false);
        const SLine line(session.sim);
        const double dStart = platform::MonotonicSeconds();
        session.dialog.SendTracks(&tracks);
        const double dSeconds = platform::MonotonicSeconds() - dStart;
        p_state.SetIterationTime(dSeconds);
        if (session.dialog.TransferFailed() || session.sim.Tracks().size() != 1 ||
            session.sim.Tracks()[0].size() != static_cast<size_t>(g_nPoints) + 1)
            p_state.SkipWithError("the track did not land whole");
        line.Report(p_state, dSeconds);
    }
}

BENCHMARK(BM_TrackDown)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TrackUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--points=", 9) == 0)
            g_nPoints = std::atoi(argv[i] + 9);
    // The unit is the simulator's: its model is known only to the copy of
    // the supported-receiver file made for the tests.
    setenv("OROGRAF_RESOURCES", OROGRAF_SIMULATOR_RESOURCES, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
