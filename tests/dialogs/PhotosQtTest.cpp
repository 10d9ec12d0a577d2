// The photo layouts with Qt's own widgets (offscreen), driven as a user
// would with QTest: the chooser's table and buttons, and the photo window
// that draws its picture at the picture's ratio, centred, or says why not.
#include "QtDialogSupport.h"
#include "dialogs/ChoosePhotosDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/PictureDialog.h"
#include "foundation/StateManager.h"
#include "foundation/StringLists.h"
#include "platform/ui/QtWindowSystem.h"

#include "TestSupport.h"

#include <QHeaderView>
#include <cstdio>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using apptest::Child;
using apptest::WhenModal;

namespace {

struct CClosings : IDialogClosingListener {
    void NotifyClosing(DialogController* p_pDialog) override { apClosed.push_back(p_pDialog); }
    std::vector<DialogController*> apClosed;
};

class PhotosQt : public apptest::CQtDialogTest {
protected:
    PhotosQt() { RegisterDialogLayouts(); }

    // Shown the way the view shows it, over no parent.
    std::unique_ptr<PictureDialog> Show(const std::string& p_strPath, IDialogClosingListener& p_closings)
    {
        auto p = std::make_unique<PictureDialog>();
        p->SetStateManager(&m_psm);
        p->SetPicturePath(p_strPath);
        p->SetListener(&p_closings);
        p->SetDontAutoRelease(true);
        EXPECT_TRUE(p->Create(PictureDialog::kLayout, nullptr));
        p->Show(true);
        return p;
    }

    testsupport::CTempFolder m_tmp;
    CStateManager m_psm;
};

TEST_F(PhotosQt, ThePictureKeepsItsRatioCentredAndClosingTellsTheViewOnce)
{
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
    auto* pView = Child<PictureView>(pWindow, "m_pictview");
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->PictureWidth(), 600);
    EXPECT_EQ(pView->PictureHeight(), 400);
    // The user makes the window square: the picture keeps its shape, centred.
    pWindow->resize(400, 400);
    QCoreApplication::processEvents();
    const QImage shown = pWindow->grab().toImage();
    if (const char* szOut = getenv("OROGRAF_PICTURE_OUT"))
        shown.save(szOut);
    ASSERT_EQ(shown.size(), QSize(400, 400));
    EXPECT_EQ(PictureView::PictureRect(QSize(400, 400), QSize(600, 400)), QRect(0, 67, 400, 266));
    EXPECT_GT(qRed(shown.pixel(200, 200)), 150) << "the red square in the middle";
    EXPECT_LT(qGreen(shown.pixel(200, 200)), 80);
    EXPECT_GT(qGreen(shown.pixel(20, 100)), 200) << "white picture around it";
    EXPECT_NE(shown.pixel(200, 20), shown.pixel(20, 100)) << "the window's own background above the picture";
    EXPECT_EQ(shown.pixel(200, 20), shown.pixel(200, 380)) << "and the same below it";

    pWindow->close();
    EXPECT_EQ(closings.apClosed, std::vector<DialogController*>{p.get()});
    p->Show(false);
    EXPECT_EQ(closings.apClosed.size(), 1u);
}

TEST_F(PhotosQt, AFileThatIsNoPictureGivesASmallWindowThatSaysSo)
{
    for (const char* sz : {PictureDialog::kszPortrait, PictureDialog::kszLandscape})
        std::remove((std::string(static_cast<const char*>(m_psm.StatePath())) + "/" + sz + ".bs").c_str());
    const std::string strPath = m_tmp.File("broken.jpg");
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, "\xFF\xD8\xFF\xE0 not a picture"));
    CClosings closings;
    std::unique_ptr<PictureDialog> p = Show(strPath, closings);
    QWidget* pWindow = platform::WidgetOf(p->Window());
    ASSERT_NE(pWindow, nullptr);
    EXPECT_TRUE(p->Picture().isNull());
    EXPECT_EQ(pWindow->size(), QSize(PictureDialog::kEmptyWidth, PictureDialog::kEmptyHeight));
    const QImage shown = pWindow->grab().toImage();
    int nDark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            nDark += qGray(shown.pixel(x, y)) < 100;
    EXPECT_GT(nDark, 50) << "the message is drawn";
    p->Show(false);
    EXPECT_EQ(closings.apClosed.size(), 1u);
    EXPECT_FALSE(m_psm.StateExists(PictureDialog::kszPortrait));
    EXPECT_FALSE(m_psm.StateExists(PictureDialog::kszLandscape));
}

TEST_F(PhotosQt, MovingAPhotoWithTheMouseThenOkOrCancel)
{
    for (const bool bOk : {false, true}) {
        SCOPED_TRACE(bOk ? "OK" : "Cancel");
        CAsciiStringVector paths;
        for (const char* sz : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"})
            paths.AddString(sz);
        ChoosePhotosDialog dialog;
        dialog.SetPhotoPaths(&paths);
        bool bUpWasOff = false;
        bool bUpIsOn = false;
        QString strSecond;
        WhenModal<QDialog>([&](QDialog* pWindow) {
            auto* pTable = Child<QTableView>(pWindow, "m_tv");
            auto* pUp = Child<QPushButton>(pWindow, "m_btnUp");
            bUpWasOff = !pUp->isEnabled();
            const QRect rect = pTable->visualRect(pTable->model()->index(2, 0));
            QTest::mouseClick(pTable->viewport(), Qt::LeftButton, {}, rect.center());
            bUpIsOn = pUp->isEnabled();
            QTest::mouseClick(pUp, Qt::LeftButton);
            strSecond = pTable->model()->index(1, 0).data().toString();
            QTest::mouseClick(Child<QPushButton>(pWindow, bOk ? "m_btnOk" : "m_btnCancel"), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(ChoosePhotosDialog::kLayout, nullptr), bOk);
        EXPECT_TRUE(bUpWasOff);
        EXPECT_TRUE(bUpIsOn);
        EXPECT_EQ(strSecond, "/p/c.jpg");
        EXPECT_EQ(std::string(paths.GetAtConst(1)), bOk ? "/p/c.jpg" : "/p/b.jpg");
    }
}

}  // namespace
