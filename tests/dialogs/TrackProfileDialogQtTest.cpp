// The profile window from its layout with Qt's widgets (offscreen): a tab
// per chart, each a view host that paints the chart: white, black axes,
// the track's colour along its line.
#include "dialogs/DialogsWiring.h"
#include "dialogs/TrackProfileDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TrackProfileDialogQt, TabsOfViewHostsPaintTheirCharts)
{
    // The layouts must be registered before Create looks one up.
    RegisterDialogLayouts();
    platform::CQtWindowSystem system;
    // Swaps in the Qt window system; the inner block ends the dialog before the previous system is
    // restored.
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        auto* pTrack = new CUserFeature;
        pTrack->SetType(eFeatureTrack);
        pTrack->SetName("Walk");
        pTrack->SetProjection(eProjNZTM);
        pTrack->Path()->SetProjection(eProjNZTM);
        pTrack->SetTrackColor(0x0000FF);  // red
        // Fifty points 100 apart eastward, with altitude 300 plus 200 times the sine of i/8, so
        // between 100 and 500, and time rising by i/1440 from 45000.
        for (int i = 0; i < 50; ++i) {
            CWorldPoint pt;
            pt.SetFromProjectedCoordinates(1820000 + 100 * i, 5660000, 300 + static_cast<int>(200 * std::sin(i / 8.0)),
                                           45000 + i / 1440.0, eProjNZTM);
            pTrack->AddPathPoint(pt);
        }
        pTrack->SetRoot(pTrack->Path()->First());
        CDatabaseObjectCollection collection(pTrack);

        TrackProfileDialog dialog;
        // The dialog lives in this stack frame.
        dialog.SetDontAutoRelease(true);
        ASSERT_TRUE(dialog.Create(TrackProfileDialog::kLayout, nullptr));
        dialog.CreateTrackProfiles(&collection);
        dialog.Show(true);
        QWidget* pWindow = platform::WidgetOf(dialog.Window());
        ASSERT_NE(pWindow, nullptr);
        auto* pTabs = pWindow->findChild<QTabWidget*>("m_tabview");
        ASSERT_NE(pTabs, nullptr);
        // One tab per chart, and the first is current.
        ASSERT_EQ(pTabs->count(), 5);
        EXPECT_EQ(pTabs->tabText(0), "Altitude-Distance");
        EXPECT_EQ(pTabs->tabText(3), "Speed-Time");
        EXPECT_EQ(pTabs->currentIndex(), 0);
        // Lets pending paint events run so the grab shows the drawn chart.
        QApplication::processEvents();
        const QImage image = pTabs->currentWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Setting this environment variable saves the grabbed image.
        if (const char* szOut = getenv("OROGRAF_PROFILE_OUT"))
            image.save(szOut);
        int nWhite = 0, nBlack = 0, nRed = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb rgb = image.pixel(x, y);
                nWhite += rgb == qRgb(255, 255, 255);
                // The thresholds allow for shading: near-black counts as axes, and strong red with
                // weak green and blue counts as the track's line.
                nBlack += qRed(rgb) < 60 && qGreen(rgb) < 60 && qBlue(rgb) < 60;
                nRed += qRed(rgb) > 200 && qGreen(rgb) < 80 && qBlue(rgb) < 80;
            }
        const int nPixels = image.width() * image.height();
        // The white background must cover more than half the image.
        EXPECT_GT(nWhite, nPixels / 2);
        EXPECT_GT(nBlack, 500);
        EXPECT_GT(nRed, 300);
        dialog.Show(false);
    }
    platform::SetWindowSystem(pPrevious);
}

}  // namespace
