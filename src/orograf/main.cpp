// orograf: the application. One window with the map view; quits from the
// Quit item, when the session ends, on SIGTERM, SIGINT and SIGHUP (the
// terminal it was started from closed; through a pipe the signal handler
// writes to), and when the window is closed. Each saves where the map is.
//
// OROGRAF_FIRST_PAINT=1 prints one line on stderr after the first paint:
//   orograf: first paint after N ms (map|no map)
// OROGRAF_NO_SPLASH=1 shows neither the splash nor the help page at launch
// (scripted runs that look at the window). Either set to 0 or to nothing is
// off.

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/UserFeatureClass.h"
#include "dialogs/DialogsWiring.h"
#include "foundation/Options.h"
#include "foundation/SystemUtilities.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/QtWindowSystem.h"
#include "printing/PrintCommands.h"
#include "printing/PrintingWiring.h"
#include "terrain3d/3DViewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_anSignalPipe[2] = {-1, -1};

// How long a second start waits for the running copy to answer.
constexpr int kOtherCopyWaitMs = 5000;

// The signals that end the program the way Quit does.
constexpr int kaEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int)
{
    const int nErrno = errno;
    const char ch = 1;
    const ssize_t n = write(g_anSignalPipe[1], &ch, 1);
    (void)n;
    errno = nErrno;
}

// The pipe the handler writes to and the handler for each ending signal;
// false, with the reason on stderr, when the pipe cannot be made (the
// signals then end the program as they would by default). A handler that
// cannot be set is said on stderr too.
bool InstallSignalPipe()
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_anSignalPipe) != 0) {
        std::fprintf(stderr, "orograf: cannot make the signal pipe (%s): SIGTERM, SIGINT and SIGHUP will not save\n",
                     std::strerror(errno));
        g_anSignalPipe[0] = g_anSignalPipe[1] = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int nSignal : kaEndingSignals) {
        // Started under nohup, closing the terminal is not meant to end it.
        struct sigaction before = {};
        if (nSignal == SIGHUP && sigaction(nSignal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        if (sigaction(nSignal, &action, nullptr) != 0)
            std::fprintf(stderr, "orograf: cannot catch %s (%s)\n", strsignal(nSignal), std::strerror(errno));
    }
    return true;
}


}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    platform::KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    // Ties the windows to the installed launcher (orograf.desktop).
    QGuiApplication::setDesktopFileName("orograf");
    // Closing the main window ends the program, whatever else is open; the
    // window says so itself.
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterAppLayouts();
    RegisterDialogLayouts();
    RegisterPrintingLayouts();
    RegisterPrinting3DPages();
    platform::CQtWindowSystem system;
    platform::SetWindowSystem(&system);

    // What Qt left of the command line, after its own options.
    std::vector<std::string> astrArguments;
    for (int i = 1; i < argc; ++i)
        astrArguments.emplace_back(argv[i]);

    // One copy per settings folder: two would work on one feature store, each
    // with its own view of it. (A copy with settings of its own on the same
    // store finds the store's lock held, and only reads the store.)
    std::string strSettings;
    if (CAsciiString* pstrSettings = SettingsPath()) {
        strSettings = static_cast<const char*>(*pstrSettings);
        delete pstrSettings;
    }
    CSingleInstance single(strSettings);
    switch (single.Claim(kOtherCopyWaitMs)) {
    case CSingleInstance::EClaim::First: break;
    case CSingleInstance::EClaim::Raised: platform::SetWindowSystem(nullptr); return 0;
    case CSingleInstance::EClaim::Unreachable:
        system.Alerts().Run({"Error",
                             "The feature database is in use by another copy of Orograf, which does not answer. "
                             "Only one copy can work on it at a time: close the other copy, then start again.",
                             {"OK"}},
                            nullptr);
        platform::SetWindowSystem(nullptr);
        return 1;
    }

    int nResult = 0;
    {
        MainWindow window(system, astrArguments, UserFeatureClass(), nullptr, [](SFeatureDialogs& p_dialogs) {
            FillFeatureDialogs(p_dialogs);
            FillPrintingDialogs(p_dialogs);
        });
        // The print commands and windows, gone before the view.
        CPrintCommands print(window.View());
        // The 3D view in the map's place, gone before the print windows.
        std::unique_ptr<C3DViewWindow> p3DView = Install3DView(window.View());
        bool bEnded = false;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { bEnded = true; });

        // Without the pipe the program runs on, as it did before it had one.
        std::unique_ptr<QSocketNotifier> pNotifier;
        if (InstallSignalPipe()) {
            pNotifier = std::make_unique<QSocketNotifier>(g_anSignalPipe[0], QSocketNotifier::Read);
            QObject::connect(pNotifier.get(), &QSocketNotifier::activated, [&] {
                char ach[16];
                const ssize_t n = read(g_anSignalPipe[0], ach, sizeof ach);
                (void)n;
                bEnded = true;
                window.Terminate();
            });
        }
#ifndef QT_NO_SESSIONMANAGER
        QObject::connect(&app, &QGuiApplication::commitDataRequest, [&](QSessionManager&) {
            bEnded = true;
            window.Terminate();
        });
#endif
        // Launching finishes after the map's first paint and after the
        // start-up (with any alert it shows): the splash and the help page (a
        // browser starting) would otherwise hold the map back.
        const bool bFirstPaintLine = platform::EnvironmentSwitch("OROGRAF_FIRST_PAINT");
        bool bLaunching = !platform::EnvironmentSwitch("OROGRAF_NO_SPLASH");
        bool bPainted = false, bStarted = false;
        auto finishLaunching = [&] {
            if (!bLaunching || !bPainted || !bStarted)
                return;
            bLaunching = false;
            QTimer::singleShot(0, &app, [&] {
                if (!bEnded)
                    window.App().ApplicationDidFinishLaunching();
            });
        };
        window.View().SetPaintListener([&](bool p_bMap) {
            if (bPainted)
                return;
            bPainted = true;
            if (bFirstPaintLine) {
                std::fprintf(stderr, "orograf: first paint after %lld ms (%s)\n",
                             static_cast<long long>(sinceStart.elapsed()), p_bMap ? "map" : "no map");
                std::fflush(stderr);
            }
            finishLaunching();
        });
        single.SetRaiseHandler([&window] {
            if (window.isMinimized())
                window.showNormal();
            window.raise();
            window.activateWindow();
            // A question the window is waiting for stays in front of it.
            if (QWidget* pModal = QApplication::activeModalWidget()) {
                pModal->raise();
                pModal->activateWindow();
            }
        });
        window.show();
        window.Start();
        bStarted = true;
        finishLaunching();
        // A signal may have ended the program while a start-up alert ran.
        if (!bEnded)
            nResult = app.exec();
    }
    single.SetRaiseHandler(nullptr);
    platform::SetWindowSystem(nullptr);
    return nResult;
}
