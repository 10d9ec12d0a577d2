// The program itself on a private X server: the receivers window and the
// map-images dialog opened from its menus with the mouse as a user
// would, each grabbed and looked at (four columns of model names; the hard
// drive's series listed, the missing DVD's list empty).

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// xdotool's answer, or "" when it failed or took over a minute.
QString XDoTool(const QStringList& p_astrArguments)
{
    QProcess process;
    process.start("xdotool", p_astrArguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// The named window's frame on the screen, once it is there.
QRect WindowFrame(const QString& p_strName)
{
    // Searched again until found: xdotool's own wait gives up with an X error
    // when a window it looks at goes meanwhile (a menu closing).
    QString strId;
    for (int i = 0; i < 600 && strId.isEmpty(); ++i) {
        strId = XDoTool({"search", "--onlyvisible", "--name", p_strName}).split('\n').first();
        if (strId.isEmpty())
            QThread::msleep(100);
    }
    if (strId.isEmpty())
        return {};
    // "WINDOW=…", "X=…", "Y=…", "WIDTH=…", "HEIGHT=…", "SCREEN=…"
    int a[4] = {0, 0, 0, 0};
    for (const QString& str : XDoTool({"getwindowgeometry", "--shell", strId}).split('\n')) {
        const QStringList astr = str.split('=');
        const char* aszKeys[] = {"X", "Y", "WIDTH", "HEIGHT"};
        for (int i = 0; i < 4 && astr.size() == 2; ++i)
            if (astr[0] == aszKeys[i])
                a[i] = astr[1].toInt();
    }
    return QRect(a[0], a[1], a[2], a[3]);
}

// Waits until no window of the name is on the screen (half a minute at most).
bool WindowGone(const QString& p_strName)
{
    return testsupport::WaitUntil([&] { return !apptest::WindowOnScreen(p_strName); });
}

// Pixels dark enough to be text.
int DarkPixels(const QImage& p_image, const QRect& p_rect)
{
    int n = 0;
    for (int y = p_rect.top(); y <= p_rect.bottom(); ++y)
        for (int x = p_rect.left(); x <= p_rect.right(); ++x)
            n += qGray(p_image.pixel(x, y)) < 100;
    return n;
}

// Opens a menu with a click on its title in the bar; true once it is shown.
bool OpenMenu(QPoint p_title)
{
    const QStringList astrMenus = apptest::ShownMenus();
    XDoTool({"mousemove", QString::number(p_title.x()), QString::number(p_title.y()), "click", "1"});
    return apptest::WaitForNewMenu(astrMenus);
}

// Chooses a menu item with the mouse: the menu's title in the bar, then the
// item (places as the program lays them out on this server's fonts).
bool Choose(QPoint p_title, QPoint p_item)
{
    if (!OpenMenu(p_title))
        return false;
    XDoTool({"mousemove", QString::number(p_item.x()), QString::number(p_item.y()), "click", "1"});
    return true;
}

}  // namespace

TEST(ReceiversAndMapImagesProgram, BothWindowsFromTheMenus)
{
    apptest::CAppHome home;
    // The shipped supported-receiver file among the home's resources.
    testsupport::WriteWholeFile(home.ResourceFolder() + "/GPSProtocols.xml",
                                testsupport::ReadWholeFile(std::string(OROGRAF_SOURCE_DIR) + "/resources/data/GPSProtocols.xml"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [strName, strValue] : home.Environment())
        env.insert(QString::fromStdString(strName), QString::fromStdString(strValue));
    env.insert("OROGRAF_NO_SPLASH", "1");
    env.insert("OROGRAF_FIRST_PAINT", "1");
    program.setProcessEnvironment(env);
    program.start(OROGRAF_PROGRAM, {});
    // The menus are there once the map has been painted.
    std::string strErrors;
    for (int i = 0; i < 600 && strErrors.find("orograf: first paint") == std::string::npos; ++i) {
        program.waitForReadyRead(100);
        strErrors += program.readAllStandardError().toStdString();
    }
    ASSERT_NE(strErrors.find("orograf: first paint"), std::string::npos) << strErrors;

    // Help: "Orograf Help", a separator, "Supported GPS Units...".
    ASSERT_TRUE(Choose({236, 8}, {310, 53}));
    const QRect supported = WindowFrame("^Supported GPS Units$");
    ASSERT_FALSE(supported.isEmpty());
    // The shipped models, real receivers only, fill two rows: a name heads
    // each of the four columns, and nothing lies below the second row (the
    // receiver simulator's models made a third).
    const int nQuarter = supported.width() / 4;
    const auto column = [&](int p_c) { return supported.left() + p_c * nQuarter + 10; };
    const QImage models = apptest::GrabUntil("orograf-supported-gps", [&](const QImage& p) {
        for (int c = 0; c < 4; ++c)
            if (DarkPixels(p, QRect(column(c), supported.top() + 52, nQuarter - 20, 25)) <= 30)
                return false;
        return true;
    });
    for (int c = 0; c < 4; ++c) {
        EXPECT_GT(DarkPixels(models, QRect(column(c), supported.top() + 52, nQuarter - 20, 25)), 30) << "column " << c;
        EXPECT_EQ(DarkPixels(models, QRect(column(c), supported.top() + 108, nQuarter - 20, 150)), 0) << "column " << c;
    }
    XDoTool({"mousemove", QString::number(supported.right() - 50), QString::number(supported.bottom() - 22), "click",
             "1"});
    ASSERT_TRUE(WindowGone("^Supported GPS Units$"));

    // File: the third item from the bottom, above Options and Quit.
    ASSERT_TRUE(OpenMenu({20, 8}));
    XDoTool({"key", "Up", "Up", "Up", "Return"});
    const QRect manage = WindowFrame("^Manage Map Images$");
    ASSERT_FALSE(manage.isEmpty());
    // The hard drive's series on the right, nothing from a DVD not there.
    const int nTop = manage.top() + 75;
    const QRect rectHardDrive(manage.left() + manage.width() * 2 / 3 + 10, nTop, manage.width() / 4, 60);
    const QImage lists = apptest::GrabUntil("orograf-manage-map-images",
                                            [&](const QImage& p) { return DarkPixels(p, rectHardDrive) > 300; });
    EXPECT_GT(DarkPixels(lists, rectHardDrive), 300);
    EXPECT_EQ(DarkPixels(lists, QRect(manage.left() + 20, nTop, manage.width() / 4, 60)), 0);
    XDoTool({"mousemove", QString::number(manage.right() - 50), QString::number(manage.bottom() - 22), "click", "1"});
    ASSERT_TRUE(WindowGone("^Manage Map Images$"));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}
