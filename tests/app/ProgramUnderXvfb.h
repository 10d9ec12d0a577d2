#pragma once
// The orograf program started on the X server of run-xvfb in a test's home,
// and what a user sees of it: grabs of the screen and windows found by name.
// The including test defines OROGRAF_PROGRAM and OROGRAF_SCREENGRAB.

#include "AppTestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

// The window sits at the screen's top-left; the map lies between the
// toolbar and the status bar.
inline const QRect kMapArea(0, 60, 1000, 600);
// The map's centre on screen.
constexpr int kMapCentreX = 500;
constexpr int kMapCentreY = 387;

// Runs xdotool (pointer, keys, windows) with the arguments; true when it succeeded.
inline bool Xdotool(const QStringList& p_astrArguments)
{
    return QProcess::execute("xdotool", p_astrArguments) == 0;
}

// The pointer onto a spot, moved there from a little off it: the windows
// follow motion, one jump is not seen.
inline bool MovePointerTo(int p_nX, int p_nY)
{
    return Xdotool({"mousemove", "--sync", QString::number(p_nX + 20), QString::number(p_nY + 20)}) &&
           Xdotool({"mousemove", "--sync", QString::number(p_nX), QString::number(p_nY)});
}

inline QImage Grab(const std::string& p_strName)
{
    const char* szKeep = getenv("OROGRAF_GRAB_DIR");
    const std::string strPath =
        (szKeep && *szKeep ? std::string(szKeep) : std::string(getenv("TMPDIR"))) + "/" + p_strName + ".png";
    EXPECT_EQ(QProcess::execute(OROGRAF_SCREENGRAB, {QString::fromStdString(strPath)}), 0);
    return QImage(QString::fromStdString(strPath)).convertToFormat(QImage::Format_RGB32);
}

// Whether the map area of a screen grab shows a map: many colours (a blank
// or half-composed window has few).
inline bool MapShown(const QImage& p_screen)
{
    const QImage map = p_screen.copy(kMapArea);
    std::set<QRgb> setAll;
    for (int y = 0; y < map.height() && setAll.size() <= 1000; y += 2)
        for (int x = 0; x < map.width(); x += 2)
            setAll.insert(map.pixel(x, y));
    return setAll.size() > 1000;
}

// The screen once it shows what the test waits for (half a minute at most;
// then the last grab, for the test's checks to tell what is missing): what
// the program draws reaches the server a moment after the events that asked
// for it, and a loaded machine may take seconds.
inline QImage GrabUntil(const std::string& p_strName, const std::function<bool(const QImage&)>& p_fnShown)
{
    QElapsedTimer timer;
    timer.start();
    QImage screen = Grab(p_strName);
    while (!p_fnShown(screen) && timer.elapsed() < 30000) {
        QThread::msleep(200);
        screen = Grab(p_strName);
    }
    return screen;
}

// The screen once the map area shows a map: the program reports its first
// paint a moment before the window, composed through OpenGL since it holds
// the 3D view, reaches the X server.
inline QImage GrabShownMap(const std::string& p_strName)
{
    return GrabUntil(p_strName, MapShown);
}

// Whether the map area differs from the one of the earlier screen outside
// the window given (a dialog over the map, which changes as the user types):
// the map itself moved or was drawn anew.
inline bool MapChangedOutside(const QImage& p_before, const QImage& p_screen, const QRect& p_rectWindow)
{
    QImage before = p_before.copy(kMapArea);
    QImage now = p_screen.copy(kMapArea);
    const QRect rectHidden = p_rectWindow.translated(-kMapArea.topLeft());
    for (QImage* pImage : {&before, &now})
        for (int y = 0; y < pImage->height(); ++y)
            for (int x = 0; x < pImage->width(); ++x)
                if (rectHidden.contains(x, y))
                    pImage->setPixel(x, y, 0);
    return before != now;
}

class CProgram {
public:
    // p_aEnvironment: variables set after the home's and the switches' own.
    // p_astrThrough: a command the program is started through, which ends
    // by executing it (setpriv and its arguments, up to "--"): the program
    // then runs in its home's folder.
    explicit CProgram(const CAppHome& p_home, QStringList p_astrArguments = {},
                      const std::vector<std::pair<std::string, std::string>>& p_aEnvironment = {},
                      const QStringList& p_astrThrough = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [strName, strValue] : p_home.Environment())
            env.insert(QString::fromStdString(strName), QString::fromStdString(strValue));
        env.insert("OROGRAF_FIRST_PAINT", "1");
        // The splash would cover the map the tests look at.
        env.insert("OROGRAF_NO_SPLASH", "1");
        for (const auto& [strName, strValue] : p_aEnvironment)
            env.insert(QString::fromStdString(strName), QString::fromStdString(strValue));
        m_process.setProcessEnvironment(env);
        if (p_astrThrough.isEmpty()) {
            m_process.start(OROGRAF_PROGRAM, p_astrArguments);
        } else {
            m_process.setWorkingDirectory(QString::fromStdString(p_home.Root()));
            m_process.start(p_astrThrough.first(),
                            p_astrThrough.mid(1) + QStringList{OROGRAF_PROGRAM} + p_astrArguments);
        }
    }
    ~CProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits for the first-paint line, then for the map on the screen; false
    // when the line did not come before the timeout.
    bool WaitForFirstPaint(int p_nMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < p_nMs) {
            m_process.waitForReadyRead(100);
            m_strErr += m_process.readAllStandardError().toStdString();
            if (m_strErr.find("orograf: first paint after") != std::string::npos) {
                GrabShownMap("orograf-first-paint");
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
    // Sends the signal and waits for the end; the exit code, or -1.
    int Signal(int p_nSignal)
    {
        ::kill(static_cast<pid_t>(m_process.processId()), p_nSignal);
        if (!m_process.waitForFinished(30000))
            return -1;
        m_strErr += m_process.readAllStandardError().toStdString();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool Running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 ProcessId() const { return m_process.processId(); }
    // Waits for the program to end by itself; the exit code, or -1 when it
    // runs on after p_nMs or crashed.
    int WaitForEnd(int p_nMs)
    {
        if (!m_process.waitForFinished(p_nMs))
            return -1;
        m_strErr += m_process.readAllStandardError().toStdString();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // What the program wrote to stderr so far (also after it died).
    const std::string& Errors()
    {
        // Without an event loop QProcess reads its pipes only while waiting:
        // a sanitizer's last words would otherwise stay in the pipe.
        if (m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(50);
        m_strErr += m_process.readAllStandardError().toStdString();
        return m_strErr;
    }

private:
    QProcess m_process;
    std::string m_strErr;
};

// The id of the first window whose name matches, once one is on the screen
// (a minute at most): keys sent to a window not yet shown go elsewhere.
// xdotool's own wait gives up with an X error when a window it looks at goes
// meanwhile (a menu closing), so the search is repeated. With p_nPid, only
// the windows of that process (two copies of the program name theirs alike).
inline QString WaitForWindow(const QString& p_strName, qint64 p_nPid = 0)
{
    QElapsedTimer timer;
    timer.start();
    QStringList astrSearch{"search", "--onlyvisible"};
    if (p_nPid > 0)
        astrSearch << "--all" << "--pid" << QString::number(p_nPid);
    astrSearch << "--name" << p_strName;
    while (timer.elapsed() < 60000) {
        QProcess xdotool;
        xdotool.start("xdotool", astrSearch);
        xdotool.waitForFinished(10000);
        const QString strWindow =
            QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n').first().trimmed();
        if (!strWindow.isEmpty())
            return strWindow;
        QThread::msleep(100);
    }
    return {};
}

// The program's main window, focused as a user's click would: keys then go
// to it.
inline bool FocusMainWindow()
{
    const QString strMain = WaitForWindow("^Orograf");
    return !strMain.isEmpty() && Xdotool({"windowfocus", "--sync", strMain});
}

// Whether a window whose name matches is on the screen now.
inline bool WindowOnScreen(const QString& p_strName)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--name", p_strName});
    xdotool.waitForFinished(10000);
    return !xdotool.readAllStandardOutput().trimmed().isEmpty();
}

// A window's frame on the screen, from xdotool.
inline QRect WindowGeometry(const QString& p_strWindow)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"getwindowgeometry", "--shell", p_strWindow});
    xdotool.waitForFinished(10000);
    QRect rect;
    for (const QString& strLine : QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n')) {
        const QStringList astr = strLine.trimmed().split('=');
        if (astr.size() != 2)
            continue;
        const int n = astr[1].toInt();
        if (astr[0] == "X")
            rect.moveLeft(n);
        else if (astr[0] == "Y")
            rect.moveTop(n);
        else if (astr[0] == "WIDTH")
            rect.setWidth(n);
        else if (astr[0] == "HEIGHT")
            rect.setHeight(n);
    }
    return rect;
}

// The program's windows on the screen: id and name of each.
inline std::vector<std::pair<QString, QString>> ProgramWindows()
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--class", "orograf"});
    xdotool.waitForFinished(10000);
    std::vector<std::pair<QString, QString>> aWindows;
    for (const QString& strLine : QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n')) {
        const QString strWindow = strLine.trimmed();
        if (strWindow.isEmpty())
            continue;
        QProcess name;
        name.start("xdotool", {"getwindowname", strWindow});
        name.waitForFinished(10000);
        aWindows.emplace_back(strWindow, QString::fromUtf8(name.readAllStandardOutput()).trimmed());
    }
    return aWindows;
}

// The program's windows on the screen, a line each: name and frame. For the
// message of a failed check on a grab: a window gone, moved or never shown
// tells itself apart from one that did not draw.
inline std::string ShownWindows()
{
    std::string str;
    for (const auto& [strWindow, strName] : ProgramWindows()) {
        const QRect rect = WindowGeometry(strWindow);
        str += QString("\"%1\" at %2,%3 %4x%5\n")
                   .arg(strName)
                   .arg(rect.x())
                   .arg(rect.y())
                   .arg(rect.width())
                   .arg(rect.height())
                   .toStdString();
    }
    return str.empty() ? "no window of the program on the screen\n" : str;
}

// The ids of the program's menus on screen: its popups are visible windows
// named as the program.
inline QStringList ShownMenus()
{
    QStringList astrMenus;
    for (const auto& [strWindow, strName] : ProgramWindows())
        if (strName == "orograf")
            astrMenus << strWindow;
    return astrMenus;
}

// Waits (half a minute at most, as for a grab) until a menu not among the
// given ones is shown: a program still drawing what the last command opened
// takes the click only once it is done, seconds later on a loaded machine.
inline bool WaitForNewMenu(const QStringList& p_astrBefore)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        for (const QString& strMenu : ShownMenus())
            if (!p_astrBefore.contains(strMenu))
                return true;
        QThread::msleep(100);
    }
    return false;
}

// Opens the menu bar's menu so many titles right of File, as a user does with
// a click on File and the arrow keys, in the focused main window; true once
// that menu is on the screen, so that the keys that follow reach it.
inline bool OpenMenuBarMenu(int p_nRight)
{
    QStringList astrShown = ShownMenus();
    if (!Xdotool({"mousemove", "--sync", "18", "12", "click", "1"}) || !WaitForNewMenu(astrShown))
        return false;
    for (int i = 0; i < p_nRight; ++i) {
        astrShown = ShownMenus();
        if (!Xdotool({"key", "Right"}) || !WaitForNewMenu(astrShown))
            return false;
    }
    return true;
}

// A drag with the left button from one screen point to another, in steps of
// about 10 pixels as a hand makes them, each step seen by the window before
// the next.
inline bool DragPointer(QPoint p_from, QPoint p_to)
{
    if (!MovePointerTo(p_from.x(), p_from.y()) || !Xdotool({"mousedown", "1"}))
        return false;
    const QPoint delta = p_to - p_from;
    const int nSteps = std::max(1, std::max(std::abs(delta.x()), std::abs(delta.y())) / 10);
    for (int i = 1; i <= nSteps; ++i) {
        const QPoint pt = p_from + delta * i / nSteps;
        if (!Xdotool({"mousemove", "--sync", QString::number(pt.x()), QString::number(pt.y())}))
            return false;
    }
    return Xdotool({"mouseup", "1"});
}

// The screen once the rectangle shows the same pixels in two grabs in a row
// (twenty seconds at most): tiles, labels and the repaint after a drag come
// a moment after the events that asked for them.
inline QImage GrabSettled(const std::string& p_strName, const QRect& p_rect)
{
    QImage last = Grab(p_strName);
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(200);
        QImage screen = Grab(p_strName);
        if (screen.copy(p_rect) == last.copy(p_rect))
            return screen;
        last = screen;
    }
    return last;
}

inline bool IsWhite(QRgb p_rgb)
{
    return (p_rgb & 0xFFFFFF) == 0xFFFFFF;
}

// The smallest rectangle holding every pixel of the part of the picture that
// is not white (picture coordinates); empty when all of it is white.
inline QRect NonWhiteBounds(const QImage& p_image, const QRect& p_rect)
{
    QRect bounds;
    const QRect r = p_rect.intersected(p_image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!IsWhite(p_image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The map's context menu, opened with a right click on the map's centre (the
// pointer moved there first) and grabbed under the name; the menu keeps the
// keyboard.
inline bool OpenContextMenuAtMapCentre(const std::string& p_strGrab)
{
    if (!MovePointerTo(kMapCentreX, kMapCentreY))
        return false;
    QThread::msleep(300);
    const QStringList astrMenus = ShownMenus();
    if (!Xdotool({"click", "3"}) || !WaitForNewMenu(astrMenus))
        return false;
    QThread::msleep(200);
    return !Grab(p_strGrab).isNull();
}

}  // namespace apptest
