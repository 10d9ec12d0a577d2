// From starting the program to its first complete paint of the demo view
// (the first-paint line on stderr), against a QApplication that shows an
// empty window of the same size, both on one private X server (Xvfb) that
// this program starts. Each iteration starts and ends both programs once;
// the counters give both times and their ratio (aim: at most 2.5). A
// program that never paints ends the run with what it last wrote on stderr.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

class CXServer {
public:
    CXServer()
    {
        // -noreset: when its last client goes, a server resets and refuses
        // connections meanwhile, and each run ends both programs. Unread,
        // its warnings would fill the pipe and stall it.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        if (m_server.waitForStarted(5000) && m_server.waitForReadyRead(10000))
            m_strDisplay = ":" + QString::fromLatin1(m_server.readLine()).trimmed();
    }
    ~CXServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    const QString& Display() const { return m_strDisplay; }
    bool Running() const { return m_server.state() == QProcess::Running; }

private:
    QProcess m_server;
    QString m_strDisplay;
};

constexpr double kAimRatio = 2.5;

// Milliseconds from the start of the program to its first-paint line, or a
// negative number when it never came (then p_strWhy says what the program
// wrote last, or how it ended).
double TimeToFirstPaint(const QString& p_strProgram, const QProcessEnvironment& p_env, const char* p_szLine,
                        std::string& p_strWhy)
{
    QProcess process;
    process.setProcessEnvironment(p_env);
    QElapsedTimer timer;
    timer.start();
    process.start(p_strProgram, {});
    QByteArray err;
    double dMs = -1;
    while (timer.elapsed() < 60000) {
        process.waitForReadyRead(5);
        err += process.readAllStandardError();
        if (err.contains(p_szLine)) {
            dMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    if (dMs < 0) {
        const QList<QByteArray> aLines = err.trimmed().split('\n');
        p_strWhy = p_strProgram.toStdString() + ": " +
                   (process.state() == QProcess::NotRunning
                        ? "ended with " + std::to_string(process.exitCode())
                        : std::string("no first paint within a minute")) +
                   (aLines.isEmpty() ? "" : "; last said: " + aLines.last().toStdString());
    }
    if (process.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(20000))
            process.kill();
    }
    return dMs;
}

void BM_StartToFirstPaint(benchmark::State& p_state)
{
    CXServer server;
    QTemporaryDir home;
    if (server.Display().isEmpty() || !home.isValid()) {
        p_state.SkipWithError("no X server");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", server.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path() + "/home");
    env.insert("XDG_CONFIG_HOME", home.path() + "/home/.config");
    env.insert("XDG_DATA_HOME", home.path() + "/home/.local/share");
    env.insert("XDG_STATE_HOME", home.path() + "/home/.local/state");
    env.insert("OROGRAF_RESOURCES", OROGRAF_RESOURCES_DIR);
    env.insert("OROGRAF_FIRST_PAINT", "1");
    // libxkbcommon's key names trip the strict string checks of sanitized builds.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:strict_string_checks=0");
    const std::string strData = (home.path() + "/home/.local/share/Tarnwick").toStdString();
    QProcess::execute("mkdir", {"-p", QString::fromStdString(strData)});
    std::ofstream(strData + "/DefaultMapPath.txt") << OROGRAF_DEMO_MAPS;

    double dProgram = 0, dEmpty = 0;
    int nRuns = 0;
    for (auto _ : p_state) {
        std::string strWhy;
        const double dOne = TimeToFirstPaint(OROGRAF_PROGRAM, env, "orograf: first paint after", strWhy);
        const double dReference = dOne < 0 ? -1 : TimeToFirstPaint(OROGRAF_EMPTY_WINDOW, env, "first paint", strWhy);
        if (dOne < 0 || dReference < 0) {
            strWhy += " (run " + std::to_string(nRuns + 1) + "; the X server " + server.Display().toStdString() +
                      (server.Running() ? " runs)" : " has ended)");
            p_state.SkipWithError(strWhy.c_str());
            return;
        }
        p_state.SetIterationTime(dOne / 1000);
        dProgram += dOne;
        dEmpty += dReference;
        ++nRuns;
    }
    p_state.counters["orograf_ms"] = dProgram / nRuns;
    p_state.counters["empty_window_ms"] = dEmpty / nRuns;
    p_state.counters["ratio"] = dProgram / dEmpty;
    p_state.counters["aim_ratio"] = kAimRatio;
}

}  // namespace

BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
