// The prompts (radius, time gap, track conversion) from their layouts with
// Qt's own widgets (offscreen), typed into and answered as a user would with
// QTest; what they remember read back as a later run of the program would.
#include "QtDialogSupport.h"
#include "dialogs/ConvertTrackToNavRouteDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ProximityDialog.h"
#include "dialogs/TimeGapDialog.h"
#include "foundation/StateManager.h"
#include "platform/ui/QtWindowSystem.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

using apptest::Child;
using apptest::WhenModal;

namespace {

class PromptDialogs : public apptest::CQtDialogTest {
protected:
    // The dialogs' layouts are registered when each test is set up, before any DoModal looks them
    // up by name.
    PromptDialogs() { RegisterDialogLayouts(); }
};

// Forgets a remembered state, as a fresh installation would have it.
void RemoveState(const char* p_szName)
{
    // Built only to learn the state folder. The file removed is the state folder plus the name and
    // ".bs", so the empty name removes ".bs" itself.
    CStateManager psm;
    std::filesystem::remove(std::string(static_cast<const char*>(psm.StatePath())) + "/" + p_szName + ".bs");
}

// What the user saw and did in one run of a dialog.
struct SRun {
    std::map<std::string, QString> mapShown;  // the fields' texts on opening
    bool bChecked = false;                    // the check box on opening
    QString strMessage;                       // the validation message, if any
    // Whether the dialog was still visible once the message was dismissed, that is, whether
    // validation kept it open.
    bool bOpenAfterMessage = false;
};

// Types the texts into the fields (replacing theirs), ticks the check box
// when asked and presses OK. When a message comes up, it is answered and
// the dialog cancelled. p_bCancel presses Cancel instead of OK.
SRun Drive(DialogController& p_dialog, const char* p_szNib, const std::map<std::string, std::string>& p_mapTyped,
           bool p_bTick, bool p_bCancel, bool& p_bResult)
{
    SRun run;
    // The message watch may outlive a run that showed no message.
    auto pAlive = std::make_shared<bool>(true);
    WhenModal<QDialog>([&, pAlive](QDialog* pWindow) {
        // All line edits are read before anything is typed, keyed by object name, so mapShown
        // holds what the dialog filled in.
        for (QLineEdit* pField : pWindow->findChildren<QLineEdit*>())
            run.mapShown[pField->objectName().toStdString()] = pField->text();
        if (auto* pBox = pWindow->findChild<QCheckBox*>("m_btnShowPointNames")) {
            run.bChecked = pBox->isChecked();
            // Space toggles the box; whether it ends up ticked depends on how it opened, which the
            // tests check to be unticked.
            if (p_bTick)
                QTest::keyClick(pBox, Qt::Key_Space);
        }
        for (const auto& [strName, strText] : p_mapTyped) {
            QLineEdit* pField = Child<QLineEdit>(pWindow, strName.c_str());
            // Selecting all and deleting before typing replaces the field's text; an empty string
            // leaves the field empty.
            pField->selectAll();
            QTest::keyClick(pField, Qt::Key_Delete);
            QTest::keyClicks(pField, QString::fromStdString(strText));
        }
        if (p_bCancel) {
            QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCancel"), Qt::LeftButton);
            // Cancel closes the dialog directly, and no message watch is set, since no validation
            // runs.
            return;
        }
        WhenModal<QDialog>(
            [&, pWindow, pAlive](QDialog* pMessage) {
                // The watch skips the dialog itself and anything that opens after this run has
                // ended.
                if (!*pAlive || pMessage == pWindow)
                    return;
                run.strMessage = Child<QLabel>(pMessage, "m_tfMessage")->text();
                QTest::mouseClick(Child<QPushButton>(pMessage, "m_btnOk"), Qt::LeftButton);
                // Deferred so that the check runs after the message box has closed and control is
                // back in the dialog; Cancel then ends DoModal, which would otherwise wait for the
                // user.
                QTimer::singleShot(0, [&, pWindow] {
                    run.bOpenAfterMessage = pWindow->isVisible();
                    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCancel"), Qt::LeftButton);
                });
            },
            20);
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    // Blocks until the scripts above close the dialog.
    p_bResult = p_dialog.DoModal(p_szNib, nullptr);
    *pAlive = false;
    return run;
}

}  // namespace

TEST_F(PromptDialogs, TimeGapAnswersTheHoursOrShowsWhyNot)
{
    struct SCase {
        const char* szTyped;
        bool bOk;
        double dGap;
        const char* szMessage;
    };
    const SCase kCases[] = {
        {"1.5", true, 1.5, ""},
        {" 12 ", true, 12, ""},
        {"two", false, 0, "Decimal value required"},
        {"-1", false, 0, "Decimal value required"},
        {"1,5", false, 0, "Decimal value required"},
        {"", false, 0, "A time gap greater than 0 hours is required"},
        {"0.0", false, 0, "A time gap greater than 0 hours is required"},
    };
    for (const SCase& c : kCases) {
        TimeGapDialog dialog;
        bool bResult = false;
        const SRun run = Drive(dialog, TimeGapDialog::kLayout, {{"m_tfTimeGap", c.szTyped}}, false, false, bResult);
        EXPECT_EQ(bResult, c.bOk) << c.szTyped;
        // A refused gap leaves the dialog's value at 0.
        EXPECT_DOUBLE_EQ(dialog.TimeGap(), c.dGap) << c.szTyped;
        EXPECT_EQ(run.strMessage.toStdString(), c.szMessage) << c.szTyped;
        // Every refused entry left the dialog open after its message, and Drive then cancelled it.
        EXPECT_EQ(run.bOpenAfterMessage, !c.bOk) << c.szTyped;
    }
    TimeGapDialog dialog;
    bool bResult = true;
    // Cancel after typing 3 answers false and leaves the gap at 0.
    Drive(dialog, TimeGapDialog::kLayout, {{"m_tfTimeGap", "3"}}, false, true, bResult);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(dialog.TimeGap(), 0);
}

TEST_F(PromptDialogs, ConversionShowsItsPresetsAndChecksItsRanges)
{
    struct SCase {
        const char* szName;
        std::map<std::string, std::string> mapTyped;
        bool bTick;
        bool bOk;
        int nPoints;
        int nDeviation;
        const char* szMessage;
    };
    const char* kPoints = "m_tfTrackConvertMaxPoints";
    const char* kDeviation = "m_tfTrackConvertTargetDeviation";
    const SCase kCases[] = {
        {"presets kept", {}, false, true, 40, 25, ""},
        {"lowest values, names shown", {{kPoints, "2"}, {kDeviation, "1"}}, true, true, 2, 1, ""},
        {"highest values", {{kPoints, "1000"}, {kDeviation, "1000"}}, false, true, 1000, 1000, ""},
        {"one point", {{kPoints, "1"}}, false, false, 40, 25, "Integer value between 2 and 1000 is required"},
        {"too many points", {{kPoints, "1001"}}, false, false, 40, 25, "Integer value between 2 and 1000 is required"},
        {"no deviation", {{kDeviation, "0"}}, false, false, 40, 25, "Integer value between 1 and 1000 is required"},
        {"deviation too wide", {{kDeviation, "1001"}}, false, false, 40, 25,
         "Integer value between 1 and 1000 is required"},
        {"empty", {{kPoints, ""}}, false, false, 40, 25, "Integer value between 2 and 1000 is required"},
        {"text", {{kPoints, "ten"}}, false, false, 40, 25, "Integer value required"},
    };
    for (const SCase& c : kCases) {
        ConvertTrackToNavRouteDialog dialog;
        dialog.SetTrackConvertMaxPoints(40);
        dialog.SetTrackConvertTargetDeviation(25);
        bool bResult = false;
        const SRun run = Drive(dialog, ConvertTrackToNavRouteDialog::kLayout, c.mapTyped, c.bTick, false, bResult);
        // The presets set above are what the fields show on opening, in every case.
        EXPECT_EQ(run.mapShown.at(kPoints), "40") << c.szName;
        EXPECT_EQ(run.mapShown.at(kDeviation), "25") << c.szName;
        EXPECT_FALSE(run.bChecked) << c.szName;
        EXPECT_EQ(bResult, c.bOk) << c.szName;
        // A refused or cancelled run keeps the presets of 40 and 25.
        EXPECT_EQ(dialog.TrackConvertMaxPoints(), c.nPoints) << c.szName;
        EXPECT_EQ(dialog.TrackConvertTargetDeviation(), c.nDeviation) << c.szName;
        // Point names are on only when the box was ticked and OK succeeded.
        EXPECT_EQ(dialog.ShowPointNames(), c.bOk && c.bTick) << c.szName;
        EXPECT_EQ(run.strMessage.toStdString(), c.szMessage) << c.szName;
        EXPECT_EQ(run.bOpenAfterMessage, !c.bOk) << c.szName;
    }
}

TEST_F(PromptDialogs, CancelAnswersFalseAndKeepsThePresets)
{
    ConvertTrackToNavRouteDialog dialog;
    dialog.SetTrackConvertMaxPoints(40);
    dialog.SetTrackConvertTargetDeviation(25);
    bool bResult = true;
    Drive(dialog, ConvertTrackToNavRouteDialog::kLayout,
          {{"m_tfTrackConvertMaxPoints", "7"}, {"m_tfTrackConvertTargetDeviation", "9"}}, true, true, bResult);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(dialog.TrackConvertMaxPoints(), 40);
    EXPECT_EQ(dialog.TrackConvertTargetDeviation(), 25);
    EXPECT_FALSE(dialog.ShowPointNames());
}

TEST_F(PromptDialogs, ProximityRemembersTheRadiusPerCommandAcrossRuns)
{
    for (const char* szName : {"NearbyFeaturesToEmail", "NearbyFeaturesToFile", "ManageNearbyFeatures"})
        RemoveState(szName);
    // One row per opening, in order; each opening is a fresh run of the
    // program, so what it shows was read back from the state file.
    struct SStep {
        const char* szState;
        const char* szShown;  // the field on opening
        const char* szTyped;  // nullptr: left as shown
        bool bCancel;
        bool bOk;
        int nProximity;
        const char* szMessage;
    };
    const SStep kSteps[] = {
        {"NearbyFeaturesToEmail", "5", "12", false, true, 12, ""},
        {"ManageNearbyFeatures", "5", "3", false, true, 3, ""},
        // Export to a file; then export to the receiver, which shares its name.
        {"NearbyFeaturesToFile", "5", "7", false, true, 7, ""},
        {"NearbyFeaturesToFile", "7", "2.5", false, false, 0, "Integer value required"},
        {"NearbyFeaturesToFile", "7", nullptr, false, true, 7, ""},
        // Cancel neither answers nor remembers.
        {"NearbyFeaturesToEmail", "12", "40", true, false, 0, ""},
        {"ManageNearbyFeatures", "3", nullptr, false, true, 3, ""},
        // Empty passes: a radius below 1 takes every feature shown.
        {"NearbyFeaturesToEmail", "12", "", false, true, 0, ""},
    };
    for (const SStep& c : kSteps) {
        // A new manager for each step, so what is shown was read back from the state file.
        CStateManager psm;
        ProximityDialog dialog;
        dialog.SetStateManager(&psm);
        dialog.SetSaveDataName(c.szState);
        std::map<std::string, std::string> mapTyped;
        if (c.szTyped)
            mapTyped["m_tfProximity"] = c.szTyped;
        bool bResult = false;
        const SRun run = Drive(dialog, ProximityDialog::kLayout, mapTyped, false, c.bCancel, bResult);
        const std::string strStep = std::string(c.szState) + " " + (c.szTyped ? c.szTyped : "(kept)");
        EXPECT_EQ(run.mapShown.at("m_tfProximity").toStdString(), c.szShown) << strStep;
        EXPECT_EQ(bResult, c.bOk) << strStep;
        EXPECT_EQ(dialog.Proximity(), c.nProximity) << strStep;
        EXPECT_EQ(run.strMessage.toStdString(), c.szMessage) << strStep;
    }
}

TEST_F(PromptDialogs, TheSplitsGapLivesInTheStateOfTheEmptyName)
{
    // The empty name is its own state file, removed like the others.
    RemoveState("");
    {
        CStateManager psm;
        TimeGapDialog dialog;
        dialog.SetStateManager(&psm);
        bool bResult = false;
        Drive(dialog, TimeGapDialog::kLayout, {{"m_tfTimeGap", "2.5"}}, false, false, bResult);
        EXPECT_TRUE(bResult);
        EXPECT_DOUBLE_EQ(dialog.TimeGap(), 2.5);
    }
    CStateManager psm;
    // No save name was set, yet the gap was stored under the empty name.
    EXPECT_TRUE(psm.StateExists(""));
    TimeGapDialog dialog;
    dialog.SetStateManager(&psm);
    bool bResult = false;
    // Nothing typed: the field shows the remembered 2.5, and OK answers it.
    const SRun run = Drive(dialog, TimeGapDialog::kLayout, {}, false, false, bResult);
    EXPECT_EQ(run.mapShown.at("m_tfTimeGap").toStdString(), "2.5");
    EXPECT_TRUE(bResult);
    EXPECT_DOUBLE_EQ(dialog.TimeGap(), 2.5);
}
