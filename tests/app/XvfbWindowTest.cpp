// Real windows on an X server (Xvfb, no window manager): a view host painting
// a marker at its bottom-left in y-up coordinates, a modeless dialog placed
// from the frame store, and a validation message under its failing field,
// checked in a grab of the root window.
#include "QtDialogSupport.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Paints white over any view size and a 12 × 12 red square at the origin; in y-up coordinates the
// red lands at the view's bottom-left, where the grab later finds it by colour.
class CMarkerView : public platform::IViewDelegate {
public:
    void Draw(platform::CGraphicsContext& p_context, const platform::CRect2D&) override
    {
        p_context.SetFillColor({1, 1, 1, 1});
        p_context.FillRect(platform::CRect2D(0, 0, 10000, 10000));
        p_context.SetFillColor({1, 0, 0, 1});
        p_context.FillRect(platform::CRect2D(0, 0, 12, 12));
    }
};

// The bounding box of the pixels of exactly that colour.
QRect Box(const QImage& p_image, QRgb p_rgb)
{
    // The extremes start empty; if no pixel matches, nRight stays −1 and the result is a null
    // QRect. Corners are inclusive and alpha is ignored.
    int nLeft = INT_MAX, nTop = INT_MAX, nRight = -1, nBottom = -1;
    for (int y = 0; y < p_image.height(); ++y)
        for (int x = 0; x < p_image.width(); ++x)
            if ((p_image.pixel(x, y) & 0xFFFFFF) == (p_rgb & 0xFFFFFF)) {
                nLeft = std::min(nLeft, x);
                nTop = std::min(nTop, y);
                nRight = std::max(nRight, x);
                nBottom = std::max(nBottom, y);
            }
    return nRight < 0 ? QRect() : QRect(QPoint(nLeft, nTop), QPoint(nRight, nBottom));
}

// Each edge may be off by up to 2 pixels.
void ExpectNear(const QRect& p_actual, const QRect& p_expected, const char* p_szWhat)
{
    EXPECT_LE(std::abs(p_actual.left() - p_expected.left()), 2) << p_szWhat;
    EXPECT_LE(std::abs(p_actual.top() - p_expected.top()), 2) << p_szWhat;
    EXPECT_LE(std::abs(p_actual.right() - p_expected.right()), 2) << p_szWhat;
    EXPECT_LE(std::abs(p_actual.bottom() - p_expected.bottom()), 2) << p_szWhat;
}

// Autofill makes the palette's window colour cover the widget, so each window is found in the grab
// by its own colour.
void Paint(QWidget* p_pWidget, QColor p_color)
{
    QPalette palette = p_pWidget->palette();
    palette.setColor(QPalette::Window, p_color);
    p_pWidget->setPalette(palette);
    p_pWidget->setAutoFillBackground(true);
}

}  // namespace

TEST(XvfbWindows, ViewMarkerDialogFromFrameStoreAndMessageUnderTheField)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    apptest::RegisterLayouts();
    platform::CQtWindowSystem system;
    // The previous window system is put back at the end of the test.
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    testsupport::CTempFolder tmp;
    const char* szKeep = getenv("OROGRAF_GRAB_DIR");
    // Grabs go to OROGRAF_GRAB_DIR when it is set and not empty, else to the temporary folder.
    const std::string strGrab = (szKeep && *szKeep ? std::string(szKeep) : tmp.Path()) + "/xvfb-windows.png";

    QWidget main;
    main.setGeometry(100, 100, 200, 150);
    platform::CQtViewHost host(&main);
    CMarkerView view;
    host.SetDelegate(&view);
    host.setGeometry(0, 0, 200, 150);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    platform::CQtWindow mainWindow(&main);

    const platform::SFrame saved{500, 120, 400, 300};
    // The frame is stored under "Dialog" before the dialog is made, so its creation must take this
    // frame.
    ASSERT_TRUE(system.Frames().Set("Dialog", saved));
    auto* pDialog = new apptest::CFieldDialog;
    ASSERT_TRUE(pDialog->Create("FieldDialog", &mainWindow));
    pDialog->Show(true);
    auto* pWindow = dynamic_cast<QDialog*>(pDialog->Window());
    ASSERT_TRUE(pWindow);
    Paint(pWindow, QColor(0, 255, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow));
    EXPECT_EQ(pDialog->Window()->Frame(), saved) << "restored from the frame store";
    QLineEdit* pField = pWindow->findChild<QLineEdit*>("m_tfValue");
    ASSERT_TRUE(pField);
    pField->setText("300");
    // The field's bottom-left in screen coordinates, where the message's top-left is expected.
    const QPoint fieldBottomLeft = pField->mapToGlobal(QPoint(0, pField->height()));

    QRect messageFrame;
    int nGrab = -1;
    // The handler runs while the message is modal, during the OK click below; it grabs the screen
    // and ends by clicking the message's own OK. If it never runs, nGrab stays −1.
    apptest::WhenModal<QDialog>([&](QDialog* pMessage) {
        Paint(pMessage, QColor(0, 0, 255));
        if (!QTest::qWaitForWindowExposed(pMessage))
            ADD_FAILURE() << "the message never showed";
        // Grabbed again until the server shows the message whole (half a
        // minute at most): the paint reaches it a moment after the exposure.
        QElapsedTimer timer;
        timer.start();
        do {
            QTest::qWait(50);
            messageFrame = pMessage->geometry();
            nGrab = QProcess::execute(OROGRAF_SCREENGRAB, {QString::fromStdString(strGrab)});
            const QRect blue = Box(QImage(QString::fromStdString(strGrab)), qRgb(0, 0, 255));
            // The loop ends once a grab succeeds and both corners of the blue area lie within 4 of
            // the message's geometry; messageFrame and nGrab keep the last try.
            if (nGrab == 0 && (blue.topLeft() - messageFrame.topLeft()).manhattanLength() <= 4 &&
                (blue.bottomRight() - messageFrame.bottomRight()).manhattanLength() <= 4)
                break;
        } while (timer.elapsed() < 30000);
        QTest::mouseClick(pMessage->findChild<QPushButton*>("m_btnOk"), Qt::LeftButton);
    });
    // OK runs the field's check, which fails on "300" and shows the message.
    QTest::mouseClick(pWindow->findChild<QPushButton*>("m_btnOk"), Qt::LeftButton);
    EXPECT_TRUE(pWindow->isVisible()) << "the failing check keeps the dialog open";
    ASSERT_EQ(nGrab, 0) << "screengrab failed";

    const QImage image(QString::fromStdString(strGrab));
    ASSERT_FALSE(image.isNull());
    // The main widget sits at 100, 100 with height 150, so the 12 × 12 marker spans x 100 to 111
    // and y 238 to 249 in root coordinates.
    ExpectNear(Box(image, qRgb(255, 0, 0)), QRect(100, 100 + 150 - 12, 12, 12), "the marker at the view's bottom-left");
    ExpectNear(Box(image, qRgb(0, 255, 0)), QRect(saved.x, saved.y, saved.width, saved.height), "the dialog");
    const QRect blue = Box(image, qRgb(0, 0, 255));
    ExpectNear(blue, messageFrame, "the message");
    // Manhattan distance at most 2 between the message's top-left and the field's bottom-left.
    EXPECT_LE((blue.topLeft() - fieldBottomLeft).manhattanLength(), 2) << "the message's top-left under the field";

    pDialog->Show(false);  // closes; the controller deletes itself
    QTest::qWait(20);
    platform::SetWindowSystem(pPrevious);
}
