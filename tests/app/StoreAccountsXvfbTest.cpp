// Two accounts on one feature store in a shared folder, each copy of the
// program started as one of them on the X server of run-xvfb: a copy that
// may only read the store leaves it to the copy that may write it, and a
// lock file that cannot be locked (another account's, a link, a named pipe)
// never lets two copies write the store beside each other. sqlite3, run as
// the account that only reads, tells what the store holds and whether it was
// written (the file's change counter).
//
// The test runs as root under tests/run-isolated, which names the two
// accounts in OROGRAF_TEST_ACCOUNTS; every program, sqlite3 and file of the
// store's folder is run or made as one of them (setpriv), each copy's home
// (the demo installation) is handed to its account, and every copy it
// starts it ends. Without them (not root, no test user) it skips.

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using apptest::CAppHome;
using apptest::CProgram;

namespace {

// One of the two accounts and how to run a command as it: setpriv and its
// arguments, up to "--". A copy started so dies with the test.
struct SAccount {
    std::string strName;
    std::string strOwner;  // "uid:gid", for chown
    QStringList astrThrough;
};

// The two accounts run-isolated names, the test user first; none, with the
// reason, without them. The second may also read what the first's group may
// (a tree CI copied for that group alone).
std::vector<SAccount> TestAccounts(std::string& p_strWhy)
{
    const char* sz = getenv("OROGRAF_TEST_ACCOUNTS");
    const QStringList astrNames = QString(sz ? sz : "").split(' ', Qt::SkipEmptyParts);
    if (geteuid() != 0 || astrNames.size() != 2) {
        p_strWhy = "needs two accounts, which tests/run-isolated names when run as root with OROGRAF_TEST_USER (as "
                   ".ci/run does) and another user (OROGRAF_SECOND_TEST_USER, else nobody)";
        return {};
    }
    std::vector<SAccount> aAccounts;
    gid_t nFirstGroup = 0;
    for (const QString& strName : astrNames) {
        const passwd* pPasswd = getpwnam(strName.toLocal8Bit().constData());
        if (!pPasswd) {
            p_strWhy = "there is no account " + strName.toStdString();
            return {};
        }
        QStringList astrThrough{"setpriv", "--reuid=" + QString::number(pPasswd->pw_uid),
                                "--regid=" + QString::number(pPasswd->pw_gid)};
        if (aAccounts.empty()) {
            nFirstGroup = pPasswd->pw_gid;
            astrThrough << "--init-groups";
        } else {
            astrThrough << "--groups=" + QString::number(nFirstGroup);
        }
        astrThrough << "--pdeathsig=KILL"
                    << "--";
        aAccounts.push_back({strName.toStdString(),
                             std::to_string(pPasswd->pw_uid) + ":" + std::to_string(pPasswd->pw_gid), astrThrough});
    }
    return aAccounts;
}

// Runs the command as the account and waits for it: its output. A command
// that fails fails the test, with what it said.
std::string RunAs(const SAccount& p_account, const QStringList& p_astrCommand)
{
    QProcess process;
    process.setWorkingDirectory("/");
    process.start(p_account.astrThrough.first(), p_account.astrThrough.mid(1) + p_astrCommand);
    EXPECT_TRUE(process.waitForFinished(60000)) << p_astrCommand.join(' ').toStdString();
    EXPECT_EQ(process.exitCode(), 0) << p_astrCommand.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// A shell script as the account, with its arguments as $1, $2...
void ShellAs(const SAccount& p_account, const char* p_szScript, const QStringList& p_astrArguments)
{
    RunAs(p_account, QStringList{"sh", "-ec", p_szScript, "sh"} + p_astrArguments);
}

// What sqlite3 reads in the store as the account: the file's change
// counter (moved on by every change of the file) and its rows.
struct SStoreState {
    std::string strCounter;
    std::string strRows;
};

SStoreState StoreState(const SAccount& p_reader, const std::string& p_strStore)
{
    const std::string str =
        RunAs(p_reader, {"sqlite3", "-readonly", "-cmd", ".timeout 20000", QString::fromStdString(p_strStore),
                         QString::fromStdString("SELECT hex(substr(readfile('" + p_strStore +
                                                "'), 25, 4)); SELECT Id, Name, hex(Attributes), hex(Path) "
                                                "FROM UserFeatures;")});
    const size_t iLine = str.find('\n');
    return {str.substr(0, iLine), iLine == std::string::npos ? std::string() : str.substr(iLine + 1)};
}

// The store as it was: not written (its counter), and the same rows.
void ExpectUnwritten(const SStoreState& p_now, const SStoreState& p_before, const char* p_szWho)
{
    EXPECT_EQ(p_now.strCounter, p_before.strCounter) << p_szWho << " wrote the store";
    EXPECT_TRUE(p_now.strRows == p_before.strRows) << "the rows changed";
}

// A home of the account whose feature database folder is the shared one,
// through a link as a user may make it, with its own runtime and temporary
// folders.
class CCopyHome {
public:
    CCopyHome(const SAccount& p_account, const std::string& p_strShared) : m_account(p_account)
    {
        // The demo installation, handed over.
        EXPECT_EQ(QProcess::execute("chown", {"-R", QString::fromStdString(p_account.strOwner),
                                              QString::fromStdString(home.Root())}),
                  0);
        ShellAs(p_account,
                "mkdir -p \"$1/home/Documents/Tarnwick\" \"$1/home/.cache\" \"$1/tmp\"; mkdir -m 700 \"$1/run\"; "
                "ln -s \"$2\" \"$1/home/Documents/Tarnwick/Database\"",
                {QString::fromStdString(home.Root()), QString::fromStdString(p_strShared)});
    }
    // A copy of the program as the account.
    std::unique_ptr<CProgram> Start()
    {
        return std::make_unique<CProgram>(home, QStringList{},
                                          std::vector<std::pair<std::string, std::string>>{
                                              {"XDG_RUNTIME_DIR", home.Root() + "/run"},
                                              {"XDG_CACHE_HOME", home.Root() + "/home/.cache"},
                                              {"TMPDIR", home.Root() + "/tmp"}},
                                          m_account.astrThrough);
    }

    CAppHome home;

private:
    const SAccount& m_account;
};

// A window of the copy whose name matches, on the screen now.
bool ShownBy(const CProgram& p_program, const char* p_szName)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--all", "--pid", QString::number(p_program.ProcessId()),
                              "--name", p_szName});
    xdotool.waitForFinished(10000);
    return !xdotool.readAllStandardOutput().trimmed().isEmpty();
}

// Waits for the copy's first paint of the map, or for a warning it shows
// before (the store read-only, said once while the window waits, unmapped).
enum class EStart { Painted, Warned, Failed };
EStart WaitForStart(CProgram& p_program)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        const std::string& strErrors = p_program.Errors();
        const size_t iPaint = strErrors.find("orograf: first paint after");
        if (iPaint != std::string::npos && strErrors.find("(map)", iPaint) != std::string::npos)
            return EStart::Painted;
        if (ShownBy(p_program, "^Warning$"))
            return EStart::Warned;
        if (!p_program.Running())
            return EStart::Failed;
        QThread::msleep(100);
    }
    return EStart::Failed;
}

// The copy's alert that matches, grabbed under the name, then answered with
// Return; its title, or nothing when none came.
std::string AnswerAlert(CProgram& p_program, const QString& p_strTitles, const std::string& p_strGrab)
{
    const QString strAlert = apptest::WaitForWindow(p_strTitles, p_program.ProcessId());
    if (strAlert.isEmpty())
        return {};
    QProcess name;
    name.start("xdotool", {"getwindowname", strAlert});
    name.waitForFinished(10000);
    QThread::msleep(300);
    apptest::Grab(p_strGrab);
    EXPECT_TRUE(apptest::Xdotool({"windowfocus", "--sync", strAlert}));
    EXPECT_TRUE(apptest::Xdotool({"key", "Return"}));
    return QString::fromUtf8(name.readAllStandardOutput()).trimmed().toStdString();
}

// The copy's main window on top and focused: both copies' windows lie at
// the screen's top-left.
bool RaiseMainWindow(const CProgram& p_program)
{
    const QString strMain = apptest::WaitForWindow("^Orograf", p_program.ProcessId());
    return !strMain.isEmpty() && apptest::Xdotool({"windowraise", strMain}) &&
           apptest::Xdotool({"windowfocus", "--sync", strMain});
}

// File > Compact Database in the copy (ten items up from Quit): a write of
// the whole store. The title of the alert it answers with ("Information"
// when compacted, "Error" when refused).
std::string Compact(CProgram& p_program, const std::string& p_strGrab)
{
    // The pointer off the menu bar first: a click where the pointer already
    // is waits long for a move that never comes.
    if (!RaiseMainWindow(p_program) || !apptest::MovePointerTo(apptest::kMapCentreX, apptest::kMapCentreY) ||
        !apptest::OpenMenuBarMenu(0))
        return {};
    QStringList astrKeys{"key"};
    for (int i = 0; i < 10; ++i)
        astrKeys << "Up";
    if (!apptest::Xdotool(astrKeys) || !apptest::Xdotool({"key", "Return"}))
        return {};
    return AnswerAlert(p_program, "^(Information|Error)$", p_strGrab);
}

// The copy's main window is named so (its title says how it holds the store).
bool Titled(const CProgram& p_program, const QString& p_strName)
{
    return !apptest::WaitForWindow(p_strName, p_program.ProcessId()).isEmpty();
}

const char* const kPlainTitle = "^Orograf$";
const char* const kReadOnlyTitle = "^Orograf .*the feature database is read-only$";
const char* const kOtherCopyTitle = "^Orograf .*read-only: another copy of Orograf is using it$";
const char* const kLockFailedTitle = "^Orograf .*read-only: its lock file cannot be locked$";

// A shared folder (made by the second account, so that the first may not
// remove the second's files from it while it is sticky) holding the first
// account's store with the demo features, which the second may only read.
class CSharedStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strWhy;
        aAccounts = TestAccounts(strWhy);
        if (aAccounts.empty())
            GTEST_SKIP() << strWhy;
        // A place for anyone's folders, as /tmp is.
        ASSERT_EQ(chmod(place.Path().c_str(), 01777), 0);
        strShared = place.File("shared");
        strStore = strShared + "/UserFeatures.sqlite";
        strLock = strStore + ".lock";
        ShellAs(Other(), "mkdir -m 1777 \"$1\"", {QString::fromStdString(strShared)});
        RunAs(Owner(), {OROGRAF_DEMOMAPS, "features", QString::fromStdString(strShared), OROGRAF_BUILD_RESOURCES});
        ShellAs(Owner(), "chmod 644 \"$1\"", {QString::fromStdString(strStore)});
        ASSERT_FALSE(HasFailure()) << "the shared store could not be made";
        ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    }
    const SAccount& Owner() const { return aAccounts[0]; }
    const SAccount& Other() const { return aAccounts[1]; }
    SStoreState State() const { return StoreState(Other(), strStore); }

    std::vector<SAccount> aAccounts;
    testsupport::CTempFolder place;
    std::string strShared, strStore, strLock;
};

}  // namespace

// The second account, which may only read the store, starts first: it says
// the store is read-only and leaves its lock alone, so that the owner, who
// starts next, writes it (here: File > Compact Database); the reader's own
// try is refused and changes nothing.
TEST_F(CSharedStore, ACopyThatMayOnlyReadTheStoreLeavesItToTheOwner)
{
    const SStoreState before = State();
    ASSERT_NE(before.strRows.find("Demo spring"), std::string::npos) << before.strRows;
    CCopyHome readerHome(Other(), strShared);
    CCopyHome ownerHome(Owner(), strShared);
    ASSERT_FALSE(HasFailure());

    std::unique_ptr<CProgram> pReader = readerHome.Start();
    ASSERT_EQ(WaitForStart(*pReader), EStart::Painted) << pReader->Errors();
    EXPECT_TRUE(Titled(*pReader, kReadOnlyTitle)) << apptest::ShownWindows();
    EXPECT_EQ(access(strLock.c_str(), F_OK), -1) << "the reader made the lock file";

    std::unique_ptr<CProgram> pOwner = ownerHome.Start();
    EXPECT_EQ(WaitForStart(*pOwner), EStart::Painted) << apptest::ShownWindows() << pOwner->Errors();
    if (ShownBy(*pOwner, "^Warning$")) {
        AnswerAlert(*pOwner, "^Warning$", "storeaccounts-owner-warned");
        ASSERT_TRUE(pOwner->WaitForFirstPaint()) << pOwner->Errors();
    }
    EXPECT_TRUE(Titled(*pOwner, kPlainTitle)) << apptest::ShownWindows();
    EXPECT_EQ(Compact(*pOwner, "storeaccounts-owner-compacts"), "Information");
    const SStoreState written = State();
    EXPECT_NE(written.strCounter, before.strCounter) << "the owner did not write the store";
    // The same rows: compacting changes nothing else.
    EXPECT_TRUE(written.strRows == before.strRows) << "the rows changed";

    EXPECT_EQ(Compact(*pReader, "storeaccounts-reader-refused"), "Error");
    ExpectUnwritten(State(), written, "the reader");
    EXPECT_EQ(pReader->Signal(SIGTERM), 0) << pReader->Errors();
    EXPECT_EQ(pOwner->Signal(SIGTERM), 0) << pOwner->Errors();
    EXPECT_EQ(access(strLock.c_str(), F_OK), -1) << "the owner left its lock file";
}

// Something in the lock file's place that cannot be locked: another
// account's file (mode 600, as a copy started once with sudo leaves it), a
// link, a named pipe. Two copies of the owner (two settings folders) start
// on the store; the first either takes the place over (a link it may remove:
// the folder is not sticky) and writes, or says that it only reads, naming
// the file and why (another account's file, which may be held where it
// cannot see, stays even where it could remove it). The second never writes
// beside it: its try is refused, and the store is as it was.
TEST_F(CSharedStore, ALockFileThatCannotBeLockedNeverLetsTwoCopiesWrite)
{
    CCopyHome firstHome(Owner(), strShared);
    CCopyHome secondHome(Owner(), strShared);
    ASSERT_FALSE(HasFailure());
    struct SCase {
        const char* szName;
        const char* szFolderMode;
        const char* szMake;  // run as the second account, the lock file's path as $1
        const char* szReason;  // said by a copy that only reads; null: the first takes it over
    };
    const SCase aCases[] = {
        {"other-accounts-file", "1777", "umask 077; : > \"$1\"", "Permission denied"},
        {"other-accounts-file-removable", "777", "umask 077; : > \"$1\"", "Permission denied"},
        {"link", "1777", "ln -s \"$1.elsewhere\" \"$1\"", "it is a symbolic link"},
        {"link-replaceable", "777", "ln -s \"$1.elsewhere\" \"$1\"", nullptr},
        {"named-pipe", "1777", "mkfifo -m 644 \"$1\"", "it is a named pipe"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        const std::string strCase = std::string("storeaccounts-") + c.szName;
        ShellAs(Other(), "chmod \"$1\" \"$2\"; rm -f \"$3\"",
                {c.szFolderMode, QString::fromStdString(strShared), QString::fromStdString(strLock)});
        ShellAs(Other(), c.szMake, {QString::fromStdString(strLock)});
        const SStoreState before = State();
        const bool bTakenOver = c.szReason == nullptr;

        std::unique_ptr<CProgram> pFirst = firstHome.Start();
        const EStart eFirst = WaitForStart(*pFirst);
        if (bTakenOver) {
            EXPECT_EQ(eFirst, EStart::Painted) << pFirst->Errors();
        } else {
            EXPECT_EQ(eFirst, EStart::Warned) << apptest::ShownWindows() << pFirst->Errors();
        }
        if (eFirst == EStart::Warned) {
            EXPECT_EQ(AnswerAlert(*pFirst, "^Warning$", strCase + "-first-alert"), "Warning");
            ASSERT_TRUE(pFirst->WaitForFirstPaint()) << pFirst->Errors();
        }
        ASSERT_NE(eFirst, EStart::Failed) << pFirst->Errors();
        EXPECT_TRUE(Titled(*pFirst, bTakenOver ? kPlainTitle : kLockFailedTitle)) << apptest::ShownWindows();

        std::unique_ptr<CProgram> pSecond = secondHome.Start();
        const EStart eSecond = WaitForStart(*pSecond);
        EXPECT_EQ(eSecond, EStart::Warned) << apptest::ShownWindows() << pSecond->Errors();
        if (eSecond == EStart::Warned) {
            AnswerAlert(*pSecond, "^Warning$", strCase + "-second-alert");
            ASSERT_TRUE(pSecond->WaitForFirstPaint()) << pSecond->Errors();
        }
        ASSERT_NE(eSecond, EStart::Failed) << pSecond->Errors();
        EXPECT_TRUE(Titled(*pSecond, bTakenOver ? kOtherCopyTitle : kLockFailedTitle)) << apptest::ShownWindows();
        EXPECT_EQ(Compact(*pSecond, strCase + "-second-refused"), "Error");
        ExpectUnwritten(State(), before, "the second copy");
        if (bTakenOver) {
            EXPECT_EQ(Compact(*pFirst, strCase + "-first-compacts"), "Information");
            EXPECT_NE(State().strCounter, before.strCounter) << "the first copy did not write the store";
        }
        EXPECT_EQ(pSecond->Signal(SIGTERM), 0) << pSecond->Errors();
        EXPECT_EQ(pFirst->Signal(SIGTERM), 0) << pFirst->Errors();
        if (!bTakenOver)
            ExpectUnwritten(State(), before, "a copy");
    }
    ShellAs(Other(), "rm -f \"$1\"", {QString::fromStdString(strLock)});
}
