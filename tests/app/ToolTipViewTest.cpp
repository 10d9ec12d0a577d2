// Tool tips: sizing and placement within the parent, the centred readouts,
// and popup files read as styled text, safely, checked against unrtf.
#include "app/ToolTipView.h"
#include "foundation/RtfText.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include "TestSupport.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture folder with its trailing slash, so each test appends a bare file name.
const std::string kRtf = std::string(OROGRAF_FIXTURES) + "/rtf/";

// Without a surface a tip measures 7 points a character and 16 a line, plus
// 4 points of padding each side: "0123456789" needs 78 × 24.
TEST(ToolTipView, SizingAndPlacement)
{
    // Every expected frame below is worked from this 400 × 300 parent; a change of its size moves
    // them all.
    platform::fake::CViewHost parent;
    parent.size = {400, 300};
    struct SCase {
        const char* szWhat;
        std::string strText;
        float fFactor;
        platform::CPoint2D point;
        platform::CRect2D expected;
    };
    const std::string strTen = "0123456789";
    // Worked cases in y-up points: above the point is 100 + 20 = 120; at 290 the box would end at
    // 290 + 20 + 24 = 334 > 300, so it goes below at 290 − 20 − 24 = 246; at x 350 it would end at
    // 428, so it is pulled back to 400 − 78 = 322; 100 characters need 708, clipped to 0.5 × 400 =
    // 200 or to 1.5 × 400 = 600, and 600 still exceeds 400, so that box starts at 0.
    const SCase aCases[] = {
        {"room above: 20 above the point", strTen, 0.4f, {10, 100}, {10, 120, 78, 24}},
        {"10 below the top: below the point", strTen, 0.4f, {10, 290}, {10, 246, 78, 24}},
        {"near the right edge: ends at it", strTen, 0.4f, {350, 100}, {322, 120, 78, 24}},
        {"never beyond the fraction", std::string(100, 'x'), 0.5f, {0, 0}, {0, 20, 200, 24}},
        {"a box wider than the parent starts at 0", std::string(100, 'x'), 1.5f, {50, 0}, {0, 20, 600, 24}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        // A fresh tip for each case, so one case's text, factor or frame never carries into the
        // next.
        ToolTipView tip;
        tip.SetParent(&parent);
        tip.SetMaxSizeFactor(c.fFactor);
        tip.SetToolTipText(c.strText.c_str());
        tip.ShowToolTip(c.point);
        EXPECT_FALSE(tip.IsHidden());
        EXPECT_EQ(tip.Frame(), c.expected);
    }

    // A popup file's text may take the whole parent: 40 lines clip at 300.
    testsupport::CTempFolder dir;
    // Forty one-word paragraphs, far taller than the parent, so only the parent's height can bound
    // the box.
    std::string strRtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 40; ++i)
        strRtf += "line\\par ";
    strRtf += "}";
    const std::string strPath = dir.Path() + "/long.rtf";
    std::ofstream(strPath) << strRtf;
    ToolTipView tip;
    tip.SetParent(&parent);
    tip.SetMaxSizeFactor(0.5f);
    tip.SetToolTipFile(strPath.c_str());
    ASSERT_NE(tip.FileText(), nullptr);
    tip.ShowToolTip({100, 50});
    // There is no room above y 50, so the box lies below: 50 − 20 − 300 = −270; the width 36 is
    // the four characters of "line" at 7 points plus 8 of padding.
    EXPECT_EQ(tip.Frame(), platform::CRect2D(100, 50 - 320, 36, 300));

    // The centred shows take the plain text, which the file has dropped:
    // placed by the needed size of nothing, centred.
    tip.ShowToolTipAtBottomCentre();
    // Empty text needs 0 + 8 by 16 + 8, so the box is 8 × 24, its left at the parent's centre 200
    // minus half its width.
    EXPECT_EQ(tip.Frame(), platform::CRect2D(200 - 4, 0, 8, 24));
    // 100 characters need 100 × 7 + 8 = 708 points, so the top-centre x is (400 − 708) / 2 = −154
    // and y is 300 − 24 = 276, while the width is clipped to 200 by the 0.5 factor still set.
    tip.SetToolTipText(std::string(100, 'x').c_str());
    tip.ShowToolTipAtTopCentre();
    // Placed from the unclipped 708 × 24, sized by the clipped one.
    EXPECT_EQ(tip.Frame(), platform::CRect2D((400 - 708) / 2.0, 300 - 24, 200, 24));

    // An unreadable popup file shows nothing.
    tip.SetToolTipFile((dir.Path() + "/missing.rtf").c_str());
    // The failed file load leaves the tip hidden even though it was shown just before.
    tip.ShowToolTip({10, 10});
    EXPECT_TRUE(tip.IsHidden());
}

// Flattens styled runs into one string: per run "[", the b, i and u flags, the colour as #rrggbb
// when it has one, a blank, the size cut to a whole number, "]" and the run's text; a bold
// 12-point run "Hut" becomes "[b 12]Hut".
std::string Styled(const CStyledText& p_text)
{
    std::string str;
    for (const SRtfRun& run : p_text.aRuns) {
        str += "[";
        if (run.style.bBold)
            str += "b";
        if (run.style.bItalic)
            str += "i";
        if (run.style.bUnderline)
            str += "u";
        if (run.style.bHasColour)
            str += QColor(QRgb(run.style.nColour)).name().toStdString();
        str += " " + std::to_string(static_cast<int>(run.style.dSize)) + "]" + run.strText;
    }
    return str;
}

TEST(RtfReader, StylesCodePagesAndUnicode)
{
    struct SCase {
        const char* szFile;
        const char* szPlain;
    };
    // The rtf file and the rtfd bundle must give the same plain text; expected texts are written
    // as UTF-8 bytes.
    const SCase aCases[] = {
        {"hut.rtf", "Mangatepopo Hut\nWater tank dry in summer \xE2\x80\x93 caf\xC3\xA9.\nTrack closed."},
        {"note.rtfd", "Mangatepopo Hut\nWater tank dry in summer \xE2\x80\x93 caf\xC3\xA9.\nTrack closed."},
        {"mac.rtf", "Caf\xC3\xA9  na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 end"},
        {"unicode.rtf", "Whare \xC4\x81ka \xF0\x9F\x98\x80 and \xE2\x82\xAC x"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szFile);
        const std::unique_ptr<CStyledText> pText = CRtfReader::ReadFile(kRtf + c.szFile);
        ASSERT_NE(pText, nullptr);
        EXPECT_EQ(pText->PlainText(), c.szPlain);
    }
    const std::unique_ptr<CStyledText> pHut = CRtfReader::ReadFile(kRtf + "hut.rtf");
    EXPECT_EQ(Styled(*pHut), "[ 12]Mangatepopo [b 12]Hut[ 12]\n[#c80000 12]Water tank [i#c80000 12]dry"
                             "[#c80000 12] in summer \xE2\x80\x93 caf\xC3\xA9.\n[u#c80000 12]Track[#c80000 12] closed.");
    const std::unique_ptr<CStyledText> pMac = CRtfReader::ReadFile(kRtf + "mac.rtf");
    ASSERT_FALSE(pMac->aRuns.empty());
    EXPECT_EQ(pMac->aRuns.front().style.dSize, 14);
    EXPECT_EQ(pMac->aRuns.front().style.nColour, 0x0000FFu);
}

TEST(RtfReader, BrokenAndHostileInput)
{
    // Truncated anywhere: what was read, never a crash.
    std::ifstream in(kRtf + "hut.rtf");
    const std::string strHut((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every prefix of a real file: each prefix shorter than 5 bytes gives null and each longer one
    // gives a result, so a cut anywhere must yield what was read so far.
    for (size_t n = 0; n < strHut.size(); ++n) {
        const std::unique_ptr<CStyledText> p = CRtfReader::Read(strHut.substr(0, n));
        EXPECT_EQ(p == nullptr, n < 5) << n;
    }
    // Text without the RTF header is refused rather than read as plain text.
    EXPECT_EQ(CRtfReader::Read("plain text, no RTF"), nullptr);
    // Stray braces, a bad escape, sizes and colours out of range.
    EXPECT_EQ(CRtfReader::Read("{\\rtf1 a}}}} \\'zz\\fs-5 c \\cf99 d")->PlainText(), "a zzc d");
    EXPECT_EQ(CRtfReader::Read("{\\rtf1 \\u99999999999 \\u-99999999999\\")->PlainText().size(), 6u);
    // 100 000 nested groups: the deep ones are skipped, the rest is read.
    const std::string strDeep = "{\\rtf1 top " + std::string(100000, '{') + "deep" + std::string(100000, '}') + " end}";
    // Only the outer text is kept, so the blanks on both sides of the dropped groups meet: "top
    // end".
    EXPECT_EQ(CRtfReader::Read(strDeep)->PlainText(), "top  end");

    // Each file below must be refused by both the reader and the tool tip's popup loader: a FIFO
    // with no writer, where a plain open for reading would wait; a link to the endless /dev/zero;
    // a file over the size limit; an empty .rtfd folder; and a missing file.
    testsupport::CTempFolder dir;
    const std::string strFifo = dir.Path() + "/fifo.rtf";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    const std::string strZero = dir.Path() + "/zero.rtf";
    ASSERT_EQ(symlink("/dev/zero", strZero.c_str()), 0);
    const std::string strHuge = dir.Path() + "/huge.rtf";
    // The x's alone fill kMaxFileBytes, so the header and closing brace push the file over the
    // limit.
    std::ofstream(strHuge) << "{\\rtf1 " << std::string(CRtfReader::kMaxFileBytes, 'x') << "}";
    const std::string strEmptyRtfd = dir.Path() + "/empty.rtfd";
    ASSERT_EQ(mkdir(strEmptyRtfd.c_str(), 0700), 0);
    for (const std::string& str : {strFifo, strZero, strHuge, strEmptyRtfd, std::string(dir.Path() + "/missing.rtf")}) {
        EXPECT_EQ(CRtfReader::ReadFile(str), nullptr) << str;
        EXPECT_EQ(ToolTipView::PopupText(str), nullptr) << str;
    }
}

// Text, bold and colour of each character (whitespace runs as one blank):
// ours, and unrtf's HTML as Qt's document reads it.
struct SChar {
    // One compared character: code point, bold, and 24-bit colour with 0 for none; equality is
    // member by member.
    char32_t c;
    bool bBold;
    unsigned nColour;
    bool operator==(const SChar&) const = default;
};

// Appends a text's code points with one format; every run of space, newline, tab, line or
// paragraph separator becomes one plain blank with colour 0, and never at the start, so the two
// sides' differing whitespace and its formatting do not count: "a \n\tb" adds a, blank, b.
void AddChars(std::vector<SChar>& p_a, const QString& p_str, bool p_bBold, unsigned p_nColour)
{
    for (const char32_t c : p_str.toUcs4()) {
        if (c == 0xFFFC)  // a picture: skipped by both
            continue;
        const bool bSpace = c == ' ' || c == '\n' || c == 0x2028 || c == 0x2029 || c == '\t';
        if (bSpace) {
            if (!p_a.empty() && p_a.back().c != ' ')
                p_a.push_back({' ', false, 0});
        } else {
            // The mask drops the alpha byte that Qt's rgb() carries, so colours from both sides
            // compare as 24-bit values.
            p_a.push_back({c, p_bBold, p_nColour & 0xFFFFFF});
        }
    }
}

// Runs unrtf --html on the file, reads all its output, lets QTextDocument parse it, and turns each
// fragment into characters with its bold (weight at least Bold) and colour; each block ends in a
// blank and trailing blanks are trimmed. When popen fails the list is empty.
std::vector<SChar> OracleChars(const std::string& p_strFile)
{
    std::string strHtml;
    FILE* p = popen(("unrtf --html '" + p_strFile + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return {};
    char ach[4096];
    size_t n;
    while ((n = fread(ach, 1, sizeof ach, p)) > 0)
        strHtml.append(ach, n);
    pclose(p);
    QTextDocument document;
    document.setHtml(QString::fromStdString(strHtml));
    std::vector<SChar> a;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // A colour only where the HTML set a foreground, else 0, which is what the test uses
            // for runs without colour.
            const unsigned nColour = format.hasProperty(QTextFormat::ForegroundBrush)
                                         ? format.foreground().color().rgb()
                                         : 0;
            AddChars(a, fragment.text(), format.fontWeight() >= QFont::Bold, nColour);
        }
        // Block breaks count as whitespace, like the newlines inside our runs.
        AddChars(a, "\n", false, 0);
    }
    while (!a.empty() && a.back().c == ' ')
        a.pop_back();
    return a;
}

TEST(RtfReader, AgreesWithUnrtf)
{
    // Skipped, not failed, where the shell finds no unrtf.
    if (system("command -v unrtf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed";
    for (const char* sz : {"hut.rtf", "mac.rtf"}) {
        SCOPED_TRACE(sz);
        const std::unique_ptr<CStyledText> pText = CRtfReader::ReadFile(kRtf + sz);
        ASSERT_NE(pText, nullptr);
        std::vector<SChar> aOurs;
        for (const SRtfRun& run : pText->aRuns)
            AddChars(aOurs, QString::fromStdString(run.strText), run.style.bBold,
                     run.style.bHasColour ? run.style.nColour : 0);
        // Trailing blanks are trimmed on both sides, since the oracle's last block always ends in
        // one.
        while (!aOurs.empty() && aOurs.back().c == ' ')
            aOurs.pop_back();
        const std::vector<SChar> aOracle = OracleChars(kRtf + sz);
        // Sizes first, so the indexed loop stays in range and a length mismatch shows as one
        // failure.
        ASSERT_EQ(aOurs.size(), aOracle.size());
        for (size_t i = 0; i < aOurs.size(); ++i)
            EXPECT_TRUE(aOurs[i] == aOracle[i]) << i << ": " << std::hex << uint32_t(aOurs[i].c) << " "
                                                << aOurs[i].bBold << aOurs[i].nColour << " vs "
                                                << uint32_t(aOracle[i].c) << " " << aOracle[i].bBold
                                                << aOracle[i].nColour;
    }
}

}  // namespace
