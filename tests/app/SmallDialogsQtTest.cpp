// The small dialogs from their layouts with Qt's own widgets (offscreen),
// driven as a user would with QTest.
#include "QtDialogSupport.h"
#include "app/MessageDialog.h"
#include "app/OrografTableView.h"
#include "app/ProgressDialog.h"
#include "app/TextEditorDialog.h"
#include "app/ToolTipView.h"
#include "foundation/StateManager.h"
#include "platform/ui/QtWindowSystem.h"

#include "TestSupport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using apptest::CFieldDialog;
using apptest::Child;
using apptest::WhenModal;

namespace {

// Each test gets its own temporary folder, which the save-panel test writes into.
class QtDialogTest : public apptest::CQtDialogTest {
protected:
    testsupport::CTempFolder m_tmp;
};

}  // namespace

TEST_F(QtDialogTest, FailingFieldShowsItsMessageBelowItAndGetsTheFocusBack)
{
    CFieldDialog dialog;
    struct Seen {
        QString strMessage;
        QString strTitle;
        QPoint messageTopLeft;
        QPoint fieldBottomLeft;
        bool bFocusBack = false;
        bool bStillOpen = false;
    } seen;
    // The handlers nest. The outer one types "5", which lies below 6..255, and clicks OK, so
    // validation fails and a message opens modally. The inner handler is armed before that click
    // because the click blocks inside the message's loop.
    WhenModal<QDialog>([&](QDialog* pWindow) {
        QLineEdit* pField = Child<QLineEdit>(pWindow, "m_tfValue");
        QTest::keyClicks(pField, "5");
        seen.fieldBottomLeft = pField->mapToGlobal(QPoint(0, pField->height()));
        WhenModal<QDialog>([&](QDialog* pMessage) {
            seen.strMessage = Child<QLabel>(pMessage, "m_tfMessage")->text();
            seen.strTitle = pMessage->windowTitle();
            seen.messageTopLeft = pMessage->pos();
            // Closing the message returns control to the field dialog; the zero-delay timer queued
            // next then runs in the field dialog's own loop.
            QTest::mouseClick(Child<QPushButton>(pMessage, "m_btnOk"), Qt::LeftButton);
            // Back in the field dialog once the message has gone.
            QTimer::singleShot(0, [&, pWindow, pField] {
                seen.bFocusBack = pWindow->focusWidget() == pField;
                seen.bStillOpen = pWindow->isVisible();
                // "7" lies in 6..255, so Return now passes validation and DoModal ends with true.
                pField->setText("7");
                QTest::keyClick(pField, Qt::Key_Return);  // the default button: OK
            });
        });
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.DoModal("FieldDialog", nullptr));
    EXPECT_EQ(seen.strMessage, "Integer value between 6 and 255 is required");
    EXPECT_EQ(seen.strTitle, "Error");
    EXPECT_EQ(seen.messageTopLeft, seen.fieldBottomLeft) << "the message opens under the field";
    EXPECT_TRUE(seen.bFocusBack);
    EXPECT_TRUE(seen.bStillOpen);
    // The failed OK saved nothing, so only the final OK counts: one save, made with p_bOk true.
    EXPECT_EQ(dialog.nSaves, 1);
    EXPECT_TRUE(dialog.bLastSave);
}

TEST_F(QtDialogTest, CloseBoxAndEscapeEndAsCancelOnce)
{
    // Both ways of dismissing, the close box and Escape, must end as a single cancel: DoModal
    // returns false, and one save is made with false.
    for (const bool bEscape : {false, true}) {
        CFieldDialog dialog;
        WhenModal<QDialog>([bEscape](QDialog* pWindow) {
            if (bEscape)
                QTest::keyClick(pWindow, Qt::Key_Escape);
            else
                pWindow->close();
        });
        EXPECT_FALSE(dialog.DoModal("FieldDialog", nullptr)) << bEscape;
        EXPECT_EQ(dialog.nSaves, 1);
        EXPECT_FALSE(dialog.bLastSave);
    }
}

TEST_F(QtDialogTest, ModelessWindowClosedBeforeItWasShownStillEndsOnce)
{
    CFieldDialog dialog;
    // The controller lives on the stack, so it is kept from being released when its window ends.
    dialog.SetDontAutoRelease(true);
    ASSERT_TRUE(dialog.Create("FieldDialog", nullptr));
    dialog.Show(false);
    // The second Show(false) finds the window already closing, so it must not end the window or
    // save again.
    dialog.Show(false);
    EXPECT_EQ(dialog.nSaves, 1);
    EXPECT_FALSE(dialog.bLastSave);
    EXPECT_TRUE(dialog.Closing());
}

// The user's edits of a named field reach the controller, one notice per
// change; a text the program sets, and the combo's own edit field, send none.
TEST_F(QtDialogTest, UserEditsOfATextFieldAreNoticedAndProgramTextsAreNot)
{
    // LoadDialogData sets "7" from the program, which must send no notice. Each notice records the
    // field's text at the moment of the change.
    struct CNoticing : CFieldDialog {
        void LoadDialogData() override { Window()->TextField("m_tfValue")->SetText("7"); }
        void ControlTextDidChange(const std::string& p_strField) override
        {
            astrSeen.push_back(p_strField + "=" + Window()->TextField(p_strField)->Text());
        }
        std::vector<std::string> astrSeen;
    } dialog;
    WhenModal<QDialog>([](QDialog* pWindow) {
        QLineEdit* pField = Child<QLineEdit>(pWindow, "m_tfValue");
        pField->setFocus();
        QTest::keyClick(pField, Qt::Key_End);
        QTest::keyClicks(pField, "12");
        QTest::keyClick(pField, Qt::Key_Backspace);
        pField->setText("99");
        QTest::keyClicks(Child<QComboBox>(pWindow, "m_cbHistory"), "x");
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCancel"), Qt::LeftButton);
    });
    dialog.DoModal("FieldDialog", nullptr);
    // After End, typing "1" gives 71 and "2" gives 712, and Backspace gives 71 again. The
    // setText("99") and the combo's "x" add nothing, so three notices remain.
    EXPECT_EQ(dialog.astrSeen, (std::vector<std::string>{"m_tfValue=71", "m_tfValue=712", "m_tfValue=71"}));
}

TEST_F(QtDialogTest, UnknownLayoutFailsClearly)
{
    CFieldDialog dialog;
    // With no such layout there is no window to show, so nothing is loaded or saved, and Window()
    // stays null.
    EXPECT_FALSE(dialog.DoModal("NoSuchDialog", nullptr));
    EXPECT_EQ(dialog.nSaves, 0);
    EXPECT_EQ(dialog.Window(), nullptr);
}

TEST_F(QtDialogTest, MessageTextIsPlain)
{
    MessageDialog message;
    message.SetTitle("Error");
    // Markup and '&' must reach the label unchanged; the label's format is checked to be
    // PlainText, not AutoText.
    message.SetMessage("<b>not bold</b> & <i>not italic</i>");
    QString strShown;
    Qt::TextFormat eFormat = Qt::AutoText;
    WhenModal<QDialog>([&](QDialog* pWindow) {
        QLabel* pLabel = Child<QLabel>(pWindow, "m_tfMessage");
        strShown = pLabel->text();
        eFormat = pLabel->textFormat();
        QTest::keyClick(pWindow, Qt::Key_Return);
    });
    EXPECT_TRUE(message.DoModal("MessageDialog", nullptr));
    EXPECT_EQ(strShown, "<b>not bold</b> & <i>not italic</i>");
    EXPECT_EQ(eFormat, Qt::PlainText);
}

TEST_F(QtDialogTest, ProgressCancelButtonStopsTheJobAndCloseSaysUserCancelled)
{
    ProgressDialog progress;
    ASSERT_TRUE(progress.Create("ProgressDialog", nullptr));
    progress.DoShow(true, "Copying maps");
    auto* pWindow = dynamic_cast<QDialog*>(progress.Window());
    ASSERT_TRUE(pWindow);
    EXPECT_TRUE(pWindow->isVisible());
    QProgressBar* pBar = Child<QProgressBar>(pWindow, "m_prog");
    progress.Progress("Copying Topo50", -1);
    // A value of -1 makes the bar busy by setting its maximum to 0. A value such as 30 sets the
    // range back to 0..100 and shows 30.
    EXPECT_EQ(pBar->maximum(), 0) << "animated, without a value";
    progress.Progress("Copying Topo50", 30);
    EXPECT_EQ(pBar->maximum(), 100);
    EXPECT_EQ(pBar->value(), 30);
    EXPECT_FALSE(progress.Canceled());

    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCancel"), Qt::LeftButton);
    // The Cancel click is only reflected in Canceled() after the pending events are processed.
    progress.ProcessMessages();
    EXPECT_TRUE(progress.Canceled());

    QString strAlert;
    // Close shows an alert modally, so the handler is armed first. The alert's title is the last
    // progress text, and its body is "User cancelled".
    WhenModal<QMessageBox>([&](QMessageBox* pBox) {
        strAlert = pBox->windowTitle() + "|" + pBox->text();
        QTest::keyClick(pBox, Qt::Key_Return);
    });
    progress.Close();
    EXPECT_EQ(strAlert, "Copying Topo50|User cancelled");
    EXPECT_FALSE(pWindow->isVisible());
}

TEST_F(QtDialogTest, TextWindowSavesThroughQtsSavePanelWithTheTxtType)
{
    struct Case {
        const char* szTyped;
        const char* szFile;
    } const aCases[] = {{"x.txt", "x.txt"}, {"y", "y.txt"}, {"z.gpx", "z.gpx.txt"}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szTyped);
        auto* pDialog = new TextEditorDialog;
        ASSERT_TRUE(pDialog->Create("TextEditorDialog", nullptr));
        pDialog->Show(true);
        pDialog->AddText("Line one\nLine two");
        auto* pWindow = dynamic_cast<QDialog*>(pDialog->Window());
        // The QPointer turns null once the window is destroyed, which lets the end of the loop
        // check that the heap-made controller went with it.
        QPointer<QDialog> pAlive(pWindow);
        QString strTitle;
        WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
            strTitle = pPanel->windowTitle();
            pPanel->setDirectory(QString::fromStdString(m_tmp.Path()));
            QLineEdit* pName = pPanel->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(pName);
            pName->setText(c.szTyped);
            QTest::keyClick(pName, Qt::Key_Return);
        });
        // The click blocks in the save panel's modal loop, so the file is already written when the
        // click returns.
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnSave"), Qt::LeftButton);
        EXPECT_EQ(strTitle, "Choose file name");
        EXPECT_EQ(testsupport::ReadWholeFile(m_tmp.File(c.szFile)), "Line one\nLine two");
        // The wait lets deferred deletion of the window run before pAlive is checked.
        QTest::qWait(20);
        EXPECT_TRUE(pAlive.isNull()) << "the window closed and its controller went";
    }
}

TEST_F(QtDialogTest, TableColumnsAndComboThroughQtWidgets)
{
    CStateManager sm;
    CFieldDialog dialog;
    dialog.SetStateManager(&sm);
    ASSERT_TRUE(dialog.Create("FieldDialog", nullptr));
    auto* pWindow = dynamic_cast<QDialog*>(dialog.Window());
    auto* pTable = Child<OrografTableView>(pWindow, "m_tvTable");
    QStandardItemModel model(2, 3);
    const char* aszIds[] = {"Name", "Type", "Date"};
    for (int i = 0; i < 3; ++i) {
        // Each column gets a display title and, under UserRole, its bare id.
        model.setHeaderData(i, Qt::Horizontal, QString(aszIds[i]) + " title", Qt::DisplayRole);
        model.setHeaderData(i, Qt::Horizontal, aszIds[i], Qt::UserRole);
    }
    pTable->setModel(&model);
    platform::ITableColumns* pColumns = dialog.Window()->TableColumns("m_tvTable");
    ASSERT_TRUE(pColumns);
    // Positions here are visual. After Move(2,0), position 0 holds Date (logical 2), so the width
    // of 123 lands on Date, as sectionSize(2) confirms.
    pColumns->Move(2, 0);
    pColumns->SetWidth(0, 123);
    dialog.SaveTableViewLayout(pColumns, "FieldTable");
    // Date is then moved to the end and narrowed to 40. Loading the layout saved under
    // "FieldTable" must undo both changes.
    pColumns->Move(0, 2);
    pColumns->SetWidth(2, 40);
    dialog.LoadTableViewLayout(pColumns, "FieldTable");
    EXPECT_EQ(pTable->horizontalHeader()->logicalIndex(0), 2) << "Date first again";
    EXPECT_EQ(pTable->horizontalHeader()->sectionSize(2), 123);

    // The history's current text stays what the user typed while items move.
    auto* pCombo = Child<QComboBox>(pWindow, "m_cbHistory");
    pCombo->addItems({"Hut", "Lake", "Pass"});
    pCombo->setCurrentIndex(1);
    // The current item "Lake" moves to the front with no duplicate, giving Lake, Hut, Pass, so the
    // count stays 3.
    dialog.AddCurrentItemToCombo(dialog.Window()->ComboBox("m_cbHistory"));
    EXPECT_EQ(pCombo->currentText(), "Lake");
    ASSERT_EQ(pCombo->count(), 3);
    EXPECT_EQ(pCombo->itemText(0), "Lake");
    EXPECT_EQ(pCombo->itemText(1), "Hut");
    // The stack-held controller is kept from being released when the window ends.
    dialog.SetDontAutoRelease(true);
}

namespace {

class CTableDelegate : public IOrografTableViewDelegate {
public:
    // Each forwarded call appends its kind, so the test checks both the order and the number of
    // calls.
    void OnTableViewDoubleClick(OrografTableView*, const QMouseEvent&) override { astr.push_back("double"); }
    void OnTableViewContextMenu(OrografTableView*, const QMouseEvent&) override { astr.push_back("context"); }
    std::vector<std::string> astr;
};

}  // namespace

TEST(OrografTableView, ForwardsDoubleClicksAndContextClicks)
{
    OrografTableView table;
    QStandardItemModel model(3, 2);
    table.setModel(&model);
    CTableDelegate delegate;
    table.SetDelegate(&delegate);
    table.resize(300, 200);
    table.show();
    QWidget* pCells = table.viewport();
    const QPoint point = table.visualRect(model.index(1, 0)).center();
    // A plain click forwards nothing but makes row 1 the current row, which the final check relies
    // on.
    QTest::mouseClick(pCells, Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_TRUE(delegate.astr.empty()) << "a plain click is the table's own";
    QTest::mouseDClick(pCells, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseClick(pCells, Qt::RightButton, Qt::NoModifier, point);
    QTest::mouseClick(pCells, Qt::LeftButton, Qt::MetaModifier, point);  // Meta-click: the control key
    // The right click and the Meta-click both arrive as context clicks; the double click arrives
    // once.
    EXPECT_EQ(delegate.astr, (std::vector<std::string>{"double", "context", "context"}));
    EXPECT_EQ(table.currentIndex().row(), 1);
}

// A plain tip holds a feature's name: one that is not UTF-8 reads byte by
// byte as Windows-1252, as the map draws it, rather than as replacement marks.
TEST(ToolTipSurfaceQt, NamesThatAreNotUtf8ReadAsTheMapDrawsThem)
{
    QWidget parent;
    parent.resize(600, 400);
    // The surface is parented to a 600 by 400 widget and measures text within the same bounds.
    const std::unique_ptr<IToolTipSurface> pSurface = NewQtToolTipSurface(&parent);
    const platform::CSize2D bounds{600, 400};
    // The first pair of byte strings must measure the same and the second pair must differ.
    EXPECT_EQ(pSurface->Measure("Caf\xE9 \x96 Hut", nullptr, bounds),
              pSurface->Measure("Caf\xC3\xA9 \xE2\x80\x93 Hut", nullptr, bounds));
    EXPECT_NE(pSurface->Measure("Caf\xE9 \x96 Hut", nullptr, bounds),
              pSurface->Measure("Caf\xEF\xBF\xBD \xEF\xBF\xBD Hut", nullptr, bounds));
}
