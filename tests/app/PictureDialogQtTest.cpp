// The photo window with Qt's own widgets (offscreen): the picture fills the
// window at its decoded size, an undecodable file leaves a small empty
// window, and closing the window tells the view once.
#include "QtDialogSupport.h"
#include "app/PictureDialog.h"
#include "platform/ui/QtWindowSystem.h"

#include "TestSupport.h"

#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Records every dialog that reports closing, in order, so a test can see both who was notified and
// how often: a repeated notification shows up as a second entry.
struct CClosings : IDialogClosingListener {
    void NotifyClosing(DialogController* p_pDialog) override { apClosed.push_back(p_pDialog); }
    std::vector<DialogController*> apClosed;
};

class PictureDialogQt : public apptest::CQtDialogTest {
protected:
    // Shown the way the view shows it; the closings go to p_closings.
    std::unique_ptr<PictureDialog> Show(const std::string& p_strPath, IDialogClosingListener& p_closings)
    {
        auto p = std::make_unique<PictureDialog>();
        p->SetPicturePath(p_strPath);
        p->SetListener(&p_closings);
        p->SetDontAutoRelease(true);
        // The listener is set before Create and Show, so a close that comes at any point after
        // showing reaches p_closings. The test keeps the dialog through the returned pointer.
        EXPECT_TRUE(p->Create(PictureDialog::kLayout, nullptr));
        p->Show(true);
        return p;
    }

    testsupport::CTempFolder m_tmp;
};

TEST_F(PictureDialogQt, ThePictureFillsTheWindowAndClosingTellsTheViewOnce)
{
    // A white 600 by 400 picture with a red square from (200, 100) to (399, 299), so (300, 200)
    // lies inside the square and (50, 50) on white.
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 100; y < 300; ++y)
        for (int x = 200; x < 400; ++x)
            image.setPixel(x, y, qRgb(200, 30, 30));
    const std::string strPath = m_tmp.File("hut.jpg");
    ASSERT_TRUE(image.save(QString::fromStdString(strPath), "JPG"));
    CClosings closings;
    std::unique_ptr<PictureDialog> p = Show(strPath, closings);
    QWidget* pWindow = platform::WidgetOf(p->Window());
    ASSERT_NE(pWindow, nullptr);
    EXPECT_TRUE(pWindow->isVisible());
    EXPECT_EQ(pWindow->windowTitle(), "hut.jpg");
    auto* pLabel = pWindow->findChild<QLabel*>("m_imgPicture");
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->pixmap().size(), QSize(600, 400));
    const QImage shown = pWindow->grab().toImage();
    // Setting this variable keeps the grab as a file, for looking at the window by eye.
    if (const char* szOut = getenv("OROGRAF_PICTURE_OUT"))
        shown.save(szOut);
    EXPECT_EQ(shown.size(), QSize(600, 400));
    // The red square in the middle, white around it.
    EXPECT_GT(qRed(shown.pixel(300, 200)), 150);
    EXPECT_LT(qGreen(shown.pixel(300, 200)), 80);
    EXPECT_GT(qGreen(shown.pixel(50, 50)), 200);

    // Closing through the widget must notify exactly once, with this dialog; hiding it afterwards
    // must not add a second entry.
    pWindow->close();
    EXPECT_EQ(closings.apClosed, std::vector<DialogController*>{p.get()});
    p->Show(false);
    EXPECT_EQ(closings.apClosed.size(), 1u);
}

TEST_F(PictureDialogQt, AFileThatIsNoPictureGivesASmallEmptyWindow)
{
    const std::string strPath = m_tmp.File("broken.jpg");
    // A file named as a JPEG whose contents do not decode as a picture.
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, "\xFF\xD8\xFF\xE0 not a picture"));
    CClosings closings;
    std::unique_ptr<PictureDialog> p = Show(strPath, closings);
    QWidget* pWindow = platform::WidgetOf(p->Window());
    ASSERT_NE(pWindow, nullptr);
    EXPECT_TRUE(p->Picture().isNull());
    EXPECT_EQ(pWindow->size(), QSize(PictureDialog::kEmptyWidth, PictureDialog::kEmptyHeight));
    EXPECT_TRUE(pWindow->findChild<QLabel*>("m_imgPicture")->pixmap().isNull());
    // Without a picture, hiding the window is the one close that is reported.
    p->Show(false);
    EXPECT_EQ(closings.apClosed.size(), 1u);
}

}  // namespace
