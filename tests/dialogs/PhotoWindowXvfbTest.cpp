// The photo window on an X server (Xvfb, no window manager), resized from
// outside the program as a window manager does when the user drags its
// edge: the X server's own account of the window's size keeps the photo's
// shape, and the photo fills the window (checked in a grab of the screen).
#include "QtDialogSupport.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/PictureDialog.h"
#include "foundation/StateManager.h"
#include "platform/ui/QtWindowSystem.h"

#include "PictureFiles.h"
#include "TestSupport.h"

#include <QImage>
#include <QScreen>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct CClosings : IDialogClosingListener {
    void NotifyClosing(DialogController*) override {}
};

// The window's place and size as the X server has them.
QRect XGeometry(WId p_id)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"getwindowgeometry", "--shell", QString::number(p_id)});
    xdotool.waitForFinished(10000);
    QRect rect;
    for (const QString& strLine : QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n')) {
        if (strLine.startsWith("X="))
            rect.moveLeft(strLine.mid(2).toInt());
        else if (strLine.startsWith("Y="))
            rect.moveTop(strLine.mid(2).toInt());
        else if (strLine.startsWith("WIDTH="))
            rect.setWidth(strLine.mid(6).toInt());
        else if (strLine.startsWith("HEIGHT="))
            rect.setHeight(strLine.mid(7).toInt());
    }
    return rect;
}

QSize XSize(WId p_id)
{
    return XGeometry(p_id).size();
}

// The content's shape is the photo's (600 x 400) within a pixel.
bool PhotosShape(QSize p_size)
{
    return p_size.isValid() && std::abs(p_size.width() * 400 - p_size.height() * 600) <= 600;
}

// The photo window of a file, shown as the view shows it, over no parent,
// with Qt's own window system, and nothing remembered.
class PhotoWindowXvfb : public testing::Test {
protected:
    PhotoWindowXvfb()
    {
        apptest::RegisterLayouts();
        RegisterDialogLayouts();
        m_pPrevious = platform::SetWindowSystem(&m_system);
        for (const char* sz : {PictureDialog::kszPortrait, PictureDialog::kszLandscape})
            std::remove((std::string(static_cast<const char*>(m_states.StatePath())) + "/" + sz + ".bs").c_str());
    }
    ~PhotoWindowXvfb() override
    {
        m_dialog.Show(false);
        platform::SetWindowSystem(m_pPrevious);
    }

    // The window, null when it could not be made.
    QWidget* Show(const std::string& p_strPath)
    {
        m_dialog.SetStateManager(&m_states);
        m_dialog.SetPicturePath(p_strPath);
        m_dialog.SetListener(&m_closings);
        m_dialog.SetDontAutoRelease(true);
        if (!m_dialog.Create(PictureDialog::kLayout, nullptr))
            return nullptr;
        m_dialog.Show(true);
        return platform::WidgetOf(m_dialog.Window());
    }

    platform::CQtWindowSystem m_system;
    platform::IWindowSystem* m_pPrevious = nullptr;
    testsupport::CTempFolder m_tmp;
    CStateManager m_states;
    CClosings m_closings;
    PictureDialog m_dialog;
};

}  // namespace

TEST_F(PhotoWindowXvfb, ResizedFromOutsideItKeepsThePhotosShape)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    const std::string strPath = m_tmp.File("tarn.jpg");
    ASSERT_TRUE(testsupport::RedSquareOnWhite(600, 400).save(QString::fromStdString(strPath), "JPG", 95));
    QWidget* pWindow = Show(strPath);
    ASSERT_NE(pWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow));
    const WId id = pWindow->winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PhotosShape(XSize(id)); }, 10000)) << "opens in the photo's shape";
    const QSize start = XSize(id);
    // It opened at the screen's bottom-left; up, so that growing keeps it on the screen.
    ASSERT_EQ(QProcess::execute("xdotool", {"windowmove", QString::number(id), "20", "20"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pWindow->pos() == QPoint(20, 20); }, 10000));
    const auto Resize = [id](QSize p_size) {
        return QProcess::execute("xdotool", {"windowsize", QString::number(id), QString::number(p_size.width()),
                                             QString::number(p_size.height())}) == 0;
    };

    const struct {
        const char* szWhat;
        QSize grow;
    } aCases[] = {{"wider", {200, 0}}, {"higher", {0, 200}}, {"both", {200, 200}}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        ASSERT_TRUE(Resize(start));
        ASSERT_TRUE(QTest::qWaitFor([&] { return XSize(id) == start && pWindow->size() == start; }, 10000));
        ASSERT_TRUE(Resize(start + c.grow));
        const auto Settled = [&] {
            const QSize size = XSize(id);
            return PhotosShape(size) && size.width() >= start.width() + c.grow.width() &&
                   size.height() >= start.height() + c.grow.height() && pWindow->size() == size;
        };
        EXPECT_TRUE(QTest::qWaitFor(Settled, 10000))
            << "X has " << XSize(id).width() << " x " << XSize(id).height() << ", Qt " << pWindow->width() << " x "
            << pWindow->height();
    }

    // The photo reaches every edge of the window: no bands beside it. The
    // screen is grabbed until the last resize's paint has reached it.
    const char* szKeep = getenv("OROGRAF_GRAB_DIR");
    const std::string strGrab = (szKeep && *szKeep ? std::string(szKeep) : m_tmp.Path()) + "/photo-window-xvfb.png";
    const QPoint aCorners[] = {{1, 1}, {-2, 1}, {1, -2}, {-2, -2}};
    QImage shown;
    const auto Painted = [&] {
        if (QProcess::execute(OROGRAF_SCREENGRAB, {QString::fromStdString(strGrab)}) != 0)
            return false;
        shown = QImage(QString::fromStdString(strGrab)).convertToFormat(QImage::Format_RGB32).copy(pWindow->geometry());
        if (shown.size() != pWindow->size())
            return false;
        for (const QPoint& at : aCorners)
            if (qGray(shown.pixel((at.x() + shown.width()) % shown.width(), (at.y() + shown.height()) % shown.height())) <= 240)
                return false;
        const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
        return qRed(centre) > 180 && qGreen(centre) < 60;
    };
    EXPECT_TRUE(QTest::qWaitFor(Painted, 10000)) << "the photo does not fill the window: see " << strGrab;
}

TEST_F(PhotoWindowXvfb, AFileThatCannotBeShownOpensAtTheBottomLeftNotOverTheMenus)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    QWidget* pWindow = Show(m_tmp.File("Whare Tūroa.jpg"));
    ASSERT_NE(pWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow));
    EXPECT_EQ(m_dialog.Message().rfind("The file \"Whare Tūroa.jpg\" cannot be shown: there is no file \"", 0), 0u)
        << m_dialog.Message();
    const QRect screen = pWindow->screen()->geometry();
    const QRect expected(screen.left(), screen.bottom() + 1 - PictureDialog::kEmptyHeight, PictureDialog::kEmptyWidth,
                         PictureDialog::kEmptyHeight);
    const WId id = pWindow->winId();
    EXPECT_TRUE(QTest::qWaitFor([&] { return XGeometry(id) == expected; }, 10000))
        << "X has it at " << XGeometry(id).x() << ", " << XGeometry(id).y();
    // On the screen: the message's text in the window, there.
    const char* szKeep = getenv("OROGRAF_GRAB_DIR");
    const std::string strGrab = (szKeep && *szKeep ? std::string(szKeep) : m_tmp.Path()) + "/photo-missing-xvfb.png";
    const auto Drawn = [&] {
        if (QProcess::execute(OROGRAF_SCREENGRAB, {QString::fromStdString(strGrab)}) != 0)
            return false;
        const QImage shown = QImage(QString::fromStdString(strGrab)).convertToFormat(QImage::Format_RGB32).copy(expected);
        int nDark = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                nDark += qGray(shown.pixel(x, y)) < 100;
        return nDark > 50;
    };
    EXPECT_TRUE(QTest::qWaitFor(Drawn, 10000)) << "no message at the bottom-left: see " << strGrab;
}
