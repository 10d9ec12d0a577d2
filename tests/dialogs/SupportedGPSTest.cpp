// The receivers window and the receiver information: the names in four
// columns filled column by column (as tables of cells), the shipped file's
// models in the window from its layout (offscreen), nothing without the
// file, and the information alert for receivers the real search finds: the
// simulator on a pseudo-terminal, an unknown model, a disk with the
// program's own device file, none, and a long UTF-8 description.
#include "QtDialogSupport.h"
#include "ReceiverSimulator.h"
#include "ViewRun.h"

#include "app/OptionsDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/SupportedGPSDialog.h"
#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "gps/FindGPS.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using apptest::Child;

namespace {

using TGrid = std::vector<std::vector<std::string>>;

// Rows of cells as the dialog gives them, columns -1 to 4 included (the
// ones outside the table are empty).
TGrid Cells(const SupportedGPSDialog& p_dialog)
{
    TGrid grid;
    for (int r = 0; r < p_dialog.NumberOfRows(); ++r) {
        std::vector<std::string>& row = grid.emplace_back();
        // Each row holds kColumns cells read through ObjectValue with column first, then row.
        for (int c = 0; c < SupportedGPSDialog::kColumns; ++c)
            row.push_back(p_dialog.ObjectValue(c, r));
        // Columns just outside the table must read as empty strings.
        EXPECT_EQ(p_dialog.ObjectValue(-1, r), "");
        EXPECT_EQ(p_dialog.ObjectValue(SupportedGPSDialog::kColumns, r), "");
    }
    return grid;
}

std::unique_ptr<CAsciiStringVector> Names(int p_n)
{
    // Holds the names "1" to p_n in order, so the grid shows where each position lands.
    auto psv = std::make_unique<CAsciiStringVector>();
    for (int i = 1; i <= p_n; ++i)
        psv->AddString(std::to_string(i).c_str());
    return psv;
}

// The shipped file's models, sorted ignoring case, column by column.
platform::SMenuItem Item(const char* p_szSelector)
{
    // A menu item carrying only a selector; DoCommand dispatches it as though it were chosen from
    // a menu.
    platform::SMenuItem item;
    item.strSelector = p_szSelector;
    return item;
}

// Real receivers only: the simulator's models are the tests' own.
const TGrid kShipped = {
    {"eTrex", "GPS 12", "GPSMAP 60CSx", "NMEA"},
    {"eTrex Vista", "GPS II Plus", "GPSMAP 76", ""},
};

}  // namespace

TEST(SupportedGPS, NamesFillFourColumnsTopToBottom)
{
    struct SCase {
        int nNames;
        TGrid cells;
    };
    // The row count is n/4 rounded up, and column c, row r holds name c*rows + r + 1. With 5 names
    // there are 2 rows, so column 1 holds 3 and 4 and column 2 holds 5 alone. With 9 names there
    // are 3 rows: three full columns and an empty fourth.
    const SCase aCases[] = {
        {0, {}},
        {1, {{"1", "", "", ""}}},
        {5, {{"1", "3", "5", ""}, {"2", "4", "", ""}}},
        {8, {{"1", "3", "5", "7"}, {"2", "4", "6", "8"}}},
        {9, {{"1", "4", "7", ""}, {"2", "5", "8", ""}, {"3", "6", "9", ""}}},
    };
    for (const SCase& c : aCases) {
        SupportedGPSDialog dialog;
        dialog.SetSupportedGPS(Names(c.nNames));
        EXPECT_EQ(Cells(dialog), c.cells) << c.nNames;
    }
    // A dialog given no list has no rows and answers empty for any cell.
    SupportedGPSDialog none;
    EXPECT_EQ(none.NumberOfRows(), 0);
    EXPECT_EQ(none.ObjectValue(0, 0), "");
}

TEST(SupportedGPS, TheShippedFileSortedIgnoringCase)
{
    const std::string strFile = std::string(OROGRAF_SOURCE_DIR) + "/resources/data/GPSProtocols.xml";
    SupportedGPSDialog dialog;
    // Seven names fill two rows, leaving the last cell empty.
    dialog.SetSupportedGPS(OrografView::SupportedGPSNames(strFile.c_str()));
    EXPECT_EQ(Cells(dialog), kShipped);
    // The tests' copy: the same with the simulator's models.
    auto psvTests = OrografView::SupportedGPSNames(OROGRAF_SIMULATOR_RESOURCES "/GPSProtocols.xml");
    ASSERT_NE(psvTests, nullptr);
    std::vector<std::string> astrTests;
    for (int i = 0; i < psvTests->Count(); ++i)
        astrTests.emplace_back(psvTests->GetAtConst(i));
    EXPECT_EQ(astrTests, (std::vector<std::string>{"eTrex", "eTrex Vista", "GPS 12", "GPS II Plus", "GPSMAP 60CSx",
                                                   "GPSMAP 76", "NMEA", "Simulated D103 unit", "Simulated D108 unit",
                                                   "Simulated D109 unit", "Simulated D110 unit",
                                                   "Simulated D154 unit"}));
    testsupport::CTempFolder tmp;
    // A missing file gives a null list.
    EXPECT_EQ(OrografView::SupportedGPSNames(tmp.File("none.xml").c_str()), nullptr);
    testsupport::WriteWholeFile(tmp.File("other.xml"), "<GPSProtocols><Other><Model><Name>x</Name></Model></Other></GPSProtocols>");
    auto psv = OrografView::SupportedGPSNames(tmp.File("other.xml").c_str());
    ASSERT_NE(psv, nullptr);
    // A readable file without the expected section gives an empty list, not null.
    EXPECT_EQ(psv->Count(), 0) << "no collection, no names";
}

namespace {

// The receiver search of the program, with the ports and disks a test gives.
class CTestGPS : public IOptionsGPS {
public:
    // Reports no ports.
    void FindPorts(CAsciiStringVector*) override {}
    bool FindGPS(CGarminGPS* p_pGPS, COrografOptions* p_popt, platform::IWindow*) override
    {
        // Search options are copied from the program's options, with this object's volumes and no
        // port or USB discovery, so the search sees only the named port and the given disks.
        SFindGPSOptions options;
        options.strMake = p_popt->GPS();
        options.strPort = p_popt->GPSPort();
        options.strSettings = p_popt->GPSComPortSettings();
        options.volumes = volumes;
        options.fnFindPorts = [](CAsciiStringVector*) {};
        options.fnUsbPipes = [] { return std::unique_ptr<platform::IUsbPipes>(); };
        return ::FindGPS(p_pGPS, options);
    }
    platform::SVolumeSource volumes;
};

class ReceiverInformation : public testing::Test {
protected:
    // Members are built in declaration order, so m_gps exists when m_run takes its address, and
    // m_tmp exists before the volumes name its files.
    ReceiverInformation() : m_run(m_home, {}, &m_gps)
    {
        // Mounts are read from this file, which starts empty, so no disk is mounted until
        // MountUnit writes a line.
        m_gps.volumes = {m_tmp.File("mountinfo"), {m_tmp.Path() + "/media"}};
        testsupport::WriteWholeFile(m_tmp.File("mountinfo"), "");
        // The supported receivers with the simulator's models among them.
        fs::copy_file(OROGRAF_SIMULATOR_RESOURCES "/GPSProtocols.xml", m_home.ResourceFolder() + "/GPSProtocols.xml",
                      fs::copy_options::overwrite_existing);
        // Started only after the supported list has been copied into place.
        m_run.Start();
    }
    // The alert shown for the receiver on that port.
    platform::SAlert About(const char* p_szPort)
    {
        // Sets the receiver make and the port that the command will search.
        m_run.pView->Options()->SetGPS("Garmin");
        m_run.pView->Options()->SetGPSPort(p_szPort);
        // Answers the coming alert with button 0.
        m_run.System().alerts.Expect(0);
        const size_t nBefore = m_run.Alerts().size();
        m_run.pView->DoCommand(Item("OnHelpAboutGPS:"));
        // Each command must add exactly one alert; the newest is returned, or an empty alert if
        // none was recorded.
        EXPECT_EQ(m_run.Alerts().size(), nBefore + 1);
        return m_run.Alerts().empty() ? platform::SAlert{} : m_run.Alerts().back();
    }
    void MountUnit(const std::string& p_strDescription)
    {
        // A volume under the media root that the search was given.
        const std::string strVolume = m_tmp.Path() + "/media/GARMIN";
        fs::create_directories(strVolume + "/Orograf");
        testsupport::WriteWholeFile(strVolume + "/Orograf/Orograf.xml",
                                    "<Unit><Description>" + p_strDescription + "</Description></Unit>");
        // A line in the kernel's mountinfo format that lists the volume as a vfat mount, so the
        // search finds it.
        testsupport::WriteWholeFile(m_tmp.File("mountinfo"), "40 22 8:17 / " + strVolume + " rw - vfat x rw\n");
    }

    testsupport::CTempFolder m_tmp;
    apptest::CAppHome m_home;
    CTestGPS m_gps;
    apptest::CRun m_run;
};

}  // namespace

TEST_F(ReceiverInformation, WhatTheSearchFoundAndWhere)
{
    {
        SCOPED_TRACE("the simulator on a pseudo-terminal, a supported model");
        gpssim::CReceiverSimulator sim;
        std::string strError;
        ASSERT_TRUE(sim.LoadFixture(testsupport::Fixture("gps/unit-d103.txt").c_str(), &strError)) << strError;
        ASSERT_TRUE(sim.Start());
        // The port is the simulator's pseudo-terminal path.
        const platform::SAlert alert = About(sim.SlavePath().c_str());
        EXPECT_EQ(alert.strTitle, "GPS connected on " + sim.SlavePath());
        EXPECT_EQ(alert.strMessage, "GPS: Orograf simulator D103 (32103)\nSupported");
        EXPECT_EQ(alert.astrButtons, std::vector<std::string>{"OK"});
    }
    {
        SCOPED_TRACE("a model the file does not list");
        gpssim::CReceiverSimulator sim;
        std::string strError;
        // A product number absent from the supported list, so the message ends in Unsupported.
        ASSERT_TRUE(sim.LoadFixtureText("product 4242 100 Mystery unit\nprotocols P000 L001 A010 A100 D108\n", &strError))
            << strError;
        ASSERT_TRUE(sim.Start());
        EXPECT_EQ(About(sim.SlavePath().c_str()).strMessage, "GPS: Mystery unit (4242)\nUnsupported");
    }
    {
        SCOPED_TRACE("none found");
        // A port that does not exist: nothing is found and an error alert is shown.
        const platform::SAlert alert = About("/dev/no-such-port");
        EXPECT_EQ(alert.strTitle, "Error");
        EXPECT_EQ(alert.strMessage, "Could not find GPS.\nCheck GPS connected and turned on.");
    }
}

TEST_F(ReceiverInformation, ADiskUnitHasNoIdentifierAndLongDescriptionsStayWhole)
{
    MountUnit("eTrex Vista Software Version 3.70");
    // The disk is searched under the port name MASS, and unlike the serial receiver's message this
    // one has no number in parentheses.
    platform::SAlert alert = About("MASS");
    EXPECT_EQ(alert.strTitle, "GPS connected on MASS");
    EXPECT_EQ(alert.strMessage, "GPS: eTrex Vista Software Version 3.70\nSupported");

    // 300 bytes of two-byte characters: nothing cut, inside a character or not.
    std::string strLong;
    // 150 two-byte pairs make exactly 300 bytes.
    while (strLong.size() < 300)
        strLong += "\xC3\xA9";
    MountUnit(strLong);
    alert = About("MASS");
    EXPECT_EQ(alert.strMessage, "GPS: " + strLong + "\nUnsupported");
}

TEST_F(ReceiverInformation, NoFileNoWindow)
{
    int nMade = 0;
    SFeatureDialogs dialogs;
    // Counts requests for the window; returning null means none would be shown.
    dialogs.newSupportedGPS = [&nMade] {
        ++nMade;
        return std::unique_ptr<ISupportedGPSDialog>();
    };
    m_run.pView->SetFeatureDialogs(dialogs);
    // Removed after Start, just before the command runs.
    fs::remove(m_home.ResourceFolder() + "/GPSProtocols.xml");
    m_run.pView->DoCommand(Item("OnShowSupportedGPS:"));
    // Without the file, the command never asks for the window.
    EXPECT_EQ(nMade, 0);
}

TEST_F(ReceiverInformation, TheWindowFromItsLayoutShowsTheShippedModels)
{
    fs::copy_file(std::string(OROGRAF_SOURCE_DIR) + "/resources/data/GPSProtocols.xml",
                  m_home.ResourceFolder() + "/GPSProtocols.xml", fs::copy_options::overwrite_existing);
    // The layouts must be registered before any dialog is built from them.
    apptest::RegisterLayouts();
    RegisterDialogLayouts();
    platform::CQtWindowSystem qt;
    // Swaps in the real Qt window system; the previous one is restored once the command returns.
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&qt);
    SFeatureDialogs dialogs;
    FillFeatureDialogs(dialogs);
    m_run.pView->SetFeatureDialogs(dialogs);
    TGrid shown;
    int nColumnWidth = 0;
    int nTableWidth = 0;
    // Runs when the modal window opens. It reads every model cell, measures column 0 against the
    // visible width, then clicks OK to end the modal loop so that DoCommand returns.
    apptest::WhenModal<QDialog>([&](QDialog* pWindow) {
        auto* pTable = Child<QTableView>(pWindow, "m_tv");
        QAbstractItemModel* pModel = pTable->model();
        for (int r = 0; pModel && r < pModel->rowCount(); ++r) {
            std::vector<std::string>& row = shown.emplace_back();
            for (int c = 0; c < pModel->columnCount(); ++c)
                row.push_back(pModel->index(r, c).data().toString().toStdString());
        }
        nColumnWidth = pTable->columnWidth(0);
        nTableWidth = pTable->viewport()->width();
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    m_run.pView->DoCommand(Item("OnShowSupportedGPS:"));
    platform::SetWindowSystem(pPrevious);
    EXPECT_EQ(shown, kShipped);
    // Allows one pixel either way for rounding when the viewport width is not a multiple of 4.
    EXPECT_NEAR(nColumnWidth, nTableWidth / 4, 1) << "a quarter of the table each";
}
