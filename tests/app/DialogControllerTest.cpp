// The dialog base and the small dialogs driven through the scripted window
// system: validation, histories, table layouts, the close box, modeless
// lifetimes, progress and Cancel, the text window's save, colours.
#include "app/DialogController.h"
#include "app/MessageDialog.h"
#include "app/OrografUtilities.h"
#include "app/ProgressDialog.h"
#include "app/TextEditorDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "platform/ui/RunLoopModes.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include "TestSupport.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

#include <stdexcept>

using platform::fake::CDialogWindow;
using platform::fake::CFakeWindowSystem;

namespace {

class DialogTest : public testing::Test {
protected:
    // The fields are built in declaration order, so m_tmp exists before its folder path is handed
    // to m_system here; swapping the two field declarations would pass a path from an
    // unconstructed folder. Install runs before any test body, so every dialog the test creates
    // meets the scripted system.
    DialogTest() : m_system(m_tmp.File("state/Frames")) { m_system.Install(); }

    // Expects one message dialog; records its title, text and place.
    void ExpectMessage()
    {
        // Registers a script for the next modal run of the message layout. It records what the
        // user would see, then presses OK so that run ends and control returns to the code that
        // opened the message.
        m_system.ExpectModal("MessageDialog", [this](CDialogWindow& p_window) {
            m_strTitle = p_window.Title();
            m_strMessage = p_window.Label("m_tfMessage")->Text();
            // The top-left is kept so a test can tell whether the message opened under a field or
            // at the window's centre.
            m_topLeft = p_window.TopLeft();
            p_window.Press("OnOk");
            return 0;
        });
    }

    testsupport::CTempFolder m_tmp;
    CFakeWindowSystem m_system;
    std::string m_strTitle;
    std::string m_strMessage;
    // Stays empty until a message dialog has been shown, so a comparison against a point fails if
    // no message appeared.
    std::optional<platform::SScreenPoint> m_topLeft;
};

// A dialog with one field, checked by the test's choice of helper.
class CFieldDialog : public DialogController {
public:
    // The validation hook. Tests that only cancel or use the close box leave it empty. That holds
    // only while those paths don't call ValidateDialogData, since calling an empty std::function
    // throws.
    std::function<bool(DialogController&, platform::ITextField*)> check;
    // Counts SaveDialogData calls; bLastSave keeps the OK flag of the most recent one, true for OK
    // and false for Cancel or close.
    int nSaves = 0;
    bool bLastSave = true;

    // Every check reads the field named m_tfValue, which is the field each script fills in and
    // positions.
    bool ValidateDialogData() override { return check(*this, m_pWindow->TextField("m_tfValue")); }
    void SaveDialogData(bool p_bOk) override
    {
        ++nSaves;
        bLastSave = p_bOk;
    }
};

}  // namespace

// From the table, the integer check accepts text made only of digits, minus signs and spaces, and
// rejects dots, letters and tabs. The decimal check accepts digits, dots and spaces but not minus
// or comma. The range check first applies the integer character rule, giving the integer message.
// It then takes the leading value, letting empty text and 0 through, as well as 6 to 255.
TEST_F(DialogTest, FieldValidationAcceptsOrShowsTheFixedMessageUnderTheField)
{
    using F = std::function<bool(DialogController&, platform::ITextField*)>;
    // The three helpers are adapted to one signature so each case can pick its check.
    const F integer = [](DialogController& d, platform::ITextField* f) { return d.ValidateIntegerTextField(f); };
    const F decimal = [](DialogController& d, platform::ITextField* f) { return d.ValidateDecimalTextField(f); };
    const F range = [](DialogController& d, platform::ITextField* f) { return d.ValidateIntegerRangeTextField(f, 6, 255); };
    const char* kInteger = "Integer value required";
    const char* kDecimal = "Decimal value required";
    const char* kRange = "Integer value between 6 and 255 is required";
    struct Case {
        const char* szWhat;
        // A reference is enough because integer, decimal and range live for the whole test, past
        // the array that refers to them.
        const F& check;
        const char* szText;
        const char* szMessage;  // null: valid
    } const aCases[] = {
        {"integer", integer, "", nullptr},
        {"integer", integer, "  42 ", nullptr},
        {"integer", integer, "1-2", nullptr},
        {"integer", integer, "--", nullptr},
        {"integer", integer, "99999999999", nullptr},
        {"integer", integer, "-3.5", kInteger},
        {"integer", integer, "1.2.3", kInteger},
        {"integer", integer, "12a", kInteger},
        {"integer", integer, "4\t", kInteger},
        {"decimal", decimal, "1.2.3", nullptr},
        {"decimal", decimal, " 3.25 ", nullptr},
        {"decimal", decimal, "", nullptr},
        {"decimal", decimal, "-3.5", kDecimal},
        {"decimal", decimal, "1,5", kDecimal},
        {"decimal", decimal, "99999999999", nullptr},
        {"range", range, "", nullptr},
        {"range", range, "0", nullptr},
        {"range", range, "6", nullptr},
        {"range", range, "255", nullptr},
        {"range", range, "5", kRange},
        {"range", range, "256", kRange},
        {"range", range, "-7", kRange},
        {"range", range, "1-2", kRange},     // its value is 1
        {"range", range, "10-2", nullptr},   // its value is 10
        {"range", range, "-", nullptr},      // its value is 0
        {"range", range, "99999999999", kRange},
        {"range", range, "-3.5", kInteger},
        {"range", range, "1.2.3", kInteger},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::string(c.szWhat) + " \"" + c.szText + "\"");
        CFieldDialog dialog;
        dialog.check = c.check;
        // Cleared per case so a message left from an earlier failing case cannot satisfy this one.
        m_strMessage.clear();
        m_system.ExpectModal("FieldDialog", [&](CDialogWindow& p_window) {
            auto* pField = static_cast<platform::fake::CTextField*>(p_window.TextField("m_tfValue"));
            pField->strText = c.szText;
            // The field's bottom-left is pinned at (311, 222). The expected message top-left
            // equals this point, which shows the message is anchored under the failing field.
            pField->bottomLeft = {311, 222};
            if (c.szMessage)
                ExpectMessage();
            p_window.Press("OnOk");
            // After the press, a failure leaves focus on the field and the dialog still running,
            // while success has already ended the run.
            EXPECT_EQ(pField->bFocused, c.szMessage != nullptr) << "the failing field gets the focus";
            EXPECT_EQ(p_window.InModalRun() && p_window.IsVisible(), c.szMessage != nullptr)
                << "the dialog stays open only when the check fails";
            if (c.szMessage)
                p_window.Press("OnCancel");
            return 0;
        });
        // True only when the check passed and OK ended the run.
        EXPECT_EQ(dialog.DoModal("FieldDialog", nullptr), c.szMessage == nullptr);
        if (c.szMessage) {
            EXPECT_EQ(m_strTitle, "Error");
            EXPECT_EQ(m_strMessage, c.szMessage);
            EXPECT_EQ(m_topLeft, (platform::SScreenPoint{311, 222})) << "the message opens under the field";
        }
        // Exactly one save per run, whether it ended by a passing OK or by Cancel after a failure.
        EXPECT_EQ(dialog.nSaves, 1);
    }
}

// Per the cases, the value skips leading spaces, takes one optional sign and stops at the first
// non-digit. "--3" stops at its second minus and gives 0, and "12.9" gives 12. Overflow clamps:
// "99999999999" gives INT_MAX.
TEST(DialogController, FieldIntegerValueIsTheSaturatedLeadingInteger)
{
    struct Case {
        const char* szText;
        int nValue;
    } const aCases[] = {
        {"1-2", 1},   {"-", 0},         {"", 0},           {"  -12x", -12},          {"+7", 7},
        {"12.9", 12}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"--3", 0},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(DialogController::FieldIntegerValue(c.szText), c.nValue) << c.szText;
}

// Reading the frame as x, y, width, height, its centre is (100 + 300/2, 200 + 100/2) = (250, 250).
// With no anchor, the message's top-left lands on that point.
TEST_F(DialogTest, DisplayMessageWithoutAnchorOpensAtTheWindowCentre)
{
    CFieldDialog dialog;
    m_system.ExpectModal("FieldDialog", [&](CDialogWindow& p_window) {
        p_window.SetFrame({100, 200, 300, 100});
        ExpectMessage();
        // The markup-like text reaches the label unchanged.
        dialog.DisplayMessage("Information", "Done <b>now</b>", nullptr);
        return 0;
    });
    dialog.DoModal("FieldDialog", nullptr);
    EXPECT_EQ(m_strTitle, "Information");
    EXPECT_EQ(m_strMessage, "Done <b>now</b>");
    EXPECT_EQ(m_topLeft, (platform::SScreenPoint{250, 250}));
}

// The close box ends the run as Cancel, and a second close of the ended window must not save
// again. A dialog ended by OK closes its window exactly once.
TEST_F(DialogTest, CloseBoxEndsAModalRunAsCancelWithOneSave)
{
    CFieldDialog dialog;
    m_system.ExpectModal("FieldDialog", [](CDialogWindow& p_window) {
        p_window.Close();  // the close box (Escape closes the window the same way)
        // The repeated close checks that an ended run ignores a further close.
        p_window.Close();
        return 1;
    });
    EXPECT_FALSE(dialog.DoModal("FieldDialog", nullptr));
    EXPECT_EQ(dialog.nSaves, 1);
    EXPECT_FALSE(dialog.bLastSave);
    EXPECT_FALSE(dialog.Visible());
    CFieldDialog ok;
    // This dialog's check always passes, so OK ends the run with a save flagged true.
    ok.check = [](DialogController&, platform::ITextField*) { return true; };
    m_system.ExpectModal("FieldDialog", [](CDialogWindow& p_window) {
        p_window.Press("OnOk");
        // Inside the press, OK has already closed the window once.
        EXPECT_EQ(p_window.CloseCount(), 1);
        return 0;
    });
    EXPECT_TRUE(ok.DoModal("FieldDialog", nullptr));
    EXPECT_EQ(ok.nSaves, 1);
    EXPECT_TRUE(ok.bLastSave);
}

// A dialog that overrides HelpPage opens that page. The plain dialog opens "index", and the
// desktop records the pages in the order asked.
TEST_F(DialogTest, HelpButtonOpensTheDialogsAnchor)
{
    // Derives from CFieldDialog only to override HelpPage; neither run here presses OK, so its
    // empty check is never called.
    struct CHelped : CFieldDialog {
        std::string HelpPage() override { return "Options"; }
    } helped;
    CFieldDialog plain;
    for (CFieldDialog* pDialog : {static_cast<CFieldDialog*>(&helped), &plain}) {
        m_system.ExpectModal("FieldDialog", [](CDialogWindow& p_window) {
            p_window.Press("OnHelp");
            p_window.Press("OnCancel");
            return 0;
        });
        pDialog->DoModal("FieldDialog", nullptr);
    }
    EXPECT_EQ(m_system.desktop.astrHelp, (std::vector<std::string>{"Options", "index"}));
}

// With only MessageDialog known, both the modal and the modeless path fail at once, before any
// script, load or save runs.
TEST_F(DialogTest, UnknownLayoutFailsWithoutRunning)
{
    m_system.SetKnownLayouts({"MessageDialog"});
    CFieldDialog dialog;
    EXPECT_FALSE(dialog.DoModal("NoSuchDialog", nullptr));
    EXPECT_FALSE(dialog.Create("NoSuchDialog", nullptr));
    EXPECT_EQ(dialog.nSaves, 0);
    EXPECT_TRUE(m_system.astrModalRuns.empty());
}

namespace {

// Logs each stage of its life into a vector owned by the test. The vector must outlive the dialog,
// because deletion can come later from deferred work.
class CModeless : public DialogController {
public:
    explicit CModeless(std::vector<std::string>& p_astrLog) : m_astrLog(p_astrLog) {}
    // The destructor's entry shows exactly when the dialog was deleted, by itself or by its owner.
    ~CModeless() override { m_astrLog.push_back("deleted"); }
    // The autosave name is the key the frame store uses for this dialog's window.
    std::string AutoSaveName() override { return "Modeless"; }
    void LoadDialogData() override { m_astrLog.push_back("load"); }
    void SaveDialogData(bool p_bOk) override { m_astrLog.push_back(p_bOk ? "save YES" : "save NO"); }

private:
    std::vector<std::string>& m_astrLog;
};

}  // namespace

TEST_F(DialogTest, ModelessDialogDeletesItselfAfterItsCloseHandlerUnlessItsOwnerKeepsIt)
{
    std::vector<std::string> astrLog;
    platform::fake::CDialogWindow parent(m_system, "Main");
    {
        // Allocated on the heap with nothing else deleting it; deferred work after its close must
        // delete it.
        auto* pDialog = new CModeless(astrLog);
        ASSERT_TRUE(pDialog->Create("Modeless", &parent));
        pDialog->Show(true);
        CDialogWindow* pWindow = m_system.Window("Modeless");
        ASSERT_TRUE(pWindow);
        EXPECT_EQ(pWindow->Parent(), &parent);
        EXPECT_TRUE(pDialog->Visible());
        pWindow->Press("OnOk");
        // Load came at creation and the OK save at close. No "deleted" yet, because the object
        // still runs its close handler.
        EXPECT_EQ(astrLog, (std::vector<std::string>{"load", "save YES"})) << "not deleted inside its close handler";
        // Closing detaches the window from its parent.
        EXPECT_EQ(pWindow->Parent(), nullptr);
        // Deferred work runs the deletion, and the window is gone with it.
        m_system.RunDeferred();
        EXPECT_EQ(astrLog.back(), "deleted");
        EXPECT_EQ(m_system.Window("Modeless"), nullptr);
    }
    astrLog.clear();
    {
        // A stack object, so SetDontAutoRelease(true) is required; otherwise the deferred step
        // would delete storage it does not own.
        CModeless kept(astrLog);
        kept.SetDontAutoRelease(true);
        ASSERT_TRUE(kept.Create("Modeless", &parent));
        kept.Show(true);
        // The close box saves with false, as Cancel does.
        m_system.Window("Modeless")->Close();  // the close box
        m_system.RunDeferred();
        EXPECT_EQ(astrLog, (std::vector<std::string>{"load", "save NO"}));
        EXPECT_FALSE(kept.Visible());
        // The dialog stays marked as closing after it is hidden.
        EXPECT_TRUE(kept.Closing());
    }
    // This entry comes from the stack object's destructor at the end of its scope, proving only
    // the owner deleted it.
    EXPECT_EQ(astrLog.back(), "deleted");
}

// The stored frame (40, 50, 600, 500) is reused only where it fits. On the third screen, which
// starts at x = 1000, x = 40 lies off screen and moves to 1000. The 600 by 500 size fits the 800
// by 600 screen and is kept. A window that is not resizable keeps the stored place but its
// layout's 320 by 180 size.
TEST_F(DialogTest, FramesRestoredOnlyWhereTheyFitTheWindow)
{
    platform::CFrameStore& frames = m_system.Frames();
    ASSERT_TRUE(frames.Set("Modeless", {40, 50, 600, 500}));
    std::vector<std::string> astrLog;
    struct Case {
        bool bResizable;
        std::vector<platform::SFrame> aScreens;
        platform::SFrame expected;
    } const aCases[] = {
        {true, {{0, 0, 1920, 1080}}, {40, 50, 600, 500}},
        {false, {{0, 0, 1920, 1080}}, {40, 50, 320, 180}},            // the layout's own size
        {true, {{1000, 0, 800, 600}}, {1000, 50, 600, 500}},          // that screen is gone
    };
    for (const Case& c : aCases) {
        // The screen set is replaced per case, before the window is created.
        m_system.aScreens = c.aScreens;
        CModeless dialog(astrLog);
        dialog.SetDontAutoRelease(true);
        // The window's resizability comes from its layout, before the frame.
        ASSERT_TRUE(dialog.Create("Modeless", nullptr));
        auto* pWindow = m_system.Window("Modeless");
        // Resizability and the layout frame are set before the autosave name, because the stored
        // frame is applied when the name is set.
        pWindow->SetResizable(c.bResizable);
        pWindow->SetFrame({200, 150, 320, 180});
        pWindow->SetAutosaveName("Modeless");
        EXPECT_EQ(pWindow->Frame(), c.expected) << c.bResizable;
    }
    // A damaged entry leaves the window where the layout put it.
    testsupport::WriteWholeFile(frames.Path(), "Dialog\t1 2 x 4\n");
    // A new store reads the file afresh, so the hand-written line is what it parses.
    platform::CFrameStore fresh(frames.Path());
    EXPECT_FALSE(fresh.Get("Dialog"));
}

// Trimmed non-empty text goes first. An existing entry moves to the front instead of repeating,
// blank text adds nothing, and the list is cut to 16. So "Hut" on 16 items drops t15, and "t3"
// keeps all 16 with t3 moved up.
TEST_F(DialogTest, ComboHistoryKeepsCurrentTextFirstNoRepeatsAtMostSixteen)
{
    auto history = [](int p_n) {
        std::vector<std::string> astr;
        for (int i = 0; i < p_n; ++i)
            astr.push_back("t" + std::to_string(i));
        return astr;
    };
    // Puts the front entries before the history and cuts the result to p_nMax, mirroring the rule
    // being checked.
    auto with = [](std::vector<std::string> p_astr, std::vector<std::string> p_astrFront, size_t p_nMax = 16) {
        p_astr.insert(p_astr.begin(), p_astrFront.begin(), p_astrFront.end());
        if (p_astr.size() > p_nMax)
            p_astr.resize(p_nMax);
        return p_astr;
    };
    struct Case {
        int nItems;
        const char* szText;
        std::vector<std::string> astrExpected;
    };
    const std::vector<Case> aCases = {
        {0, "Hut", {"Hut"}},
        {0, "", {}},
        {0, "  ", {}},
        {3, "Hut", {"Hut", "t0", "t1", "t2"}},
        {3, "t2", {"t2", "t0", "t1"}},
        {3, " t1 ", {"t1", "t0", "t2"}},
        {3, "", {"t0", "t1", "t2"}},
        {16, "Hut", with(history(15), {"Hut"})},
        {16, "t15", with(history(15), {"t15"})},
        {16, "t3", with({"t0", "t1", "t2", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11", "t12", "t13", "t14", "t15"},
                        {"t3"})},
        {16, "", history(16)},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::to_string(c.nItems) + " items, text \"" + c.szText + "\"");
        // Each write block ends with its scope, so its streamer's work is done before the stream
        // is rewound and read.
        CByteStream stream;
        {
            CParameterStreamer block(&stream, eParameterWrite);
            CAsciiStringVector list;
            for (const std::string& str : history(c.nItems))
                list.AddString(str.c_str());
            block.WriteAsStringVector("History", &list);
        }
        CFieldDialog dialog;
        platform::fake::CComboBox combo;
        stream.SetPosition(0);
        {
            CParameterStreamer block(&stream, eParameterRead);
            dialog.LoadComboData(&combo, &block, "History");
        }
        // Loading fills the items in stored order and selects the first one as the text, or leaves
        // it empty for no history.
        EXPECT_EQ(combo.astrItems, history(c.nItems));
        EXPECT_EQ(combo.strText, c.nItems ? "t0" : "") << "the first entry selected";
        combo.strText = c.szText;
        CByteStream saved;
        {
            CParameterStreamer block(&saved, eParameterWrite);
            dialog.SaveComboData(&combo, &block, "History");
        }
        saved.SetPosition(0);
        CParameterStreamer block(&saved, eParameterRead);
        CAsciiStringVector list;
        block.ReadStringVector("History", &list);
        std::vector<std::string> astr;
        for (int i = 0; i < list.Count(); ++i)
            astr.push_back(list.GetAtConst(i));
        EXPECT_EQ(astr, c.astrExpected);
    }
}

namespace {

// Every column starts 50 wide, the width any column keeps when the stored layout gives it no valid
// size.
platform::fake::CTableColumns Columns(std::vector<std::string> p_astr)
{
    platform::fake::CTableColumns columns;
    for (const std::string& str : p_astr)
        columns.aColumns.push_back({str, 50});
    return columns;
}

// Each column ends with a space, which is why every expected string has a trailing space.
std::string Describe(const platform::fake::CTableColumns& p_columns)
{
    std::string str;
    for (const auto& column : p_columns.aColumns)
        str += column.strIdentifier + ":" + std::to_string(column.nWidth) + " ";
    return str;
}

// Writes a layout state by hand, as an older or damaged program left it.
void WriteLayout(CStateManager& p_sm, const char* p_szState, const std::vector<std::pair<std::string, std::string>>& p_a)
{
    // Clearing removes the previous case's keys, so each case loads only what it wrote.
    CByteStream* pStream = p_sm.GetState(p_szState);
    pStream->Clear();
    // Counts and widths are written as strings too, as the damaged cases need.
    CParameterStreamer block(pStream, eParameterWrite);
    for (const auto& [strKey, strValue] : p_a)
        block.WriteAsString(strKey.c_str(), strValue.c_str());
}

}  // namespace

TEST_F(DialogTest, TableLayoutRoundTripsAndSurvivesRemovedMovedAndDamagedColumns)
{
    CStateManager sm;
    CFieldDialog dialog;
    dialog.SetStateManager(&sm);

    platform::fake::CTableColumns saved = Columns({"Name", "Type", "Group", "Date"});
    saved.Move(3, 0);
    saved.SetWidth(0, 120);
    saved.SetWidth(2, 77);
    dialog.SaveTableViewLayout(&saved, "ManageTableView");
    // The restored table starts in default order, so loading must reorder and resize it to match
    // the saved one.
    platform::fake::CTableColumns restored = Columns({"Name", "Type", "Group", "Date"});
    dialog.LoadTableViewLayout(&restored, "ManageTableView");
    EXPECT_EQ(Describe(restored), Describe(saved));

    // Named columns move to the front in stored order with their stored widths. Unknown names and
    // repeats are skipped, and the rest follow in default order at 50. In the first case, "Gone"
    // is skipped, giving Date 60, Name 70 and Type 80, then Group 50. A negative count changes
    // nothing, and widths of 0 or less, or too large, stay 50.
    struct Case {
        const char* szWhat;
        std::vector<std::pair<std::string, std::string>> aState;
        const char* szExpected;
    } const aCases[] = {
        {"a removed column takes no place",
         {{"Count", "4"}, {"Name0", "Gone"}, {"Size0", "90"}, {"Name1", "Date"}, {"Size1", "60"},
          {"Name2", "Name"}, {"Size2", "70"}, {"Name3", "Type"}, {"Size3", "80"}},
         "Date:60 Name:70 Type:80 Group:50 "},
        {"names past the table's columns",
         {{"Count", "6"}, {"Name0", "Gone"}, {"Name1", "Old"}, {"Name2", "Group"}, {"Name3", "Type"},
          {"Name4", "Date"}, {"Name5", "Name"}},
         "Group:50 Type:50 Date:50 Name:50 "},
        {"a count larger than the names", {{"Count", "2000000000"}, {"Name0", "Type"}, {"Size0", "33"}},
         "Type:33 Name:50 Group:50 Date:50 "},
        {"a negative count", {{"Count", "-4"}, {"Name0", "Type"}}, "Name:50 Type:50 Group:50 Date:50 "},
        {"widths of 0 or less, or absurd",
         {{"Count", "3"}, {"Name0", "Type"}, {"Size0", "0"}, {"Name1", "Group"}, {"Size1", "-40"},
          {"Name2", "Date"}, {"Size2", "99999999"}},
         "Type:50 Group:50 Date:50 Name:50 "},
        {"a name twice", {{"Count", "3"}, {"Name0", "Date"}, {"Name1", "Date"}, {"Name2", "Name"}},
         "Date:50 Name:50 Type:50 Group:50 "},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        WriteLayout(sm, "Layout", c.aState);
        platform::fake::CTableColumns columns = Columns({"Name", "Type", "Group", "Date"});
        dialog.LoadTableViewLayout(&columns, "Layout");
        EXPECT_EQ(Describe(columns), c.szExpected);
    }

    // Garbage bytes or no state at all leave the table as its layout made it.
    sm.GetState("Garbage")->WriteInteger(-5);
    sm.GetState("Garbage")->WriteInteger(123456);
    platform::fake::CTableColumns columns = Columns({"Name", "Type"});
    dialog.LoadTableViewLayout(&columns, "Garbage");
    dialog.LoadTableViewLayout(&columns, "Missing");
    EXPECT_EQ(Describe(columns), "Name:50 Type:50 ");
}

TEST_F(DialogTest, ProgressShowsBarOrAnimationAndCancelEndsWithUserCancelled)
{
    ProgressDialog progress;
    ASSERT_TRUE(progress.Create("ProgressDialog", nullptr));
    // Passing true shows the Cancel button and starts a session. While the session lasts, the run
    // loop is out of default mode.
    progress.DoShow(true, "Importing tracks");
    CDialogWindow* pWindow = m_system.Window("ProgressDialog");
    ASSERT_TRUE(pWindow);
    EXPECT_TRUE(pWindow->InSession());
    EXPECT_FALSE(pWindow->Button("m_btnCancel")->IsHidden());
    EXPECT_EQ(pWindow->Label("m_lblTitle")->Text(), "Importing tracks");
    EXPECT_FALSE(platform::CRunLoopModes::InDefaultMode()) << "the session holds default-mode timers";

    // A negative value shows a busy animation; a value from 0 to 100 shows a bar at that value.
    progress.Progress("Reading", -1);
    EXPECT_TRUE(pWindow->ProgressIndicator("m_prog")->IsIndeterminate());
    progress.Progress("Reading", 42.5);
    EXPECT_FALSE(pWindow->ProgressIndicator("m_prog")->IsIndeterminate());
    EXPECT_EQ(pWindow->ProgressIndicator("m_prog")->Value(), 42.5);
    EXPECT_FALSE(progress.Canceled());
    // A value no bar can show is the job's error, never thrown at the user
    // as the fault of the file it reads: a debug build stops at it, a
    // release build shows a full bar.
    EXPECT_DEBUG_DEATH(progress.Progress("Reading", 250), "not a percentage");
#ifdef NDEBUG
    EXPECT_EQ(pWindow->ProgressIndicator("m_prog")->Value(), 100);
#endif

    // The user presses Cancel between two steps.
    m_system.OnSessionTurn("ProgressDialog", [](CDialogWindow& p_window, int) { p_window.Press("OnCancel"); });
    progress.Progress("Saving", 50);
    EXPECT_TRUE(progress.Canceled());
    // Cancel only sets the flag; the window stays until the job calls Close.
    EXPECT_TRUE(pWindow->IsVisible()) << "the job ends the window at its next check";
    // Scripts the alert's reply. The alert raised at Close is titled with the last step's text,
    // "Saving", and has the single button OK.
    m_system.alerts.Expect(0);
    progress.Close();
    EXPECT_TRUE(platform::CRunLoopModes::InDefaultMode());
    ASSERT_EQ(m_system.alerts.aShown.size(), 1u);
    EXPECT_EQ(m_system.alerts.aShown[0].strTitle, "Saving");
    EXPECT_EQ(m_system.alerts.aShown[0].strMessage, "User cancelled");
    EXPECT_EQ(m_system.alerts.aShown[0].astrButtons, std::vector<std::string>{"OK"});
    // The dialog lives on the stack, and deferred work must not delete it.
    m_system.RunDeferred();  // the owner keeps it: nothing deletes it

    // Without Cancel: hidden button, no alert at the end.
    ProgressDialog quiet;
    ASSERT_TRUE(quiet.Create("ProgressDialog", nullptr));
    // Removes the Cancel script so it does not cancel this run.
    m_system.OnSessionTurn("ProgressDialog", {});
    quiet.DoShow(false, "Drawing");
    EXPECT_TRUE(m_system.Window("ProgressDialog")->Button("m_btnCancel")->IsHidden());
    quiet.Close();
    // Still one alert: a run without Cancel ends silently.
    EXPECT_EQ(m_system.alerts.aShown.size(), 1u);

    // The close box while the job runs: the job stops as after Cancel.
    ProgressDialog closed;
    ASSERT_TRUE(closed.Create("ProgressDialog", nullptr));
    closed.DoShow(true, "Sending");
    // The close box sets the cancelled flag as Cancel does, so Close raises the same alert.
    m_system.Window("ProgressDialog")->Close();
    EXPECT_TRUE(closed.Canceled());
    m_system.alerts.Expect(0);
    closed.Close();
    EXPECT_EQ(m_system.alerts.aShown.back().strMessage, "User cancelled");
}

// Each scoped progress puts its dialog in the slot and gives the slot back on leaving its scope.
// That holds for nested scopes and for exception unwinding, and the slot is null after the
// outermost scope ends.
TEST_F(DialogTest, AScopedProgressWindowLendsItselfToItsSlotUntilItCloses)
{
    ProgressDialog* pSlot = nullptr;
    {
        CScopedProgress outer(nullptr, "Loading features", false, &pSlot);
        ASSERT_TRUE(pSlot);
        ProgressDialog* pOuter = pSlot;
        CDialogWindow* pWindow = m_system.Window("ProgressDialog");
        ASSERT_TRUE(pWindow);
        // A busy bar until the job's first step.
        EXPECT_TRUE(pWindow->ProgressIndicator("m_prog")->IsIndeterminate());
        EXPECT_TRUE(pWindow->InSession());
        {
            // A job within the job shows its own window, then the slot is the outer's again.
            CScopedProgress inner(nullptr, "Searching for duplicates", false, &pSlot);
            EXPECT_NE(pSlot, pOuter);
            // ProgressPercent(1, 4) gives 25, the value the window is expected to show.
            pSlot->Progress("Searching for duplicates", ProgressPercent(1, 4));
            EXPECT_EQ(m_system.Window("ProgressDialog")->ProgressIndicator("m_prog")->Value(), 25);
        }
        EXPECT_EQ(pSlot, pOuter);
        // A job that fails part way closes its window on the way out.
        try {
            CScopedProgress failing(nullptr, "Saving to database", false, &pSlot);
            failing.Progress("Saving to database", 50);
            // The throw leaves the scope part way through; unwinding closes the window and gives
            // the slot back to the outer dialog.
            throw std::runtime_error("disk full");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(pSlot, pOuter);
        // Inner windows closing leaves the outer session running.
        EXPECT_TRUE(pWindow->InSession());
    }
    EXPECT_EQ(pSlot, nullptr);
    // The run loop returns to default mode only after the outermost window has closed.
    EXPECT_TRUE(platform::CRunLoopModes::InDefaultMode());
}

namespace {

// Records each dialog that reports it is closing, so the test can see whether a save closed the
// window.
class CClosingListener : public IDialogClosingListener {
public:
    void NotifyClosing(DialogController* p_pDialog) override { apClosed.push_back(p_pDialog); }
    std::vector<DialogController*> apClosed;
};

}  // namespace

TEST_F(DialogTest, TextWindowSavesThroughATemporaryFileAndStaysOpenWhenWritingFails)
{
    CClosingListener view;
    auto* pDialog = new TextEditorDialog;
    // The view is the listener told when the dialog closes.
    pDialog->SetView(&view);
    ASSERT_TRUE(pDialog->Create("TextEditorDialog", nullptr));
    pDialog->Show(true);
    pDialog->AddText("Hut: Ōhau\n");
    pDialog->AddText("Height 1020 m");
    CDialogWindow* pWindow = m_system.Window("TextEditorDialog");
    // The text view is set up with a 12-point font.
    EXPECT_EQ(static_cast<platform::fake::CTextView*>(pWindow->TextView("m_tvText"))->dFontSize, 12);

    // A folder that does not exist and cannot be made: an "Error" alert naming
    // the file, the window and its text kept.
    const std::string strBad = "/proc/no/such/folder/info";
    // The panel script returns this path, and ".txt" is appended to it, as the alert text shows.
    m_system.panels.ExpectSave(strBad);
    m_system.alerts.Expect(0);
    pWindow->Press("Save");
    ASSERT_EQ(m_system.alerts.aShown.size(), 1u);
    EXPECT_EQ(m_system.alerts.aShown[0].strTitle, "Error");
    EXPECT_NE(m_system.alerts.aShown[0].strMessage.find(strBad + ".txt"), std::string::npos);
    EXPECT_TRUE(pWindow->IsVisible());
    // A failed write does not report closing, so the window and its text remain.
    EXPECT_TRUE(view.apClosed.empty());
    const platform::SFilePanel& panel = m_system.panels.aShown[0];
    EXPECT_EQ(panel.strTitle, "Choose file name");
    EXPECT_EQ(panel.astrTypes, std::vector<std::string>{"txt"});
    EXPECT_FALSE(panel.bAllowOtherTypes);

    // Cancelled panel: nothing happens.
    m_system.panels.ExpectSave(std::nullopt);
    pWindow->Press("Save");
    EXPECT_TRUE(pWindow->IsVisible());

    const std::string strGood = m_tmp.File("info");
    // The existing file is longer than the new text, so the exact match afterwards shows no old
    // bytes survive past the new end.
    testsupport::WriteWholeFile(strGood + ".txt", "an older and much longer text that is replaced");
    m_system.panels.ExpectSave(strGood);
    pWindow->Press("Save");
    EXPECT_EQ(testsupport::ReadWholeFile(strGood + ".txt"), "Hut: Ōhau\nHeight 1020 m");
    // A successful save reports closing once, with this dialog. Deferred work then deletes the
    // dialog and its window.
    EXPECT_EQ(view.apClosed, std::vector<DialogController*>{pDialog});
    m_system.RunDeferred();
    EXPECT_EQ(m_system.Window("TextEditorDialog"), nullptr) << "deleted itself after closing";
}

// Under "Choose file name", names ending in .txt in any case show, and so do names with no
// extension. A dot in a folder or a leading dot doesn't count as an extension, and any other last
// extension, such as .bak, hides the file. Any other title shows everything.
TEST(TextEditorDialog, SavePanelShowsTextFilesAndNamesWithoutExtension)
{
    struct Case {
        const char* szTitle;
        const char* szPath;
        bool bShown;
    } const aCases[] = {
        {"Choose file name", "/a/notes.txt", true},  {"Choose file name", "/a/notes.TXT", true},
        {"Choose file name", "/a/README", true},     {"Choose file name", "/a.b/README", true},
        {"Choose file name", "/a/.hidden", true},    {"Choose file name", "/a/track.gpx", false},
        {"Choose file name", "/a/x.txt.bak", false}, {"Export", "/a/track.gpx", true},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(TextEditorDialog::ShouldShowFilename(c.szTitle, c.szPath), c.bShown) << c.szTitle << " " << c.szPath;
}

// Each byte value in each of the four byte positions makes 1024 single-byte values, and each must
// round-trip.
TEST(OrografUtilities, EveryStoredColourValueRoundTrips)
{
    for (uint32_t n = 0; n < 256; ++n) {
        for (const uint32_t nShift : {0u, 8u, 16u, 24u}) {
            const uint32_t nValue = n << nShift;
            ASSERT_EQ(OrografUtilities::ArgbFromColor(OrografUtilities::ColorFromArgb(nValue)), nValue)
                << std::hex << nValue;
        }
    }
    for (const uint32_t nValue : {0x00000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x12345678u, 0xFE010203u})
        EXPECT_EQ(OrografUtilities::ArgbFromColor(OrografUtilities::ColorFromArgb(nValue)), nValue) << std::hex << nValue;

    // The low byte holds red. The top byte holds transparency, so 0 there means opaque: full red
    // at alpha 1 is 0x000000FF.
    EXPECT_EQ(OrografUtilities::ArgbFromColor({1, 0, 0, 1}), 0xFFu) << "opaque pure red";
    // Byte 2 of 0x80FF0000 is FF, so blue is 1. The top byte 0x80 = 128 gives alpha 1 - 128/255.
    const platform::CColor blue = OrografUtilities::ColorFromArgb(0x80FF0000u);
    EXPECT_EQ(blue.r, 0);
    EXPECT_EQ(blue.g, 0);
    EXPECT_EQ(blue.b, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(blue.a), 1.0f - 128.0f / 255.0f);
    // Components are clamped to the range 0 to 1. Red 2 gives FF, green -1 gives 00, blue 0.5
    // gives 0x7F = 127, and alpha 7 gives a top byte of 00.
    EXPECT_EQ(OrografUtilities::ArgbFromColor({2, -1, 0.5, 7}), 0x7F00FFu) << "out-of-range components clamped";
}
