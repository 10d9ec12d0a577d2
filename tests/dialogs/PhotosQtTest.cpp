// The photo layouts with Qt's own widgets (offscreen), driven as a user
// would with QTest: the chooser's table and buttons, and the photo window
// that keeps the picture's shape as it is resized, or says why it shows none.
#include "QtDialogSupport.h"
#include "dialogs/ChangePhotoPathDialog.h"
#include "dialogs/ChoosePhotosDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/PictureDialog.h"
#include "foundation/StateManager.h"
#include "foundation/StringLists.h"
#include "platform/ui/QtWindowSystem.h"

#include "PictureFiles.h"
#include "TestSupport.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using apptest::Child;
using apptest::WhenModal;

namespace {

// Keeps every dialog that reports its closing, in order, so a test can check that the view is told
// exactly once and by which dialog.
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
        // Create's result is checked with EXPECT_TRUE, not ASSERT_TRUE, because gtest's ASSERT
        // macros only work in functions returning void; the dialog is returned either way.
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

TEST_F(PhotosQt, ResizingKeepsThePicturesShapeSoItFillsTheWindowAndClosingTellsTheViewOnce)
{
    const std::string strPath = m_tmp.File("hut.jpg");
    ASSERT_TRUE(testsupport::RedSquareOnWhite(600, 400).save(QString::fromStdString(strPath), "JPG"));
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
    // The content's shape is the photo's within a pixel.
    const auto PhotosShape = [](QSize p_size) { return std::abs(p_size.width() * 400 - p_size.height() * 600) <= 600; };
    EXPECT_TRUE(QTest::qWaitFor([&] { return PhotosShape(pWindow->size()); }, 5000));
    const QSize start = pWindow->size();

    // The user makes the window 200 pixels wider, higher, or both.
    const struct {
        const char* szWhat;
        QSize grow;
    } aCases[] = {{"wider", {200, 0}}, {"higher", {0, 200}}, {"both", {200, 200}}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        // Each case starts again from the opening size, so every growth is measured from the same
        // window and not from the previous case's result.
        pWindow->resize(start);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pWindow->size() == start; }, 5000));
        pWindow->resize(start + c.grow);
        // Only lower bounds: to keep the shape the window may grow further on the side that was
        // not dragged. If start were 600 x 400, "wider" would need at least 800 wide with the
        // height near 533.
        const auto Grown = [&](QSize p_size) {
            return p_size.width() >= start.width() + c.grow.width() &&
                   p_size.height() >= start.height() + c.grow.height();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return PhotosShape(pWindow->size()) && Grown(pWindow->size()); }, 5000))
            << pWindow->width() << " x " << pWindow->height();
        // The view must track the window exactly, or bands would show around the picture.
        EXPECT_EQ(pView->size(), pWindow->size()) << "the picture fills the window";
    }
    // No empty bands: the picture reaches every edge.
    const QImage shown = pWindow->grab().toImage();
    if (const char* szOut = getenv("OROGRAF_PICTURE_OUT"))
        shown.save(szOut);
    // A 600 x 400 picture fitted into the grabbed window must cover the whole of it, since the
    // window already has the picture's shape.
    EXPECT_EQ(PictureView::PictureRect(shown.size(), QSize(600, 400)), shown.rect());
    // Where the window system will not take the shape (a maximised window),
    // the picture keeps its own, centred.
    EXPECT_EQ(PictureView::PictureRect(QSize(400, 400), QSize(600, 400)), QRect(0, 67, 400, 266));
    const QPoint centre(shown.width() / 2, shown.height() / 2);
    EXPECT_GT(qRed(shown.pixel(centre)), 150) << "the red square in the middle";
    EXPECT_LT(qGreen(shown.pixel(centre)), 80);
    for (const QPoint& corner : {QPoint(2, 2), QPoint(shown.width() - 3, shown.height() - 3)})
        EXPECT_GT(qGreen(shown.pixel(corner)), 200) << "white picture at the edge " << corner.x() << "," << corner.y();

    // Closing the window notifies once; the later Show(false) must not add a second notification
    // for the same dialog.
    pWindow->close();
    EXPECT_EQ(closings.apClosed, std::vector<DialogController*>{p.get()});
    p->Show(false);
    EXPECT_EQ(closings.apClosed.size(), 1u);
}

TEST_F(PhotosQt, AFileThatIsNoPictureGivesASmallWindowThatSaysSo)
{
    // Removes any remembered portrait and landscape state files (StatePath()/name.bs), so the
    // checks at the end show that a broken file leaves no state behind.
    for (const char* sz : {PictureDialog::kszPortrait, PictureDialog::kszLandscape})
        std::remove((std::string(static_cast<const char*>(m_psm.StatePath())) + "/" + sz + ".bs").c_str());
    const std::string strPath = m_tmp.File("broken.jpg");
    // The file has a .jpg name but its contents are not a picture, so loading fails and the dialog
    // shows its message window.
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, "\xFF\xD8\xFF\xE0 not a picture"));
    CClosings closings;
    std::unique_ptr<PictureDialog> p = Show(strPath, closings);
    QWidget* pWindow = platform::WidgetOf(p->Window());
    ASSERT_NE(pWindow, nullptr);
    EXPECT_TRUE(p->Picture().isNull());
    EXPECT_EQ(pWindow->size(), QSize(PictureDialog::kEmptyWidth, PictureDialog::kEmptyHeight));
    const QImage shown = pWindow->grab().toImage();
    // Counts pixels with a gray value below 100. More than 50 of them means text was drawn on the
    // window's light background.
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
    // Each pass builds a fresh list and dialog, so the Cancel run cannot affect the OK run.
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
        // Drives the modal dialog while DoModal runs. Up starts disabled with nothing selected,
        // clicking row 2 enables it, and Up then moves c.jpg to row 1 in the table.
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
        // Only OK writes the new order back into the list; after Cancel, b.jpg is still second.
        EXPECT_EQ(std::string(paths.GetAtConst(1)), bOk ? "/p/c.jpg" : "/p/b.jpg");
    }
}

TEST_F(PhotosQt, PathPromptRefusesAnEmptyFieldThenTakesBothTexts)
{
    ChangePhotoPathDialog dialog;
    QString strMessage;
    bool bFocusOnNew = false;
    WhenModal<QDialog>([&](QDialog* pWindow) {
        auto* pOld = Child<QLineEdit>(pWindow, "m_tfOldPath");
        auto* pNew = Child<QLineEdit>(pWindow, "m_tfNewPath");
        QTest::keyClicks(pOld, "/media/card/DCIM");
        // Registered before OK is pressed with the new-path field empty, so it catches the error
        // message box that this click raises.
        WhenModal<QDialog>([&, pWindow, pNew](QDialog* pMessage) {
            strMessage = pMessage->windowTitle() + ": " + Child<QLabel>(pMessage, "m_tfMessage")->text();
            QTest::mouseClick(Child<QPushButton>(pMessage, "m_btnOk"), Qt::LeftButton);
            // Queued with a zero delay so it runs after the message box's modal loop has ended and
            // the path dialog is active again; the new-path field should then have the focus.
            QTimer::singleShot(0, [&, pWindow, pNew] {
                bFocusOnNew = pWindow->focusWidget() == pNew;
                QTest::keyClicks(pNew, "/home/me/Photos");
                QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
            });
        });
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.DoModal(ChangePhotoPathDialog::kLayout, nullptr));
    EXPECT_EQ(strMessage, "Error: Must specify a path");
    EXPECT_TRUE(bFocusOnNew);
    EXPECT_EQ(dialog.OldPath(), "/media/card/DCIM");
    EXPECT_EQ(dialog.NewPath(), "/home/me/Photos");
}

}  // namespace
