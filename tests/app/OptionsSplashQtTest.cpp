// The options dialog and the splash window with Qt's own widgets
// (offscreen): every outlet in the layout, an untouched OK through the real
// controls, a user's clicks, and the splash's frame, place and picture.

#include "QtDialogSupport.h"
#include "app/OptionsDialog.h"
#include "app/SplashView.h"
#include "app/SplashWindow.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "platform/ui/QtWindowSystem.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using apptest::WhenModal;

namespace {

std::string Bytes(COrografOptions& p_options)
{
    CByteStream stream;
    p_options.SaveToByteStream(&stream);
    // Building the string with an explicit length keeps every byte, embedded zeros included, so
    // two saves compare byte for byte.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// Keeps a picture of the window where OROGRAF_GRAB_DIR says.
void KeepGrab(QWidget* p_pWindow, const char* p_szName)
{
    // Nothing is saved unless the variable is set and non-empty; the picture goes to that folder
    // as the given name plus ".png".
    if (const char* sz = getenv("OROGRAF_GRAB_DIR"); sz && *sz)
        p_pWindow->grab().save(QString::fromStdString(std::string(sz) + "/" + p_szName + ".png"));
}

using QtOptionsTest = apptest::CQtDialogTest;

// The options hold values the dialog cannot show exactly: a scale method with no matching radio
// cell, a font family name, and an age margin the field rounds. An untouched OK must still leave
// every saved byte as it was.
TEST_F(QtOptionsTest, EveryOutletIsInTheLayoutAndAnUntouchedOkKeepsTheBytes)
{
    const char* const aszFields[] = {
        "m_tfMapPath", "m_tfSecondaryMapPath", "m_tfDatabasePath", "m_tfDefaultFontHeight", "m_tfScreenGamma",
        "m_tfGPSComPortSettings", "m_tfMaxPointName", "m_tfMaxTrackName", "m_tfMaxRouteName",
        "m_tfTrackConvertMaxPoints", "m_tfTrackConvertTargetDeviation", "m_tfDubiousTrackSpacing", "m_tfAgeMargin",
        "m_tfFlyPitchAngle", "m_tfFlyAltitude", "m_tfFlySpeed"};
    const char* const aszChecks[] = {
        "m_btnShowUserFeaturesOnPrintout", "m_btnShowUserFeaturesOnScreen", "m_btnShowDescriptionOnPopups",
        "m_btnDrawTickMarksOnPrintout", "m_btnDontAlignPrintoutOnGrid", "m_btnAddGridToOrthoPhotos",
        "m_btnAddDetailOverlayToOrthoPhotos", "m_btnGPSExtendedCharSet", "m_btnShowDubiousTrackSpacing",
        "m_btnAutoRemoveExcessPoints", "m_btnRestoreStateAfterFly"};
    const char* const aszPopUps[] = {"m_popupScalePercent", "m_popupFeatureFontName", "m_popupLineStyle",
                                     "m_popupAltitudeUnits", "m_popupDistanceUnits", "m_popupLatLonFormat",
                                     "m_popupMapPrinterName", "m_popupMapPrinterPaperSize", "m_popupGPS",
                                     "m_popupDefaultGPSColor", "m_combGPSPort"};
    // The OK button is listed here because it is looked up as a QPushButton, like the colour
    // wells.
    const char* const aszWells[] = {"m_cwDefaultTextColor", "m_cwDefaultTrackColor", "m_cwDefaultRouteColor",
                                    "m_cwDefaultPointColor", "m_cwCapturePointerColor", "m_btnOK"};

    COrografOptions options;
    options.SetFeatureFontColor(0x80FF8040);
    options.SetTrackColor(0xFE010203);
    options.SetRouteColor(0x01FDFEFF);
    options.SetScaleMethod(static_cast<EScaleMethod>(0));
    options.SetAgeMargin(0.125);
    options.SetFeatureFontName("No Such Family");
    const std::string strBefore = Bytes(options);
    OptionsDialog dialog;
    dialog.SetOptions(&options);
    // The callback is registered before DoModal, which runs the dialog. Its click on OK is what
    // ends that run, so the checks happen while the dialog is open.
    WhenModal<QDialog>([&](QDialog* pWindow) {
        for (const char* sz : aszFields)
            EXPECT_NE(pWindow->findChild<QLineEdit*>(sz), nullptr) << sz;
        for (const char* sz : aszChecks)
            EXPECT_NE(pWindow->findChild<QCheckBox*>(sz), nullptr) << sz;
        for (const char* sz : aszPopUps)
            EXPECT_NE(pWindow->findChild<QComboBox*>(sz), nullptr) << sz;
        for (const char* sz : aszWells)
            EXPECT_NE(pWindow->findChild<QPushButton*>(sz), nullptr) << sz;
        for (const char* sz : {"m_matrixScalingOptions", "m_matrixOrientation"})
            EXPECT_NE(pWindow->findChild<QGroupBox*>(sz), nullptr) << sz;
        auto* pTabs = pWindow->findChild<QTabWidget*>("p_tabview");
        ASSERT_NE(pTabs, nullptr);
        EXPECT_EQ(pTabs->currentIndex(), 0);
        // The field shows two decimals, so 0.125 appears as "0.12" even though the stored value
        // stays 0.125.
        EXPECT_EQ(pWindow->findChild<QLineEdit*>("m_tfAgeMargin")->text(), "0.12");
        // No cell of the scaling matrix holds the stored 0.
        for (QRadioButton* pRadio : pWindow->findChild<QGroupBox*>("m_matrixScalingOptions")->findChildren<QRadioButton*>())
            EXPECT_FALSE(pRadio->isChecked()) << pRadio->text().toStdString();
        // The third tab is selected only so the kept picture shows it.
        pTabs->setCurrentIndex(2);
        KeepGrab(pWindow, "options-features");
        // OK is pressed through the real button, so the dialog's own accept path copies the
        // controls back into the options.
        QTest::mouseClick(pWindow->findChild<QPushButton*>("m_btnOK"), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.DoModal(OptionsDialog::kLayout, nullptr));
    EXPECT_EQ(Bytes(options), strBefore);
}

TEST_F(QtOptionsTest, ClicksInTheRadioMatrixAndPopUpsAreStored)
{
    COrografOptions options;
    OptionsDialog dialog;
    dialog.SetOptions(&options);
    WhenModal<QDialog>([&](QDialog* pWindow) {
        const auto apRadios = pWindow->findChild<QGroupBox*>("m_matrixOrientation")->findChildren<QRadioButton*>();
        // The orientation matrix must have exactly two cells, so the indexes below are safe. The
        // first cell is checked for default options.
        ASSERT_EQ(apRadios.size(), 2);
        EXPECT_TRUE(apRadios[0]->isChecked());
        QTest::mouseClick(apRadios[1], Qt::LeftButton);
        // The cells are exclusive: checking the second unchecks the first.
        EXPECT_FALSE(apRadios[0]->isChecked());
        auto* pUnits = pWindow->findChild<QComboBox*>("m_popupAltitudeUnits");
        pUnits->setCurrentIndex(pUnits->findText("Feet"));
        auto* pField = pWindow->findChild<QLineEdit*>("m_tfFlySpeed");
        // Clearing first keeps the typed digits from being appended to the default value, so the
        // field reads exactly "1500".
        pField->clear();
        QTest::keyClicks(pField, "1500");
        QTest::mouseClick(pWindow->findChild<QPushButton*>("m_btnOK"), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.DoModal(OptionsDialog::kLayout, nullptr));
    // The second orientation cell maps to landscape, the "Feet" entry to eAltitudeFeet and the
    // typed text to the number 1500.
    EXPECT_EQ(options.MapPrinterOrientation(), eOrientationLandscape);
    EXPECT_EQ(options.AltitudeUnits(), eAltitudeFeet);
    EXPECT_EQ(options.FlySpeed(), 1500);
}

TEST_F(QtOptionsTest, TheSplashIsFramelessCentredShowsItsPictureAndGoesAfterItsTime)
{
    OrografApp app(nullptr);
    // The splash exists only after launching has finished, so Splash() is checked right after this
    // call.
    app.ApplicationDidFinishLaunching();
    SplashDialog* pSplash = app.Splash();
    ASSERT_NE(pSplash, nullptr);
    auto* pWindow = dynamic_cast<QDialog*>(pSplash->Window());
    ASSERT_NE(pWindow, nullptr);
    EXPECT_TRUE(pWindow->windowFlags() & Qt::FramelessWindowHint);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of slack allows for integer rounding of the two rectangles' centres.
    EXPECT_LE(std::abs(pWindow->frameGeometry().center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(pWindow->frameGeometry().center().y() - available.center().y()), 1);

    auto* pView = pWindow->findChild<SplashView*>("m_view");
    ASSERT_NE(pView, nullptr);
    ASSERT_FALSE(pView->Picture().isNull()) << "the picture is staged with the resources";
    const QImage shown = pWindow->grab().toImage();
    KeepGrab(pWindow, "splash");
    const QPoint centre(shown.width() / 2, shown.height() / 2);
    // The picture is scaled to the grabbed size so that the same point in both images can be
    // compared.
    const QImage picture = pView->Picture().scaled(shown.size());
    // QColor::name() gives #rrggbb, so only the red, green and blue at the centre must match.
    EXPECT_EQ(shown.pixelColor(centre).name(), picture.pixelColor(centre).name());

    // The splash counts as gone when the app no longer returns it. The test waits up to 4000 ms
    // for that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.Splash() == nullptr; }, 4000));
    EXPECT_FALSE(pWindow->isVisible());
}

}  // namespace
