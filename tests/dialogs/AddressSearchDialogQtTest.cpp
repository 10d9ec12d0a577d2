// The street-address search's layout with Qt's widgets (offscreen), opened
// by the main window's address search over a table written by the table
// writer into the test's resources: its columns, the rows of a typed address
// sorted by address, a point made from the address and read back from the
// store with sqlite3, the buttons refused once a new search shows nothing,
// and Go there moving the map to the address.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "SearchQtSupport.h"
#include "TableFileWriter.h"

#include "app/AppLayouts.h"
#include "app/FeatureDialogs.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "dialogs/AddressSearchDialog.h"
#include "dialogs/DialogsWiring.h"
#include "display/BaseOrografViewPort.h"
#include "foundation/ByteStream.h"
#include "geodesy/WorldPoint.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

using apptest::Child;
using searchtest::Column;
using searchtest::TypeSearch;

namespace {

struct SAddress {
    const char* szHouse;
    int nEast;  // NZTM, inside the demo map
    int nNorth;
};

// "Queen Street, Auckland" with houses 10, 12, 3/12 and 14 near the demo
// map's middle.
void WriteAddresses(const std::string& p_strPath)
{
    const SAddress aAddresses[] = {
        {"10", 1692000, 5650000}, {"12", 1692100, 5650050}, {"3/12", 1692110, 5650060}, {"14", 1692300, 5650200}};
    CByteStream block;
    for (const SAddress& a : aAddresses) {
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(a.nEast, a.nNorth, 0, 0, eProjNZTM);
        block.Write(a.szHouse, static_cast<int>(std::strlen(a.szHouse)) + 1);
        block.WriteInteger(wpt.Latitude());
        block.WriteInteger(wpt.Longitude());
    }
    CTableFileWriter writer;
    writer.AddField("Name", eftText);
    writer.AddField("Addresses", eftByteBlock);
    writer.WriteText("Queen Street, Auckland");
    writer.WriteByteBlock(block.GetData(), block.GetSize());
    std::string strError;
    ASSERT_TRUE(writer.SaveToFile(p_strPath.c_str(), strError)) << strError;
}

std::string Hex(const std::string& p_str)
{
    static const char s_aszDigits[] = "0123456789ABCDEF";
    std::string str;
    for (unsigned char ch : p_str) {
        str += s_aszDigits[ch >> 4];
        str += s_aszDigits[ch & 15];
    }
    return str;
}

}  // namespace

TEST(AddressSearchDialogQt, AnAddressBecomesAPointAndTheMapGoesThere)
{
    apptest::CAppHome home;
    WriteAddresses(home.ResourceFolder() + "/Addresses.dat");
    RegisterAppLayouts();
    RegisterDialogLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass(), nullptr,
                          [](SFeatureDialogs& p_dialogs) { FillFeatureDialogs(p_dialogs); });
        window.show();
        window.Start();
        ASSERT_TRUE(window.View().InitSucceeded());

        QString strTitle;
        bool bHelp = false;
        QStringList astrHeaders;
        QStringList astrFound;
        QString strFoundStatus;
        QString strNoneStatus;
        std::string strMessage;
        QStringList astrLast;
        apptest::WhenModalLayout(AddressSearchDialog::kLayout, [&](QWidget* pDialog) {
            strTitle = pDialog->windowTitle();
            bHelp = Child<QPushButton>(pDialog, "m_btnHelp")->isVisible();
            auto* pTable = Child<QTableView>(pDialog, SearchDialog::kTable);
            for (int i = 0; i < pTable->model()->columnCount(); ++i)
                astrHeaders << pTable->model()->headerData(i, Qt::Horizontal).toString();
            // Sorted by address: one house, no unit before unit 3.
            TypeSearch(pDialog, "12 Queen Street, Auckland");
            astrFound = Column(pTable, "Address");
            strFoundStatus = Child<QLabel>(pDialog, SearchDialog::kStatus)->text();
            // The first row is selected: a point from it.
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnNewPointFeature"), Qt::LeftButton);
            // A search that finds nothing leaves nothing to go to.
            TypeSearch(pDialog, "99 Queen Street");
            strNoneStatus = Child<QLabel>(pDialog, SearchDialog::kStatus)->text();
            apptest::WhenModalLayout("MessageDialog", [&](QWidget* pMessage) {
                strMessage = pMessage->windowTitle().toStdString() + ": " +
                             Child<QLabel>(pMessage, "m_tfMessage")->text().toStdString();
                QTest::mouseClick(Child<QPushButton>(pMessage, "m_btnOk"), Qt::LeftButton);
            });
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnGoThere"), Qt::LeftButton);
            TypeSearch(pDialog, "14 Queen");
            astrLast = Column(pTable, "Address");
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnGoThere"), Qt::LeftButton);
        });
        platform::SMenuItem item;
        item.strSelector = "OnSearchAddress:";
        window.View().DoCommand(item);

        EXPECT_EQ(strTitle, "Search for street address");
        EXPECT_TRUE(bHelp);
        EXPECT_EQ(astrHeaders, (QStringList{"Address", "East", "North", "Dist"}));
        EXPECT_EQ(astrFound, (QStringList{"12 Queen Street, Auckland", "3/12 Queen Street, Auckland"}));
        EXPECT_EQ(strFoundStatus, "Found 2 matching addresses");
        EXPECT_EQ(strNoneStatus, "No matching addresses");
        EXPECT_EQ(strMessage, "Error: Please select an item first");
        EXPECT_EQ(astrLast, QStringList{"14 Queen Street, Auckland"});

        // Went to house 14, in the series' grid.
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(1692300, 5650200, 0, 0, eProjNZTM);
        CWorldPoint wptLatLon;
        wptLatLon.Set(wpt.Latitude(), wpt.Longitude(), 0, 0);
        ASSERT_TRUE(wptLatLon.SetProjection(static_cast<EProjection>(window.View().Projection())));
        EXPECT_EQ(window.View().ViewPort()->Center(), wptLatLon.ProjectedPoint());
    }
    platform::SetWindowSystem(pPrevious);

    // The point as stored: the address's first part names it, every part
    // is a line of its description.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name, hex(Description) FROM UserFeatures"),
              "12 Queen Street|" + Hex("12 Queen Street\r\nAuckland") + "\n");
    // The settings kept under the layout's name and the table's title.
    EXPECT_TRUE(std::filesystem::exists(home.SettingsFile("AddressSearchDialogAddresses")));
}

TEST(AddressSearchDialog, AnAddressSplitsIntoNameAndDescriptionLines)
{
    struct SCase {
        const char* szAddress;
        const char* szName;
        const char* szDescription;
    } const aCases[] = {
        {"12 Queen Street, Auckland", "12 Queen Street", "12 Queen Street\r\nAuckland"},
        {"3/12 Queen Street ,  Mt Eden , Auckland", "3/12 Queen Street", "3/12 Queen Street\r\nMt Eden\r\nAuckland"},
        {"12 Queen Street", "12 Queen Street", "12 Queen Street"},
        {"", "", ""},
    };
    for (const SCase& c : aCases) {
        std::string strName;
        std::string strDescription;
        AddressSearchDialog::SplitAddress(c.szAddress, strName, strDescription);
        EXPECT_EQ(strName, c.szName) << c.szAddress;
        EXPECT_EQ(strDescription, c.szDescription) << c.szAddress;
    }
}
