// From starting the program to its first complete paint of the demo view
// (the first-paint line on stderr), against a QApplication that shows an
// empty window of the same size, both on one private X server (Xvfb) that
// this program starts. Each iteration starts and ends both programs once;
// the counters give both times and their ratio (aimed under 5) and the
// program's time in seconds against the 1-second goal. Nothing is asserted.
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
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (m_server.waitForStarted(5000) && m_server.waitForReadyRead(10000))
            m_strDisplay = ":" + QString::fromLatin1(m_server.readLine()).trimmed();
    }
    ~CXServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    const QString& Display() const { return m_strDisplay; }

private:
    QProcess m_server;
    QString m_strDisplay;
};

// Milliseconds from the start of the program to its first-paint line, or a
// negative number when it never came.
double TimeToFirstPaint(const QString& p_strProgram, const QProcessEnvironment& p_env, const char* p_szLine)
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
        const double dOne = TimeToFirstPaint(OROGRAF_PROGRAM, env, "orograf: first paint after");
        const double dReference = TimeToFirstPaint(OROGRAF_EMPTY_WINDOW, env, "first paint");
        if (dOne < 0 || dReference < 0) {
            p_state.SkipWithError("a program did not paint");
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
    p_state.counters["of_1s_goal"] = dProgram / nRuns / 1000;
}

}  // namespace

BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
