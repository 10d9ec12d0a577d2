// The photo chooser, the photo window and the path prompt on the scripted
// window system: editing a working copy of the paths, enabling, the picture
// window's sizes and remembered places, and photo files of every kind.
#include "dialogs/ChangePhotoPathDialog.h"
#include "dialogs/ChoosePhotosDialog.h"
#include "dialogs/PictureDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "foundation/StringLists.h"
#include "mapdata/JPEGFile.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include "PictureFiles.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::fake::CDialogWindow;
using platform::fake::CFakeWindowSystem;

namespace {

// Copies the list into a std::vector in index order so that EXPECT_EQ can compare it with a
// literal vector and print both sides; an empty list gives an empty vector.
std::vector<std::string> Paths(const CAsciiStringVector& p_list)
{
    std::vector<std::string> astr;
    for (int i = 0; i < p_list.Count(); ++i)
        astr.push_back(p_list.GetAtConst(i));
    return astr;
}

using testsupport::JpegClaiming;
using testsupport::PictureBytes;
using testsupport::PngClaiming;

// Reports the process's peak resident size, which getrusage gives in kilobytes on Linux. The peak
// only ever rises, so a difference taken around a step shows growth beyond the earlier high-water
// mark, and a step that allocates less than that mark shows zero.
long MaxResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A file of the photo window's fuzz corpus.
std::string Corpus(const char* p_szName)
{
    return testsupport::ReadWholeFile(std::string(OROGRAF_SOURCE_DIR "/fuzz/corpus/picture_file/") + p_szName);
}

// The corpus JPEG whose header claims 60000 x 30000 pixels, as the photo window's expected message
// says. Both the window cases and the reader cases use it.
std::string ReportedJpeg()
{
    return testsupport::ReadWholeFile(OROGRAF_SOURCE_DIR "/fuzz/corpus/picture_file/progressive_claims_60000x30000.jpg");
}

// Whether the one tile of a raster series of 400-pixel tiles, whose file
// holds the JPEG (enciphered when the series is), loads with a picture.
bool TileShown(const std::string& p_strRoot, const std::string& p_strJpeg, bool p_bEncrypted)
{
    // The tile's row and column. They go both to PrimarySegmentFileName, so the file is written
    // where the segment will look, and to Init.
    constexpr int kRow = 400, kColumn = 800;
    CSourceMap series;
    series.SetSeriesDirectory("Topo");
    series.SetEncrypted(p_bEncrypted);
    CProjectedSize size;
    // Grid and source segment are both 1000 by 1000 projected units, with 400 x 400 pixels to a
    // segment; the bounds below span 1200000..1201000 by 5000000..5001000, one segment.
    size.Set(1000, 1000);
    series.SetGridSize(size);
    series.SetSourceSegmentSize(size);
    series.SetSourceSegmentPixelSize(CSize(400, 400));
    series.SetPath(p_strRoot.c_str());
    const std::string strPath(PrimarySegmentFileName(&series, kRow, kColumn));
    // The folders under a fresh root do not exist yet, and writing the tile would fail without
    // them.
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    // A copy, because EncipherTile works in place and the caller's bytes are also used for other
    // cases.
    std::string strTile = p_strJpeg;
    if (p_bEncrypted)
        EncipherTile(reinterpret_cast<unsigned char*>(strTile.data()), strTile.size());
    // EXPECT rather than ASSERT because the function returns a value; a failed write still runs on
    // and shows up as no picture.
    EXPECT_TRUE(testsupport::WriteWholeFile(strPath, strTile));
    CMapSegment tile;
    tile.SetSourceMap(&series);
    tile.SetBounds(1200000, 5001000, 1201000, 5000000);
    tile.Init(kRow, kColumn, CSize(400, 400), false, kDrawLayer2);
    tile.Load(false, false);
    // A tile counts as shown exactly when loading left it a non-null image.
    return !tile.Image().IsNull();
}

class PhotosTest : public testing::Test {
protected:
    // m_tmp is declared before m_system and so is built first, which this initializer needs. m_psm
    // is also built before the body runs, so StateFile can use it there.
    PhotosTest() : m_system(m_tmp.File("Frames"))
    {
        m_system.Install();
        // A fresh run's store in this test's own settings folder.
        for (const char* sz : {PictureDialog::kszPortrait, PictureDialog::kszLandscape})
            std::filesystem::remove(StateFile(sz));
    }

    // Where the state of that name lives on disk: the manager's state folder, then the name with
    // ".bs" appended.
    std::string StateFile(const char* p_szState) const
    {
        return std::string(static_cast<const char*>(m_psm->StatePath())) + "/" + p_szState + ".bs";
    }
    // Existence only; what was written is not read.
    bool StateWritten(const char* p_szState) const { return std::filesystem::exists(StateFile(p_szState)); }

    // Writes the bytes into the test's temporary folder and returns the full path; the path is
    // returned even when the write fails, which the EXPECT reports.
    std::string Write(const std::string& p_strName, const std::string& p_strBytes)
    {
        const std::string strPath = m_tmp.File(p_strName);
        EXPECT_TRUE(testsupport::WriteWholeFile(strPath, p_strBytes));
        return strPath;
    }

    testsupport::CTempFolder m_tmp;
    CFakeWindowSystem m_system;
    // Tests replace this with a new manager when a later opening must read the state back from its
    // file rather than from the manager already in memory.
    std::unique_ptr<CStateManager> m_psm = std::make_unique<CStateManager>();
};

// ---- The chooser -----------------------------------------------------------

class ChoosePhotos : public PhotosTest {
protected:
    // Rows 0 to 3 hold a, b, c and d in that order; the tests below name rows by these indices.
    ChoosePhotos()
    {
        for (const char* sz : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"})
            m_paths.AddString(sz);
    }

    // Runs the chooser; p_act plays the user on its window.
    bool Run(std::function<void(CDialogWindow&, platform::fake::CTable&)> p_act)
    {
        // Registers the script to play when the chooser's layout runs modal. It must be in place
        // before DoModal, which blocks until the script closes the window.
        m_system.ExpectModal(ChoosePhotosDialog::kLayout, [&](CDialogWindow& p_window) {
            p_act(p_window, p_window.Rows(ChoosePhotosDialog::kszTable));
            return 0;
        });
        ChoosePhotosDialog dialog;
        dialog.SetStateManager(m_psm.get());
        // The chooser gets the list by pointer. The tests show that edits reach m_paths only when
        // OK is pressed.
        dialog.SetPhotoPaths(&m_paths);
        // True after OK, false after Cancel, as the two editing tests check.
        return dialog.DoModal(ChoosePhotosDialog::kLayout, nullptr);
    }

    // One character per button, in the order Up, Delete, Down, Show: "1" when enabled. For
    // example, "1101" means that only Down is off.
    static std::string Enabled(CDialogWindow& p_window)
    {
        std::string str;
        for (const char* sz : {"m_btnUp", "m_btnDelete", "m_btnDown", "m_btnShowPhoto"})
            str += p_window.CheckBox(sz).IsEnabled() ? "1" : "0";
        return str;
    }

    CAsciiStringVector m_paths;
};

TEST_F(ChoosePhotos, MovesDeletesAndAddsOnAWorkingCopyThatOkWritesBack)
{
    struct SSeen {
        std::vector<std::string> astrRows;
        std::vector<int> aiSelected;
        std::string strEnabled;
    };
    std::vector<SSeen> aSeen;
    const bool bOk = Run([&](CDialogWindow& p_window, platform::fake::CTable& p_table) {
        auto see = [&] {
            aSeen.push_back({p_table.Column(ChoosePhotosDialog::kszPathColumn), p_table.SelectedRows(),
                             Enabled(p_window)});
        };
        // Lets the table hold more than one selected row, which the Add and Show paths expect.
        p_table.bMultiple = true;
        see();  // 0: nothing selected
        // Row 2 is c.jpg; Up swaps it with b.jpg, giving a, c, b, d with row 1 selected.
        p_table.UserClicks(2);
        p_window.Press("OnUp");
        see();  // 1: rows 1 and 2 swapped, the moved path stays selected
        // Deletes c.jpg, the row just moved, leaving a, b, d and no selection, so every button is
        // off again.
        p_window.Press("OnDelete");
        see();  // 2: the moved path deleted, not another photo
        // Row 1 is now b.jpg; Down moves it to row 2, the last, where Down turns off.
        p_table.UserClicks(1);
        p_window.Press("OnDown");
        see();  // 3: down to the last row
        // The panel answers with a.jpg in other case and e.png twice; only one e.png is added, so
        // matching ignores case and a duplicate within one answer is skipped too.
        m_system.panels.ExpectOpen({"/p/A.JPG", "/p/e.png", "/p/e.png"});
        p_window.Press("OnAdd");
        see();  // 4: a path in another case is there already
        p_window.Press("OnOk");
    });
    EXPECT_TRUE(bOk);
    ASSERT_EQ(aSeen.size(), 5u);
    EXPECT_EQ(aSeen[0].astrRows, (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"}));
    EXPECT_EQ(aSeen[0].strEnabled, "0000");
    EXPECT_EQ(aSeen[1].astrRows, (std::vector<std::string>{"/p/a.jpg", "/p/c.jpg", "/p/b.jpg", "/p/d.jpg"}));
    EXPECT_EQ(aSeen[1].aiSelected, std::vector<int>{1});
    EXPECT_EQ(aSeen[1].strEnabled, "1111");
    EXPECT_EQ(aSeen[2].astrRows, (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg", "/p/d.jpg"}));
    EXPECT_EQ(aSeen[2].strEnabled, "0000");
    EXPECT_EQ(aSeen[3].astrRows, (std::vector<std::string>{"/p/a.jpg", "/p/d.jpg", "/p/b.jpg"}));
    EXPECT_EQ(aSeen[3].aiSelected, std::vector<int>{2});
    EXPECT_EQ(aSeen[3].strEnabled, "1101") << "Down is off on the last row";
    EXPECT_EQ(aSeen[4].astrRows, (std::vector<std::string>{"/p/a.jpg", "/p/d.jpg", "/p/b.jpg", "/p/e.png"}));
    // Add opened exactly one panel: titled, for several files, not folders, and with no type
    // filter.
    ASSERT_EQ(m_system.panels.aShown.size(), 1u);
    EXPECT_EQ(m_system.panels.aShown[0].strTitle, "Choose photos");
    EXPECT_TRUE(m_system.panels.aShown[0].bMultiple);
    EXPECT_FALSE(m_system.panels.aShown[0].bFolders);
    EXPECT_TRUE(m_system.panels.aShown[0].astrTypes.empty());
    // OK wrote the working copy back, so the list now equals the last rows seen.
    EXPECT_EQ(Paths(m_paths), aSeen[4].astrRows);
}

TEST_F(ChoosePhotos, DeletingRowsZeroAndTwoOfFourLeavesTheOthersAndCancelKeepsTheList)
{
    std::vector<std::string> astrAfter;
    const bool bOk = Run([&](CDialogWindow& p_window, platform::fake::CTable& p_table) {
        // Rows 0 and 2 are a.jpg and c.jpg; with two rows selected, every button is on.
        p_table.UserSelects({0, 2});
        EXPECT_EQ(Enabled(p_window), "1111");
        p_window.Press("OnDelete");
        astrAfter = p_table.Column(ChoosePhotosDialog::kszPathColumn);
        // An empty answer plays a cancelled panel, and the Add that follows leaves the rows as
        // they are.
        m_system.panels.ExpectOpen({});  // the panel cancelled
        p_window.Press("OnAdd");
        p_window.Press("OnCancel");
    });
    EXPECT_FALSE(bOk);
    // Cancel returned false and left m_paths as it was, even after the delete in the working copy.
    EXPECT_EQ(astrAfter, (std::vector<std::string>{"/p/b.jpg", "/p/d.jpg"}));
    EXPECT_EQ(Paths(m_paths), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"}));
}

TEST_F(ChoosePhotos, ShowOpensEachSelectedPhotoInTurnOverTheChooser)
{
    std::vector<std::string> astrShown;
    // Two picture windows are scripted, one for each selected photo, and they are consumed in the
    // order they open.
    for (int i = 0; i < 2; ++i)
        m_system.ExpectModal(PictureDialog::kLayout, [&](CDialogWindow& p_window) {
            astrShown.push_back(p_window.Title());
            EXPECT_NE(p_window.Parent(), nullptr);
            // The chooser is still inside its own modal run, so each picture window is a nested
            // modal over it.
            EXPECT_EQ(m_system.Window(ChoosePhotosDialog::kLayout)->InModalRun(), true);
            p_window.Close();
            return 0;
        });
    Run([&](CDialogWindow& p_window, platform::fake::CTable& p_table) {
        // Selected as rows 3 and 1, yet b.jpg opens before d.jpg, so photos open in row order. The
        // title is the file name without its folder.
        p_table.UserSelects({3, 1});
        p_window.Press("OnShowPhoto");
        p_window.Press("OnCancel");
    });
    EXPECT_EQ(astrShown, (std::vector<std::string>{"b.jpg", "d.jpg"}));
}

// ---- The photo window ------------------------------------------------------

class PictureWindow : public PhotosTest {
protected:
    // The window as the chooser opens it over a parent of that width.
    platform::SFrame Open(const std::string& p_strPath, int p_nParentWidth,
                          std::function<void(CDialogWindow&)> p_act = {})
    {
        platform::fake::CDialogWindow parent(m_system, "Parent");
        // The parent starts at (100, 100) and is 700 high, with the given width. Only the width
        // enters the sizes checked below.
        parent.SetFrame({100, 100, p_nParentWidth, 700});
        platform::SFrame frame;
        m_system.ExpectModal(PictureDialog::kLayout, [&](CDialogWindow& p_window) {
            // The frame is taken on opening, before p_act can move the window, so it is where the
            // dialog placed it.
            frame = p_window.Frame();
            m_strTitle = p_window.Title();
            if (p_act)
                p_act(p_window);
            p_window.Close();
            return 0;
        });
        PictureDialog dialog;
        dialog.SetStateManager(m_psm.get());
        dialog.SetPicturePath(p_strPath);
        dialog.DoModal(PictureDialog::kLayout, &parent);
        // Read after DoModal returns, so it holds what the window said for that file.
        m_strMessage = dialog.Message();
        return frame;
    }

    platform::SFrame Screen() const { return m_system.aScreens.front(); }
    std::string m_strTitle;
    std::string m_strMessage;
};

TEST_F(PictureWindow, FirstAThirdOfTheParentAtTheBottomLeftThenTheRememberedWidthAndPlace)
{
    const std::string strWide = Write("wide.jpg", PictureBytes(4000, 3000, "JPG"));
    platform::SFrame aspect;
    platform::SFrame frame = Open(strWide, 1200, [&aspect](CDialogWindow& p_window) {
        aspect = p_window.ContentAspectRatio();
        // The user makes it 600 wide and moves it.
        p_window.SetFrame({250, 300, 600, 450});
    });
    // A third of the 1200-wide parent gives 400; the 4000:3000 ratio gives 300 high. y grows
    // downward, so y = screen height - 300 puts the bottom edge on the screen's bottom.
    EXPECT_EQ(frame, (platform::SFrame{0, Screen().height - 300, 400, 300}));
    EXPECT_EQ(aspect, (platform::SFrame{0, 0, 4000, 3000})) << "resizing keeps the picture's shape";
    EXPECT_EQ(m_strTitle, "wide.jpg");
    EXPECT_TRUE(StateWritten(PictureDialog::kszLandscape));
    EXPECT_FALSE(StateWritten(PictureDialog::kszPortrait));

    // The next landscape photo: 600 wide at the same place, its own ratio.
    const std::string strPanorama = Write("pano.PNG", PictureBytes(1200, 300, "PNG"));
    // A new manager, so the next opening reads the landscape state back from its file.
    m_psm = std::make_unique<CStateManager>();
    frame = Open(strPanorama, 1200);
    // The moved window spanned y 300..750, so its bottom sat 750 above the screen's bottom. At 600
    // wide, a 1200:300 picture is 150 high, which puts y at 750 - 150 = 600.
    const int nBottom = Screen().height - (300 + 450);
    EXPECT_EQ(frame, (platform::SFrame{250, Screen().height - nBottom - 150, 600, 150}));

    // Portrait and square pictures keep their own place, apart.
    const std::string strSquare = Write("square.Jpeg", PictureBytes(900, 900, "JPG"));
    // A square picture counts as portrait; with no portrait state yet, it gets a third of 1500,
    // 500 x 500 at the bottom left, and writes the portrait state.
    frame = Open(strSquare, 1500);
    EXPECT_EQ(frame, (platform::SFrame{0, Screen().height - 500, 500, 500}));
    EXPECT_TRUE(StateWritten(PictureDialog::kszPortrait));
    const std::string strSmall = Write("small.jpg", PictureBytes(64, 48, "JPG"));
    // With the landscape state gone and a new manager, the small photo gets first-opening sizing:
    // a third of 1200 is 400, which is capped at the picture's own 64 x 48.
    std::filesystem::remove(StateFile(PictureDialog::kszLandscape));
    m_psm = std::make_unique<CStateManager>();
    frame = Open(strSmall, 1200);
    EXPECT_EQ(frame.width, 64) << "never wider than the picture";
    EXPECT_EQ(frame.height, 48);
}

TEST_F(PictureWindow, ARememberedPlaceOnNoScreenComesBackOntoOne)
{
    // Writes a landscape state by hand: 300 wide, left at 5000, and the bottom 4000 below the
    // screen's bottom, which puts the window off every screen.
    CByteStream* pStream = m_psm->GetState(PictureDialog::kszLandscape);
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsInt("Width", 300);
        block.WriteAsInt("Left", 5000);
        // The negative offset passes through unsigned, and the dialog must read it back as the
        // negative value.
        block.WriteAsInt("Bottom", static_cast<unsigned>(-4000));
    }
    const platform::SFrame frame = Open(Write("far.jpg", PictureBytes(400, 200, "JPG")), 1200);
    // The width comes from the state, and 400:200 gives 150 high; only the place is moved so that
    // the whole frame lies within the first screen.
    EXPECT_EQ(frame.width, 300);
    EXPECT_EQ(frame.height, 150);
    const platform::SFrame screen = Screen();
    EXPECT_GE(frame.x, screen.x);
    EXPECT_LE(frame.x + frame.width, screen.x + screen.width);
    EXPECT_GE(frame.y, screen.y);
    EXPECT_LE(frame.y + frame.height, screen.y + screen.height);
}

TEST_F(PictureWindow, EveryKindOfPhotoFileGetsItsWindowAndTheBadOnesRememberNothing)
{
    const std::string strJpeg = PictureBytes(64, 48, "JPG");
    // A folder and a pipe carry picture names, so the name alone does not decide what the window
    // does.
    std::filesystem::create_directory(m_tmp.File("folder.jpg"));
    ASSERT_EQ(mkfifo(m_tmp.File("fifo.jpg").c_str(), 0600), 0);
    // A name that cannot be opened, even by root: a link to itself.
    std::filesystem::create_symlink(m_tmp.File("loop.jpg"), m_tmp.File("loop.jpg"));
    const std::string strClaims =
        testsupport::ReadWholeFile(OROGRAF_SOURCE_DIR "/fuzz/corpus/picture_file/claims_60000.png");
    // An empty read means the corpus file was not found, which would make the huge case
    // meaningless.
    ASSERT_FALSE(strClaims.empty());
    const struct {
        const char* szFile;
        std::optional<std::string> strBytes;  // none: the file is not written
        bool bPicture;
        // What the window says after "cannot be shown: "; of a picture shown,
        // all it says.
        std::string strWhy;
    } aCases[] = {
        {"small.jpg", strJpeg, true, ""},
        {"small.png", PictureBytes(64, 48, "PNG"), true, ""},
        // Missing rows come out grey, and the window says the picture is cut.
        {"truncated.jpg", strJpeg.substr(0, strJpeg.size() * 2 / 3), true,
         "The picture \"truncated.jpg\" is damaged or incomplete: only part of it can be shown."},
        // Qt's PNG reader gives nothing of a cut file.
        {"truncated.png", PictureBytes(64, 48, "PNG").substr(0, 200), false,
         "it is no JPEG or PNG picture that can be read."},
        {"missing.jpg", std::nullopt, false, "there is no file \"" + m_tmp.File("missing.jpg") + "\"."},
        {"loop.jpg", std::nullopt, false,
         "the file \"" + m_tmp.File("loop.jpg") + "\" cannot be read (Too many levels of symbolic links)."},
        {"folder.jpg", std::nullopt, false, "\"" + m_tmp.File("folder.jpg") + "\" is a folder, pipe or device, not a file."},
        {"fifo.jpg", std::nullopt, false, "\"" + m_tmp.File("fifo.jpg") + "\" is a folder, pipe or device, not a file."},
        {"header.jpg", strJpeg.substr(0, 20), false, "it is no JPEG or PNG picture that can be read."},
        {"huge.png", strClaims, false, "it claims 60000 x 60000 pixels"},
        {"reported.jpg", ReportedJpeg(), false, "it claims 60000 x 30000 pixels"},
        {"picture.txt", strJpeg, false, "it is no JPEG or PNG file"},
    };
    // The peak before all cases; because ru_maxrss only rises, the check at the end covers the
    // worst case in the loop.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long nKbBefore = usage.ru_maxrss;
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szFile);
        // Each case starts with no remembered state and a new manager, so no frame or state
        // carries over between files.
        for (const char* sz : {PictureDialog::kszPortrait, PictureDialog::kszLandscape})
            std::filesystem::remove(StateFile(sz));
        // Cases without bytes use a path prepared above or never created.
        const std::string strPath = c.strBytes ? Write(c.szFile, *c.strBytes) : m_tmp.File(c.szFile);
        m_psm = std::make_unique<CStateManager>();
        const platform::SFrame frame = Open(strPath, 1200);
        EXPECT_EQ(m_strTitle, c.szFile);
        if (c.bPicture) {
            // Both shown pictures are 64 x 48, under a third of 1200, so they open at their own
            // size and remember a landscape place.
            EXPECT_EQ(frame.width, 64);
            EXPECT_EQ(frame.height, 48);
            EXPECT_EQ(m_strMessage, c.strWhy);
            EXPECT_TRUE(StateWritten(PictureDialog::kszLandscape));
        } else {
            // Where a photo opens the first time: the first screen's bottom-left corner.
            EXPECT_EQ(frame, (platform::SFrame{0, Screen().height - PictureDialog::kEmptyHeight,
                                               PictureDialog::kEmptyWidth, PictureDialog::kEmptyHeight}));
            // Only the prefix and the expected reason are compared, so the message may go on after
            // the reason, as it may after "it claims 60000 x 60000 pixels".
            const std::string strStart = std::string("The file \"") + c.szFile + "\" cannot be shown: ";
            EXPECT_EQ(m_strMessage.substr(0, strStart.size() + c.strWhy.size()), strStart + c.strWhy);
            EXPECT_FALSE(StateWritten(PictureDialog::kszLandscape));
            EXPECT_FALSE(StateWritten(PictureDialog::kszPortrait));
        }
    }
    getrusage(RUSAGE_SELF, &usage);
    // 300 * 1024 kilobytes, about 300 MB, for the whole loop.
    EXPECT_LT(usage.ru_maxrss - nKbBefore, 300 * 1024) << "a header's claim allocates nothing like its 14 GB";
}

TEST_F(PictureWindow, AFileThatCannotBeShownOpensWhereTheLastLandscapePhotoWas)
{
    // The first opening of a 400 x 300 photo is 400 x 300; the user then shrinks it to 200 x 150
    // with its bottom edge at 300 + 150 = 450.
    Open(Write("wide.jpg", PictureBytes(400, 300, "JPG")), 1200, [](CDialogWindow& p_window) {
        p_window.SetFrame({250, 300, 200, 150});
    });
    m_psm = std::make_unique<CStateManager>();
    const platform::SFrame frame = Open(m_tmp.File("gone.jpg"), 1200);
    // The empty window keeps x 250 and that bottom edge of 450, so its y is 450 - kEmptyHeight.
    EXPECT_EQ(frame, (platform::SFrame{250, 300 + 150 - PictureDialog::kEmptyHeight, PictureDialog::kEmptyWidth,
                                       PictureDialog::kEmptyHeight}))
        << "its bottom-left corner where the photo's was";
}

TEST_F(PictureWindow, APhotoThatWouldTakeSecondsToDecodeIsRefusedUnread)
{
    // 12000 x 12000 pixels that the decoder scales while it reads: small in
    // memory, but seconds of work before the window could answer.
    const std::string strPath = Write(
        "slow.png", testsupport::ReadWholeFile(OROGRAF_SOURCE_DIR "/fuzz/corpus/picture_file/rgb-12000.png"));
    const platform::SFrame frame = Open(strPath, 1200);
    EXPECT_EQ(m_strMessage, "The file \"slow.png\" cannot be shown: decoding it would take about 3 seconds, longer "
                            "than the 2 seconds a picture may take.");
    // A refused file gets the empty window's width, like every other file that cannot be shown.
    EXPECT_EQ(frame.width, PictureDialog::kEmptyWidth);
}

TEST_F(PhotosTest, EveryReaderOfOutsidePicturesRefusesAHugeClaimUnread)
{
    struct SCase {
        const char* szWhat;
        // Called only inside the loop, so each file is written, or each tile made, just before it
        // is read.
        std::function<bool()> read;  // true: a picture came out
        bool bShown;
    };
    int nFolder = 0;
    const auto Photo = [&](const char* p_szName, const std::string& p_strBytes) {
        // Captures the name and bytes by copy, since the outer lambda's arguments are gone by the
        // time the loop calls this.
        return [=, this] {
            SDecodedPicture picture = PictureView::DecodePicture(Write(p_szName, p_strBytes));
            // A picture and an error never come together, and one of them always comes: an empty
            // image must carry an error, and an error must leave the image empty.
            EXPECT_EQ(picture.image.isNull(), !picture.strError.empty()) << picture.strError;
            return !picture.image.isNull();
        };
    };
    const auto Tile = [&](const std::string& p_strJpeg, bool p_bEncrypted) {
        // nFolder is captured by reference so that each tile gets its own root, maps0, maps1 and
        // so on, in the order the cases run, and tiles never share a file.
        return [=, this, &nFolder] {
            return TileShown(m_tmp.File("maps" + std::to_string(nFolder++)), p_strJpeg, p_bEncrypted);
        };
    };
    const std::string strTile = PictureBytes(400, 400, "JPG");
    const SCase aCases[] = {
        {"a camera photo", Photo("camera.jpg", testsupport::CameraJpeg(4000, 3000, false)), true},
        {"the reported photo", Photo("reported.jpg", ReportedJpeg()), false},
        {"a photo claiming 60000 x 60000 in colour", Photo("colour.jpg", JpegClaiming(60000, 60000, 3, true)), false},
        {"a PNG photo claiming 60000 x 60000", Photo("huge.png", PngClaiming(60000, 60000)), false},
        {"a 16-bit PNG photo claiming the most PNG allows", Photo("vast.png", PngClaiming(0x7FFFFFFF, 0x7FFFFFFF, 16)),
         false},
        // Whole files whose decoding would take twice what a decoder's budget
        // counts at 4 bytes a pixel: read whole and converted to be scaled.
        {"an interlaced RGBA PNG of 11000 x 11000", Photo("interlaced.png", Corpus("interlaced-rgba-11000.png")),
         false},
        {"a 16-bit RGBA PNG of 7000 x 7000", Photo("deep.png", Corpus("rgba16-7000.png")), false},
        {"a map tile", Tile(strTile, false), true},
        {"a map tile claiming 60000 x 30000", Tile(ReportedJpeg(), false), false},
        {"an enciphered map tile", Tile(strTile, true), true},
        {"an enciphered map tile claiming 60000 x 60000", Tile(JpegClaiming(60000, 60000, 3, true), true), false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        // The peak taken just before this case; only refused cases are held to the 50 * 1024
        // kilobyte growth below.
        const long nKbBefore = MaxResidentKb();
        EXPECT_EQ(c.read(), c.bShown);
        if (!c.bShown) {
            EXPECT_LT(MaxResidentKb() - nKbBefore, 50 * 1024) << "the claim was believed";
        }
    }
}

// ---- The path prompt -------------------------------------------------------

TEST_F(PhotosTest, PathPromptNeedsBothPathsAndTakesThemFromFolderPanels)
{
    std::vector<std::string> astrMessages;
    auto expectMessage = [&] {
        // Scripts one message box: records "title: text" and presses its OK. It must be registered
        // before the press that raises the message.
        m_system.ExpectModal("MessageDialog", [&](CDialogWindow& p_window) {
            astrMessages.push_back(p_window.Title() + ": " + p_window.Label("m_tfMessage")->Text());
            p_window.Press("OnOk");
            return 0;
        });
    };
    std::vector<bool> abFocus;
    m_system.ExpectModal(ChangePhotoPathDialog::kLayout, [&](CDialogWindow& p_window) {
        expectMessage();
        // Both fields are still empty, so OK shows the message and the dialog stays open, with the
        // old path field focused.
        p_window.Press("OnOk");
        abFocus.push_back(p_window.Text("m_tfOldPath").bFocused);
        m_system.panels.ExpectOpen({"/media/old"});
        p_window.Press("OnChooseOldPath");
        expectMessage();
        // With only the old path set, OK shows the message again, now with the new path field
        // focused.
        p_window.Press("OnOk");
        abFocus.push_back(p_window.Text("m_tfNewPath").bFocused);
        m_system.panels.ExpectOpen({});
        p_window.Press("OnChooseNewPath");
        EXPECT_EQ(p_window.Text("m_tfNewPath").strText, "") << "a cancelled panel changes nothing";
        m_system.panels.ExpectOpen({"/home/me/Photos"});
        p_window.Press("OnChooseNewPath");
        // Both paths are set now, so OK closes the prompt and DoModal answers true.
        p_window.Press("OnOk");
        return 0;
    });
    ChangePhotoPathDialog dialog;
    EXPECT_TRUE(dialog.DoModal(ChangePhotoPathDialog::kLayout, nullptr));
    EXPECT_EQ(astrMessages, (std::vector<std::string>{"Error: Must specify a path", "Error: Must specify a path"}));
    EXPECT_EQ(abFocus, (std::vector<bool>{true, true}));
    EXPECT_EQ(dialog.OldPath(), "/media/old");
    EXPECT_EQ(dialog.NewPath(), "/home/me/Photos");
    // Three panels were shown: one for the old path and two for the new, the first of those
    // cancelled. The first was for a single folder.
    ASSERT_EQ(m_system.panels.aShown.size(), 3u);
    EXPECT_EQ(m_system.panels.aShown[0].strTitle, "Choose old path");
    EXPECT_EQ(m_system.panels.aShown[1].strTitle, "Choose new path");
    EXPECT_TRUE(m_system.panels.aShown[0].bFolders);
    EXPECT_FALSE(m_system.panels.aShown[0].bMultiple);
}

}  // namespace
