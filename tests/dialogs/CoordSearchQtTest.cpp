// The coordinate search's layout with Qt's own widgets (offscreen) over the
// demo view: typed with QTest, the format switched from the keyboard, then
// OK and Cancel.
#include "QtDialogSupport.h"
#include "ViewRun.h"
#include "dialogs/CoordSearchDialog.h"
#include "dialogs/DialogsWiring.h"
#include "display/BaseOrografViewPort.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using apptest::Child;
using apptest::WhenModal;

namespace {

// The fixture starts the run and registers the layouts before swapping in the Qt window system,
// and the destructor restores whatever system was there before. m_home is declared before m_run
// because members are built in declaration order, and m_run is built from m_home.
class CoordSearchQt : public testing::Test {
protected:
    CoordSearchQt()
    {
        m_run.Start();
        apptest::RegisterLayouts();
        RegisterDialogLayouts();
        // The dialog on Qt's widgets; the view keeps its scripted window.
        m_pPrevious = platform::SetWindowSystem(&m_qt);
    }
    ~CoordSearchQt() override { platform::SetWindowSystem(m_pPrevious); }

    apptest::CAppHome m_home;
    apptest::CRun m_run{m_home};
    platform::CQtWindowSystem m_qt;
    platform::IWindowSystem* m_pPrevious = nullptr;
};

TEST_F(CoordSearchQt, TypeSwitchToWgs84ThenOkOrCancel)
{
    const CProjectedPoint centre = m_run.pView->ViewPort()->Center();
    // Cancel runs first and OK second, on the same run's state manager. That is why the second
    // dialog opens in WGS84, the format the first one left, even though it was cancelled.
    for (const bool bOk : {false, true}) {
        SCOPED_TRACE(bOk ? "OK" : "Cancel");
        CoordSearchDialog dialog;
        dialog.SetStateManager(&m_run.states);
        dialog.SetView(m_run.pView.get());
        QStringList astrItems;
        QString strLongitude;
        WhenModal<QDialog>([&](QDialog* pWindow) {
            auto* pPopup = Child<QComboBox>(pWindow, "m_popupProjection");
            for (int i = 0; i < pPopup->count(); ++i)
                astrItems << pPopup->itemText(i);
            // The second run opens in the format the first one left.
            pPopup->setFocus();
            // Home selects the first item (NZTM), so the typed centre is read as grid metres
            // whichever format the dialog opened in.
            QTest::keyClick(pPopup, Qt::Key_Home);
            auto* pEast = Child<QLineEdit>(pWindow, "m_tfEast");
            auto* pNorth = Child<QLineEdit>(pWindow, "m_tfNorth");
            pEast->clear();
            pNorth->clear();
            QTest::keyClicks(pEast, QString::number(centre.East()));
            QTest::keyClicks(pNorth, QString::number(centre.North()));
            pPopup->setFocus();
            // End selects the last item (WGS84). The dialog converts the typed grid values, so the
            // east field then holds a longitude, which is captured here before the button closes
            // the window.
            QTest::keyClick(pPopup, Qt::Key_End);
            strLongitude = pEast->text();
            QTest::mouseClick(Child<QPushButton>(pWindow, bOk ? "m_btnOk" : "m_btnCancel"), Qt::LeftButton);
        });
        // WhenModal's callback acts as the user once the window is shown. DoModal answers true
        // only when the OK button closed it.
        EXPECT_EQ(dialog.DoModal(CoordSearchDialog::kLayout, nullptr), bOk);
        EXPECT_EQ(astrItems, (QStringList{"NZTM", "NZGD2000", "WGS84"}));
        EXPECT_TRUE(strLongitude.startsWith("E174 ")) << strLongitude.toStdString();
        // The format is checked after both Cancel and OK, because the format is kept whichever
        // button closes the dialog.
        EXPECT_EQ(dialog.Format(), eDisplayWGS84);
        EXPECT_EQ(m_home.StateValue(CoordSearchDialog::kszFormatState, "Type"), "WGS84");
        if (bOk) {
            const CProjectedPoint pt = dialog.WorldPoint().ProjectedPoint();
            // A tolerance of 1.5 metres allows for the grid, to degrees, to grid round trip.
            EXPECT_LE(std::hypot(pt.East() - centre.East(), pt.North() - centre.North()), 1.5);
        }
    }
}

}  // namespace
