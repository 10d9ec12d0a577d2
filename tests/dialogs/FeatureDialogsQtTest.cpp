// The property dialogs of points, tracks and navigation routes from their
// layouts with Qt's own widgets (offscreen), answered as a user would with
// QTest, on the main view over the demo installation with a real store.

#include "AppTestSupport.h"
#include "QtDialogSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/FeatureDialogs.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/NavRouteFeatureDialog.h"
#include "dialogs/PointFeatureDialog.h"
#include "dialogs/TrackFeatureDialog.h"
#include "dialogs/UserFeatureDialog.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/Options.h"
#include "foundation/StateManager.h"
#include "geodesy/WorldPath.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

using apptest::CAppHome;
using apptest::Child;
using apptest::CRun;
using apptest::kDemoEast;
using apptest::kDemoNorth;
using apptest::NewPoint;
using apptest::TFeature;
using apptest::WhenModal;

namespace {

// The three layouts, each with a kind of feature it edits.
struct SLayout {
    const char* szNib;
    TFeatureType type;
} const kLayouts[] = {
    {"PointFeatureDialog", eFeatureHut},
    {"TrackFeatureDialog", eFeatureTrack},
    {"NavRouteFeatureDialog", eFeatureNavigationRoute},
};

// What the user saw on opening and what became of the run.
struct SSeen {
    QString strTitle;
    std::map<std::string, QString> mapFields;  // the line fields' texts
    std::map<std::string, QString> mapCombos;  // the group combos' texts
    QString strDescription;
    bool bHidden = false;
    QString strMessage;  // a refusal's message, if any
    bool bOpenAfterMessage = false;
    // Watches still pending once the run is over do nothing.
    std::shared_ptr<bool> pAlive = std::make_shared<bool>(true);
    ~SSeen() { *pAlive = false; }
};

// What the user types: the line fields to replace, the description, whether
// to toggle "Hide on screen", and OK or Cancel.
struct SEdit {
    std::map<std::string, std::string> mapFields;
    std::map<std::string, std::string> mapCombos;
    std::optional<std::string> strDescription;
    bool bToggleHidden = false;
    bool bCancel = false;
};

// Answers the next property dialog with the edit. A refusal's message is
// acknowledged and the dialog then cancelled.
void Answer(const SEdit& p_edit, SSeen& p_seen)
{
    WhenModal<QDialog>([p_edit, &p_seen, pAlive = p_seen.pAlive](QDialog* pWindow) {
        if (!*pAlive)
            return;
        p_seen.strTitle = pWindow->windowTitle();
        for (QLineEdit* pField : pWindow->findChildren<QLineEdit*>())
            p_seen.mapFields[pField->objectName().toStdString()] = pField->text();
        for (const char* szCombo : {"m_combGroup1", "m_combGroup2"})
            p_seen.mapCombos[szCombo] = Child<QComboBox>(pWindow, szCombo)->currentText();
        p_seen.strDescription = Child<QPlainTextEdit>(pWindow, "m_tvDescription")->toPlainText();
        auto* pHide = Child<QCheckBox>(pWindow, "m_chkHideOnScreen");
        p_seen.bHidden = pHide->isChecked();
        if (const char* szDir = std::getenv("OROGRAF_GRAB_DIR"))
            pWindow->grab().save(QString(szDir) + "/" + pWindow->objectName() + ".png");
        for (const auto& [strName, strText] : p_edit.mapFields) {
            QLineEdit* pField = Child<QLineEdit>(pWindow, strName.c_str());
            pField->selectAll();
            QTest::keyClick(pField, Qt::Key_Delete);
            // As pasted: QTest types ASCII only.
            pField->insert(QString::fromStdString(strText));
        }
        for (const auto& [strName, strText] : p_edit.mapCombos)
            Child<QComboBox>(pWindow, strName.c_str())->setEditText(QString::fromStdString(strText));
        if (p_edit.strDescription)
            Child<QPlainTextEdit>(pWindow, "m_tvDescription")
                ->setPlainText(QString::fromStdString(*p_edit.strDescription));
        if (p_edit.bToggleHidden)
            QTest::keyClick(pHide, Qt::Key_Space);
        if (p_edit.bCancel) {
            QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCancel"), Qt::LeftButton);
            return;
        }
        WhenModal<QDialog>(
            [&p_seen, pWindow, pAlive](QDialog* pMessage) {
                if (!*pAlive || pMessage == pWindow)
                    return;
                p_seen.strMessage = Child<QLabel>(pMessage, "m_tfMessage")->text();
                QTest::mouseClick(Child<QPushButton>(pMessage, "m_btnOk"), Qt::LeftButton);
                QTimer::singleShot(0, [&p_seen, pWindow] {
                    p_seen.bOpenAfterMessage = pWindow->isVisible();
                    QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnCancel"), Qt::LeftButton);
                });
            },
            20);
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
}

std::string GroupState(CStateManager& p_states, const char* p_szKey)
{
    CByteStream* pStream = p_states.GetState("UserFeatureDialog");
    if (!pStream || pStream->GetSize() == 0)
        return "<none>";
    pStream->SetPosition(0);
    CParameterStreamer block(pStream, eParameterRead);
    const char* sz = block.AsString(p_szKey);
    return sz ? sz : "<none>";
}

// The real dialog on the real view; the program's window system is Qt's.
class UserFeatureDialogs : public apptest::CQtDialogTest {
protected:
    UserFeatureDialogs() : run(home)
    {
        RegisterDialogLayouts();
        run.Start();
        platform::SetWindowSystem(&m_system);
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        View().SetFeatureDialogs(dialogs);
    }

    OrografView& View() { return *run.pView; }
    void Command(const char* p_szSelector)
    {
        platform::SMenuItem item;
        item.strSelector = p_szSelector;
        View().DoCommand(item);
    }
    std::unique_ptr<CUserFeature> StoredCopy(uint32_t p_nId)
    {
        return apptest::StoredFeatureCopy(View().ObjectManager(), p_nId);
    }
    // A dialog of its own on the feature, as the view runs it.
    bool Run(CUserFeature* p_pFeature, const char* p_szNib)
    {
        std::unique_ptr<UserFeatureDialog> pDialog;
        if (std::string(p_szNib) == "PointFeatureDialog")
            pDialog = std::make_unique<PointFeatureDialog>();
        else if (std::string(p_szNib) == "TrackFeatureDialog")
            pDialog = std::make_unique<TrackFeatureDialog>();
        else
            pDialog = std::make_unique<NavRouteFeatureDialog>();
        pDialog->SetUserFeature(p_pFeature);
        pDialog->SetView(&View());
        return pDialog->DoModal(p_szNib, nullptr);
    }

    CAppHome home;
    CRun run;
};

}  // namespace

TEST_F(UserFeatureDialogs, ShowsTheFeatureAndWritesItBackOnOkOnly)
{
    struct SCase {
        const char* szNib;
        TFeatureType type;
        const char* szTitle;
    } const aCases[] = {
        {"PointFeatureDialog", eFeatureHut, "Point feature"},
        {"TrackFeatureDialog", eFeatureTrack, "Track"},
        {"NavRouteFeatureDialog", eFeatureNavigationRoute, "Navigation route"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szNib);
        TFeature p = NewPoint("Mt Holdsworth", 0, 0, c.type);
        p->SetShortName("HOLDS");
        p->SetDescription("Trig\nabove the bush line");
        p->SetGroup1("Tararua");
        p->SetHideOnScreen(true);
        run.states.GetState("UserFeatureDialog")->Clear();

        // Cancel after typing: nothing changes, nothing is kept.
        SSeen seen;
        Answer({{{"m_tfName", "Other"}}, {{"m_combGroup2", "X"}}, "Changed", true, true}, seen);
        EXPECT_FALSE(Run(p.get(), c.szNib));
        EXPECT_EQ(seen.strTitle.toStdString(), c.szTitle);
        EXPECT_EQ(seen.mapFields["m_tfName"], "Mt Holdsworth");
        EXPECT_EQ(seen.mapFields["m_tfShortName"], "HOLDS");
        EXPECT_EQ(seen.mapCombos["m_combGroup1"], "Tararua");
        EXPECT_EQ(seen.mapCombos["m_combGroup2"], "");
        EXPECT_EQ(seen.strDescription, "Trig\nabove the bush line");
        EXPECT_TRUE(seen.bHidden);
        EXPECT_STREQ(p->Name(), "Mt Holdsworth");
        EXPECT_STREQ(p->Group2(), "");
        EXPECT_STREQ(p->Description(), "Trig\nabove the bush line");
        EXPECT_TRUE(p->HideOnScreen());
        EXPECT_EQ(GroupState(run.states, "Group1"), "<none>");

        // OK: every field goes back into the feature, texts as UTF-8, and
        // the groups are kept for the next new feature.
        SSeen seenOk;
        Answer({{{"m_tfName", "Māori Saddle – hut"}, {"m_tfShortName", "MAORI"}},
                {{"m_combGroup1", "Ruahine"}, {"m_combGroup2", "Huts"}},
                "Bunks: 6\nWater tank",
                true,
                false},
               seenOk);
        EXPECT_TRUE(Run(p.get(), c.szNib));
        EXPECT_EQ(seenOk.strMessage, "");
        EXPECT_STREQ(p->Name(), "Māori Saddle – hut");
        EXPECT_STREQ(p->ShortName(), "MAORI");
        EXPECT_STREQ(p->Description(), "Bunks: 6\nWater tank");
        EXPECT_STREQ(p->Group1(), "Ruahine");
        EXPECT_STREQ(p->Group2(), "Huts");
        EXPECT_FALSE(p->HideOnScreen());
        EXPECT_EQ(GroupState(run.states, "Group1"), "Ruahine");
        EXPECT_EQ(GroupState(run.states, "Group2"), "Huts");
        // A feature not stored has nothing to undo.
        EXPECT_EQ(View().UndoStack()->Count(), 0);
    }
}

// A stored feature without a name or a colour (as an import leaves a GPX
// track): a colour typed into the real chooser is shown in the well at once,
// opaque, and stored with OK; the name stays empty. Cancel in the chooser
// keeps the well clear and the colour unset.
TEST_F(UserFeatureDialogs, AColourPickedInTheChooserIsShownAndStoredForAFeatureWithoutAName)
{
    for (const SLayout& c : kLayouts) {
        for (const bool bCancel : {false, true}) {
            SCOPED_TRACE(std::string(c.szNib) + (bCancel ? " cancelled" : ""));
            TFeature p = NewPoint("", 0, 0, c.type);
            if (c.type == eFeatureTrack)
                for (int i = 0; i < 2; ++i)
                    p->AddPathPoint(apptest::DemoPoint(i * 500, 0));
            ASSERT_EQ(p->TrackColor(), kColorNotSet);
            ASSERT_TRUE(View().MaintainUserFeature(p.get()));
            const int nUndo = View().UndoStack()->Count();
            apptest::SColourPick pick;
            WhenModal<QDialog>([&pick, bCancel](QDialog* pWindow) {
                pick = apptest::PickInWell(Child<QPushButton>(pWindow, "m_cwColor"), "#ff0000", bCancel);
                QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
            });
            EXPECT_TRUE(View().OnFeatureProperties(p.get(), nullptr));
            EXPECT_TRUE(pick.bChooserSeen);
            EXPECT_EQ(pick.start.alpha(), 255) << "the chooser opens opaque for a clear well";
            const std::unique_ptr<CUserFeature> pStored = StoredCopy(p->Id());
            ASSERT_TRUE(pStored);
            EXPECT_STREQ(pStored->Name(), "");
            if (bCancel) {
                EXPECT_NE(pick.shown, QColor(255, 0, 0));
                EXPECT_EQ(pStored->TrackColor(), kColorNotSet);
                EXPECT_EQ(View().UndoStack()->Count(), nUndo);
            } else {
                EXPECT_EQ(pick.shown, QColor(255, 0, 0));
                EXPECT_EQ(pStored->TrackColor(), 0x000000FFu) << std::hex << pStored->TrackColor();
                EXPECT_EQ(View().UndoStack()->Count(), nUndo + 1);
            }
        }
    }
}

// A name and groups stored as Windows-1252 bytes (imported before names
// were converted) show as the map draws them; OK on the untouched dialog
// leaves every stored byte as it was, and a name the user types is stored
// as UTF-8 while the untouched groups keep their bytes.
TEST_F(UserFeatureDialogs, StoredWindows1252TextsShowAsOnTheMapAndStayUntilChanged)
{
    for (const SLayout& c : kLayouts) {
        SCOPED_TRACE(c.szNib);
        TFeature p = NewPoint("Caf\xE9 Egmont", 0, 0, c.type);
        p->SetGroup1("R\xE9serve");
        p->SetGroup2("Caf\xE9s");
        if (c.type == eFeatureTrack)
            for (int i = 0; i < 2; ++i)
                p->AddPathPoint(apptest::DemoPoint(i * 500, 0));
        ASSERT_TRUE(View().MaintainUserFeature(p.get()));
        const std::string strBefore = apptest::Dump(home);
        const int nUndo = View().UndoStack()->Count();

        {
            // Its watch for a message ends with it, before the next dialog opens.
            SSeen seen;
            Answer({}, seen);
            EXPECT_TRUE(View().OnFeatureProperties(p.get(), nullptr));
            EXPECT_EQ(seen.mapFields["m_tfName"], QString::fromUtf8("Caf\xC3\xA9 Egmont"));
            EXPECT_EQ(seen.mapCombos["m_combGroup1"], QString::fromUtf8("R\xC3\xA9serve"));
            EXPECT_EQ(seen.mapCombos["m_combGroup2"], QString::fromUtf8("Caf\xC3\xA9s"));
            EXPECT_EQ(seen.strMessage, "");
        }
        EXPECT_EQ(apptest::Dump(home), strBefore);
        EXPECT_EQ(View().UndoStack()->Count(), nUndo) << "nothing changed: nothing to undo";

        SSeen seenEdit;
        SEdit edit;
        edit.mapFields["m_tfName"] = "Caf\xC3\xA9 Taranaki";
        Answer(edit, seenEdit);
        EXPECT_TRUE(View().OnFeatureProperties(p.get(), nullptr));
        const std::unique_ptr<CUserFeature> pStored = StoredCopy(p->Id());
        ASSERT_TRUE(pStored);
        EXPECT_STREQ(pStored->Name(), "Caf\xC3\xA9 Taranaki");
        EXPECT_STREQ(pStored->Group1(), "R\xE9serve");
        EXPECT_STREQ(pStored->Group2(), "Caf\xE9s");
    }
}

TEST_F(UserFeatureDialogs, EditingAStoredFeatureCanBeUndone)
{
    TFeature pHut = NewPoint("Kime Hut", -800);
    pHut->SetGroup1("Tararua");
    ASSERT_TRUE(View().MaintainUserFeature(pHut.get()));
    const uint32_t nId = pHut->Id();
    ASSERT_NE(nId, 0u);
    View().SetClosestFeature(pHut.get());

    SSeen seenCancel;
    Answer({{{"m_tfName", "Ignored"}}, {}, std::nullopt, false, true}, seenCancel);
    Command("OnPointFeatureProperties:");
    EXPECT_EQ(seenCancel.strTitle, "Point feature");
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_STREQ(StoredCopy(nId)->Name(), "Kime Hut");

    SSeen seen;
    Answer({{{"m_tfName", "Kime Hut (new)"}}, {{"m_combGroup1", "Huts"}}, std::nullopt, true, false}, seen);
    Command("OnPointFeatureProperties:");
    std::unique_ptr<CUserFeature> pStored = StoredCopy(nId);
    ASSERT_TRUE(pStored);
    EXPECT_STREQ(pStored->Name(), "Kime Hut (new)");
    EXPECT_STREQ(pStored->Group1(), "Huts");
    EXPECT_TRUE(pStored->HideOnScreen());
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_EQ(View().UndoStack()->Peek()->Reason(), emrEdit);

    View().OnEditUndo();
    pStored = StoredCopy(nId);
    ASSERT_TRUE(pStored);
    EXPECT_STREQ(pStored->Name(), "Kime Hut");
    EXPECT_STREQ(pStored->Group1(), "Tararua");
    EXPECT_FALSE(pStored->HideOnScreen());
}

TEST_F(UserFeatureDialogs, NewPointFeatureIsStoredWithTheTypedName)
{
    View().SetContextPoint(CProjectedPoint(kDemoEast + 300, kDemoNorth - 200));
    SSeen seen;
    Answer({{{"m_tfName", "Field Hut"}}, {{"m_combGroup1", "Tararua"}}, std::nullopt, false, false}, seen);
    Command("OnNewPointFeature:");
    EXPECT_EQ(seen.strTitle, "Point feature");
    EXPECT_EQ(seen.mapFields["m_tfName"], "Z1");
    ASSERT_EQ(View().UserFeatureMemoryTable()->Count(), 1);
    const auto nId = static_cast<uint32_t>(View().UserFeatureMemoryTable()->AsInt(0, "Id"));
    std::unique_ptr<CUserFeature> pStored = StoredCopy(nId);
    ASSERT_TRUE(pStored);
    EXPECT_STREQ(pStored->Name(), "Field Hut");
    EXPECT_STREQ(pStored->Group1(), "Tararua");
    EXPECT_EQ(pStored->Root().ProjectedPoint(), CProjectedPoint(kDemoEast + 300, kDemoNorth - 200));
    // A new point is recorded as new, not as an edit.
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_NE(View().UndoStack()->Peek()->Reason(), emrEdit);
    EXPECT_EQ(GroupState(run.states, "Group1"), "Tararua");
}

// Each layout as a user works it: typing the name makes the short name, a
// colour picked in the colour dialog is stored, Reverse shows the ends
// swapped, and a description with CR LF line ends that the user left alone
// is stored as it was (Qt's text view gives LF back).
TEST_F(UserFeatureDialogs, EachLayoutWorkedAsAUserWould)
{
    View().Options()->SetGPSExtendedCharSet(false);
    for (const SLayout& c : kLayouts) {
        SCOPED_TRACE(c.szNib);
        TFeature p = NewPoint("Kime", 0, 0, c.type);
        p->SetDescription("Bunks: 20\r\nWater: tank");
        if (c.type == eFeatureTrack)
            for (int i = 0; i < 3; ++i)
                p->AddPathPoint(apptest::DemoPoint(i * 500, i * 300));
        struct {
            QString strShort;
            QString strPositionBefore;
            QString strPositionAfter;
            bool bColourDialog = false;
        } seen;
        WhenModal<QDialog>([&seen](QDialog* pWindow) {
            if (const char* szDir = std::getenv("OROGRAF_GRAB_DIR"))
                pWindow->grab().save(QString(szDir) + "/" + pWindow->objectName() + ".png");
            auto* pName = Child<QLineEdit>(pWindow, "m_tfName");
            pName->setFocus();
            QTest::keyClick(pName, Qt::Key_End);
            QTest::keyClicks(pName, " Hut");
            seen.strShort = Child<QLineEdit>(pWindow, "m_tfShortName")->text();
            WhenModal<QColorDialog>([&seen](QColorDialog* pPicker) {
                seen.bColourDialog = true;
                pPicker->setCurrentColor(QColor(10, 200, 30));
                pPicker->accept();
            });
            QTest::mouseClick(Child<QPushButton>(pWindow, "m_cwColor"), Qt::LeftButton);
            if (auto* pReverse = pWindow->findChild<QPushButton*>("m_btnReverse")) {
                auto* pPosition = Child<QLabel>(pWindow, "m_tfPosition");
                seen.strPositionBefore = pPosition->text();
                QTest::mouseClick(pReverse, Qt::LeftButton);
                seen.strPositionAfter = pPosition->text();
            }
            QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
        });
        ASSERT_TRUE(Run(p.get(), c.szNib));
        EXPECT_EQ(seen.strShort, "KIME HUT");
        EXPECT_STREQ(p->ShortName(), "KIME HUT");
        EXPECT_STREQ(p->Name(), "Kime Hut");
        EXPECT_TRUE(seen.bColourDialog);
        EXPECT_EQ(p->TrackColor(), 0x001EC80Au) << std::hex << p->TrackColor();
        EXPECT_STREQ(p->Description(), "Bunks: 20\r\nWater: tank");
        if (c.type == eFeatureTrack) {
            EXPECT_NE(seen.strPositionBefore, seen.strPositionAfter);
            EXPECT_FALSE(seen.strPositionBefore.isEmpty());
            // The path keeps no grid of its own before it is stored: compare latitudes.
            EXPECT_EQ(p->Path()->First().Latitude(), apptest::DemoPoint(1000, 600).Latitude());
        }
    }
}

// The name field stops at the length a name keeps as the user types: the
// letters typed past it, and a letter typed into the full field, go nowhere,
// and the field holds what is stored.
TEST_F(UserFeatureDialogs, TheNameFieldStopsAtTheNameLimitAsTheUserTypes)
{
    std::string strTyped;
    while (strTyped.size() < 120)
        strTyped += "Kaimanawa ";
    const std::string strKept = strTyped.substr(0, kMaxFeatureNameLength);
    TFeature p = NewPoint("Hut", 0, 0, eFeatureHut);
    QString strAfterTyping, strAfterInsert;
    WhenModal<QDialog>([&](QDialog* pWindow) {
        auto* pName = Child<QLineEdit>(pWindow, "m_tfName");
        pName->setFocus();
        pName->selectAll();
        QTest::keyClicks(pName, QString::fromStdString(strTyped));
        strAfterTyping = pName->text();
        QTest::keyClick(pName, Qt::Key_Home);
        QTest::keyClicks(pName, "Z");
        strAfterInsert = pName->text();
        if (const char* szDir = std::getenv("OROGRAF_GRAB_DIR"))
            pWindow->grab().save(QString(szDir) + "/name-limit.png");
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(Run(p.get(), "PointFeatureDialog"));
    EXPECT_EQ(strAfterTyping.toStdString(), strKept);
    EXPECT_EQ(strAfterInsert.toStdString(), strKept);
    EXPECT_EQ(p->Name(), strKept);
}

// A photo moved in the chooser, opened from the property dialog's button,
// shows in the dialog's list at once and reaches the feature with OK.
TEST_F(UserFeatureDialogs, APhotoMovedInTheChooserReachesTheFeatureWithOk)
{
    TFeature p = NewPoint("Kime Hut");
    for (const char* sz : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"})
        p->PhotoPaths()->AddString(sz);
    QString strShown;
    WhenModal<QDialog>([&strShown](QDialog* pWindow) {
        WhenModal<QDialog>([pWindow](QDialog* pChooser) {
            if (pChooser == pWindow)
                return;
            auto* pTable = Child<QTableView>(pChooser, "m_tv");
            const QRect rect = pTable->visualRect(pTable->model()->index(2, 0));
            QTest::mouseClick(pTable->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseClick(Child<QPushButton>(pChooser, "m_btnUp"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(pChooser, "m_btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnPhotos"), Qt::LeftButton);
        strShown = Child<QLineEdit>(pWindow, "m_tfPhotoPaths")->text();
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(Run(p.get(), "PointFeatureDialog"));
    EXPECT_EQ(strShown, "a.jpg,c.jpg,b.jpg");
    EXPECT_EQ(std::string(p->PhotoPaths()->GetAtConst(1)), "/p/c.jpg");
}

// Change position opens the coordinate search at the point; the typed grid
// position shows in the dialog at once and becomes the feature's on OK,
// with the altitude of the altitude field.
TEST_F(UserFeatureDialogs, ChangePositionThroughTheCoordinateSearch)
{
    TFeature p = NewPoint("Kime Hut");
    struct {
        QString strEast;
        QString strBefore;
        QString strAfter;
    } seen;
    WhenModal<QDialog>([&seen](QDialog* pWindow) {
        auto* pPosition = Child<QLabel>(pWindow, "m_tfPosition");
        seen.strBefore = pPosition->text();
        WhenModal<QDialog>([pWindow, &seen](QDialog* pSearch) {
            if (pSearch == pWindow)
                return;
            auto* pEast = Child<QLineEdit>(pSearch, "m_tfEast");
            auto* pNorth = Child<QLineEdit>(pSearch, "m_tfNorth");
            seen.strEast = pEast->text();
            pEast->setText("1692000");
            pNorth->setText("5652000");
            QTest::mouseClick(Child<QPushButton>(pSearch, "m_btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnPosition"), Qt::LeftButton);
        seen.strAfter = pPosition->text();
        Child<QLineEdit>(pWindow, "m_tfAltitude")->setText("777");
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(Run(p.get(), "PointFeatureDialog"));
    EXPECT_TRUE(seen.strEast.contains("1691234")) << seen.strEast.toStdString();
    EXPECT_TRUE(seen.strAfter.contains("E1692000 N5652000")) << seen.strAfter.toStdString();
    EXPECT_NE(seen.strAfter, seen.strBefore);
    EXPECT_EQ(p->Root().ProjectedPoint(), CProjectedPoint(1692000, 5652000));
    EXPECT_EQ(p->Root().Altitude(), 777);
}

// The route layout as a user works it: the points with their legs, a click
// on a row and Move up (the selection follows the point), a right click on
// another row selects it alone and pops up the menu, whose "Remove from
// route" takes that point out; OK gives the route the new order.
TEST_F(UserFeatureDialogs, RouteLayoutWorkedAsAUserWould)
{
    TFeature pRoute = NewPoint("Ridge route", 0, 0, eFeatureNavigationRoute);
    std::vector<uint32_t> an;
    for (int i = 0; i < 3; ++i) {
        TFeature pPoint = NewPoint(("P" + std::to_string(i)).c_str(), 0, i * 1000);
        ASSERT_TRUE(View().MaintainUserFeature(pPoint.get()));
        an.push_back(pPoint->Id());
        pRoute->AddNavigationPoint(pPoint.get());
    }
    ASSERT_TRUE(View().MaintainUserFeature(pRoute.get()));
    pRoute->SetProjection(static_cast<EProjection>(View().Projection()));
    struct {
        QStringList astrHeader;
        QString strLeg;
        QString strPosition;
        QStringList astrAfterUp;
        int iSelectedAfterUp = -1;
        bool bUpEnabledAfterUp = true;
        QStringList astrMenu;
        QStringList astrAfterRemove;
    } seen;
    WhenModal<QDialog>([&seen](QDialog* pWindow) {
        auto* pTable = Child<QTableView>(pWindow, "m_tv");
        QAbstractItemModel* pModel = pTable->model();
        const auto names = [pModel] {
            QStringList astr;
            for (int i = 0; i < pModel->rowCount(); ++i)
                astr << pModel->index(i, 0).data().toString();
            return astr;
        };
        for (int i = 0; i < pModel->columnCount(); ++i)
            seen.astrHeader << pModel->headerData(i, Qt::Horizontal).toString();
        seen.strLeg = pModel->index(1, 3).data().toString();
        seen.strPosition = Child<QLabel>(pWindow, "m_tfPosition")->text();
        if (const char* szDir = std::getenv("OROGRAF_GRAB_DIR"))
            pWindow->grab().save(QString(szDir) + "/NavRouteFeatureDialog-points.png");
        QTest::mouseClick(pTable->viewport(), Qt::LeftButton, {}, pTable->visualRect(pModel->index(2, 0)).center());
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnUp"), Qt::LeftButton);
        seen.astrAfterUp = names();
        const QModelIndexList selected = pTable->selectionModel()->selectedRows();
        seen.iSelectedAfterUp = selected.size() == 1 ? selected.front().row() : -1;
        seen.bUpEnabledAfterUp = Child<QPushButton>(pWindow, "m_btnUp")->isEnabled();
        QTimer::singleShot(50, [&seen] {
            if (auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QAction* pRemove = nullptr;
                for (QAction* p : pMenu->actions()) {
                    seen.astrMenu << (p->isSeparator() ? "-" : p->text());
                    if (p->text() == "Remove from route")
                        pRemove = p;
                }
                if (pRemove) {
                    pMenu->setActiveAction(pRemove);
                    QTest::keyClick(pMenu, Qt::Key_Return);
                } else {
                    pMenu->close();
                }
            }
        });
        QTest::mouseClick(pTable->viewport(), Qt::RightButton, {}, pTable->visualRect(pModel->index(0, 0)).center());
        seen.astrAfterRemove = names();
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(Run(pRoute.get(), "NavRouteFeatureDialog"));
    EXPECT_EQ(seen.astrHeader, (QStringList{"Name", "East", "North", "Leg length", "Bearing (true)"}));
    EXPECT_EQ(seen.strLeg, " 1.00 km");
    EXPECT_FALSE(seen.strPosition.isEmpty());
    EXPECT_EQ(seen.astrAfterUp, (QStringList{"P0", "P2", "P1"}));
    EXPECT_EQ(seen.iSelectedAfterUp, 1);
    EXPECT_TRUE(seen.bUpEnabledAfterUp);
    EXPECT_EQ(seen.astrMenu, (QStringList{"Properties", "Go to", "-", "Move Down", "Remove from route"}));
    EXPECT_EQ(seen.astrAfterRemove, (QStringList{"P2", "P1"}));
    ASSERT_EQ(pRoute->NavigationPoints()->Count(), 2);
    EXPECT_EQ(pRoute->NavigationPoints()->ItemId(0), an[2]);
    EXPECT_EQ(pRoute->NavigationPoints()->ItemId(1), an[1]);
}
