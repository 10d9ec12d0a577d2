// Font names, the substitutes, the single-byte encoding and measuring.
#include "platform/text/FontSubstitutes.h"
#include "platform/text/TextBox.h"
#include "platform/text/TextEncoding.h"
#include "platform/text/TextMeasurer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFontInfo>
#include <QStringDecoder>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/text/QtFont.h"

#include "TestSupport.h"

using namespace platform;

TEST(Font, ComposedNamesBecomeFamilyAndTraits)
{
    struct SCase {
        const char* szName;
        const char* szFamily;
        bool bBold, bItalic;
    };
    const SCase aCases[] = {
        {"Verdana", "Verdana", false, false},
        {"Verdana Bold", "Verdana", true, false},
        {"Verdana Bold Italic", "Verdana", true, true},
        {"Verdana Italic Bold", "Verdana", true, true},
        {"verdana bold", "verdana", true, false},
        {"DejaVu Sans Oblique", "DejaVu Sans", false, true},
        {"Verdana-BoldItalic", "Verdana", true, true},
        {"Verdana-Bold", "Verdana", true, false},
        {"Times New Roman", "Times New Roman", false, false},
        {"  Tahoma Bold  ", "Tahoma", true, false},
        {"Bold", "Bold", false, false},  // a lone word is a family
    };
    for (const SCase& test : aCases) {
        const CFont font = CFont::FromName(test.szName, 12.5);
        EXPECT_EQ(font.Family(), test.szFamily) << test.szName;
        EXPECT_EQ(font.Bold(), test.bBold) << test.szName;
        EXPECT_EQ(font.Italic(), test.bItalic) << test.szName;
        EXPECT_EQ(font.Size(), 12.5);
    }
}

TEST(Font, VerdanaAndTahomaHaveInstalledStandIns)
{
    for (const SFontSubstitute& sub : FontSubstitutes()) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(sub.szRequested)))
            continue;  // the real family is installed and is used as it is
        EXPECT_EQ(ResolveFontFamily(sub.szRequested), sub.szSubstitute);
        ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(sub.szSubstitute)))
            << sub.szSubstitute << " is missing: scripts/setup installs it";
        // Bold italic must be a real face, not a slanted synthesis of another family.
        const QFontInfo info(MakeQFont(CFont(sub.szRequested, 20, true, true)));
        EXPECT_EQ(info.family(), QString::fromLatin1(sub.szSubstitute));
        EXPECT_TRUE(info.bold());
        EXPECT_TRUE(info.italic());
    }
    EXPECT_EQ(ResolveFontFamily("Liberation Serif"), "Liberation Serif");
    const auto families = InstalledFontFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_NE(std::find(families.begin(), families.end(), "Verdana"), families.end());
    EXPECT_NE(std::find(families.begin(), families.end(), "Tahoma"), families.end());
}

TEST(TextEncoding, SingleByteTablesAgreeWithQtsDecodersForEveryByte)
{
    std::string strAll;
    for (int i = 1; i < 256; ++i)
        strAll.push_back(static_cast<char>(i));
    struct SCase {
        const char* szCodec;
        std::u16string (*decode)(std::string_view);
        int nOwnMapping;  // a byte we map otherwise, or 0
    };
    // Mac Roman 0xDB: currency sign before 1998, euro since; we follow today's mapping.
    const SCase aCases[] = {{"macintosh", MacRomanToUnicode, 0xDB}, {"windows-1252", Windows1252ToUnicode, 0}};
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szCodec);
        QStringDecoder decoder(c.szCodec);
        ASSERT_TRUE(decoder.isValid());
        const QString strQt = decoder.decode(QByteArray::fromStdString(strAll));
        const std::u16string strOurs = c.decode(strAll);
        ASSERT_EQ(strOurs.size(), 255u);
        ASSERT_EQ(strQt.size(), 255);
        for (int i = 0; i < 255; ++i)
            if (i + 1 != c.nOwnMapping)
                EXPECT_EQ(strOurs[i], strQt.at(i).unicode()) << "byte " << (i + 1);
    }
    EXPECT_EQ(MacRomanToUnicode("\xDB"), u"\u20AC");
    EXPECT_EQ(MacRomanToUnicode("Caf\x8E"), u"Caf\u00E9");
}

TEST(TextEncoding, Utf8RoundTripsAndRejectsInvalidText)
{
    bool bValid = false;
    EXPECT_EQ(Utf8ToUnicode("M\xC4\x81ori \xF0\x9F\x97\xBA", &bValid), u"M\u0101ori \U0001F5FA");
    EXPECT_TRUE(bValid);
    EXPECT_EQ(UnicodeToUtf8(u"M\u0101ori \U0001F5FA"), "M\xC4\x81ori \xF0\x9F\x97\xBA");
    for (const char* sz : {"\xC4", "abc\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF"}) {
        EXPECT_EQ(Utf8ToUnicode(sz, &bValid), u"") << sz;
        EXPECT_FALSE(bValid);
    }
}

TEST(TextEncoding, OutsideTextIsKeptAsUtf8OrReadAsWindows1252)
{
    struct SCase {
        const char* szIn;
        const char* szOut;
        bool bConverted;
    };
    const SCase aCases[] = {
        {"", "", false},
        {"Plain hut", "Plain hut", false},
        {"M\xC4\x81ori \xF0\x9F\x97\xBA", "M\xC4\x81ori \xF0\x9F\x97\xBA", false},
        {"Caf\xE9 M\xE4ori", "Caf\xC3\xA9 M\xC3\xA4ori", true},
        // One bad byte makes the whole text Windows-1252, valid-looking pairs included.
        {"\xC3\xA9 \xE9", "\xC3\x83\xC2\xA9 \xC3\xA9", true},
        {"\x80 \x93q\x94 \x81", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC2\x81", true},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF", true},  // overlong slash
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", true},  // a surrogate
    };
    for (const SCase& c : aCases) {
        bool bConverted = !c.bConverted;
        const std::string str = Utf8OrWindows1252(c.szIn, &bConverted);
        EXPECT_EQ(str, c.szOut) << c.szIn;
        EXPECT_EQ(bConverted, c.bConverted) << c.szIn;
        EXPECT_TRUE(IsValidUtf8(str)) << c.szIn;
        EXPECT_EQ(IsValidUtf8(c.szIn), !c.bConverted) << c.szIn;
        // Once converted, the text stays as it is.
        EXPECT_EQ(Utf8OrWindows1252(str), str) << c.szIn;
    }
}

TEST(TextEncoding, UserTextIsUtf8OrElseWindows1252AndMapLetteringIsMacRoman)
{
    struct SCase {
        const char* szBytes;
        ETextEncoding e;
        std::u16string str;
    };
    const SCase aCases[] = {
        {"P\xC4\x81tea", ETextEncoding::kUtf8, u"P\u0101tea"},
        {"M\xC4\x81ori Hill", ETextEncoding::kUtf8, u"M\u0101ori Hill"},
        {"Caf\xC3\xA9", ETextEncoding::kUtf8, u"Caf\u00E9"},
        {"\xF0\x9F\x8F\x94 Peak", ETextEncoding::kUtf8, u"\U0001F3D4 Peak"},
        {"\xF0\x90\x8D\x88", ETextEncoding::kUtf8, u"\U00010348"},
        // Not UTF-8: the whole text byte by byte as Windows-1252.
        {"Caf\xE9", ETextEncoding::kUtf8, u"Caf\u00E9"},
        {"\x80 5 \x96 P\xC4\x81tea \xE9", ETextEncoding::kUtf8, u"\u20AC 5 \u2013 P\u00C4\u0081tea \u00E9"},
        {"P\xC4", ETextEncoding::kUtf8, u"P\u00C4"},
        {"\xED\xA0\x80", ETextEncoding::kUtf8, u"\u00ED\u00A0\u20AC"},
        {"", ETextEncoding::kUtf8, u""},
        // Map lettering stays single-byte, UTF-8 sequences included.
        {"Caf\x8E", ETextEncoding::kMapLettering, u"Caf\u00E9"},
        {"P\xC4\x81tea", ETextEncoding::kMapLettering, u"P\u0192\u00C5tea"},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(DecodeText(c.szBytes, c.e), c.str) << c.szBytes;
}

TEST(TextMeasurer, FontWidthsScaleWithSizeAndAddUp)
{
    const ITextMeasurer& m = FontMeasurer();
    const CFont font("Verdana", 20);
    const double dAB = m.Advance(font, u"AB");
    EXPECT_NEAR(dAB, m.Advance(font, u"A") + m.Advance(font, u"B"), 1e-6);  // no kerning
    EXPECT_NEAR(m.Advance(CFont("Verdana", 40), u"AB"), 2 * dAB, 1e-9);      // no hinting
    EXPECT_NEAR(m.Advance(CFont("Verdana", 2e6), u"AB"), 1e5 * dAB, 1e-3);   // map lettering in metres
    EXPECT_NEAR(m.Advance(CFont("Verdana", 0.02), u"AB"), dAB / 1000, 1e-12);
    EXPECT_GT(m.Advance(CFont("Verdana", 20, true), u"AB"), dAB);
    EXPECT_LT(m.Advance(CFont("Tahoma", 20), u"AB"), dAB);
    EXPECT_EQ(m.Advance(font, u""), 0);
    const SFontMetrics metrics = m.Metrics(font);
    EXPECT_NEAR(metrics.dAscent, 0.93 * 20, 1);  // DejaVu Sans: ascent 0.93 em
    EXPECT_NEAR(metrics.dCapHeight, 0.73 * 20, 0.5);

    const CFixedTextMeasurer fixed(0.6);
    EXPECT_DOUBLE_EQ(fixed.Advance(font, u"abcde"), 60);
    EXPECT_DOUBLE_EQ(fixed.Metrics(font).dAscent, 16);
}

TEST(TextMeasurer, AdvancesAreThoseOfTheWholeTextShaped)
{
    // Most texts are measured as the sum of their characters; that must
    // give exactly what shaping the whole text gives, and texts whose
    // neighbours shape together (ligatures, joining scripts, combining
    // marks) must be shaped whole.
    const std::u16string astr[] = {
        u"Totara Rata 12", u"M\u0101ori T\u0101tou", u"office ffl fi fly", u"Waiau-uha Hut (6 bunks)",
        u"a\u0304e\u0301", u"\u0633\u0644\u0627\u0645", u"\u0928\u092E\u0938\u094D\u0924\u0947",
        u"Map \U0001F5FA", u"tab\there", u"AVAWAYATo", u"", u" ", u"Ruapehu  ", u"\u00E6\u00DF\u0152"};
    const CFont afonts[] = {CFont("Verdana", 20), CFont("Verdana", 13.5, true, false), CFont("Verdana", 9, false, true),
                            CFont("Tahoma", 11), CFont("Nimbus Sans", 16), CFont("Liberation Serif", 16),
                            CFont("DejaVu Serif", 30, true, true)};
    const ITextMeasurer& m = FontMeasurer();
    bool bSomeLigature = false;
    for (const CFont& font : afonts) {
        const QFontMetricsF reference(MakeQFont(CFont(font.Family(), 1024, font.Bold(), font.Italic())));
        const auto shaped = [&](std::u16string_view p_str) {
            return reference.horizontalAdvance(QString(reinterpret_cast<const QChar*>(p_str.data()),
                                                       static_cast<qsizetype>(p_str.size()))) *
                   font.Size() / 1024;
        };
        for (int nRound = 0; nRound < 2; ++nRound)  // measured, then remembered
            for (const std::u16string& str : astr) {
                SCOPED_TRACE(font.Family() + " " + std::to_string(font.Size()) + " text " + std::to_string(&str - astr));
                EXPECT_EQ(m.Advance(font, str), shaped(str));
            }
        bSomeLigature = bSomeLigature || shaped(u"fi") != shaped(u"f") + shaped(u"i");
    }
    // The texts above reach the whole-text path somewhere.
    EXPECT_TRUE(bSomeLigature);
}

TEST(TextMeasurer, OutlinesFollowFamilyTraitsAndSizeWhenRepeated)
{
    // Outlines are kept by font and text: the same text in other traits or
    // another family must still come out in those, and again as before.
    const std::u16string str = u"Tarn Hut";
    const CFont regular("DejaVu Sans", 12, false, false);
    const CPath first = GlyphOutline(regular, str);
    ASSERT_FALSE(first.IsEmpty());
    for (const CFont& other : {CFont("DejaVu Sans", 12, true, false), CFont("DejaVu Sans", 12, false, true),
                               CFont("DejaVu Sans Condensed", 12, false, false), CFont("DejaVu Sans", 24, false, false)}) {
        SCOPED_TRACE(other.Family() + (other.Bold() ? " bold" : "") + (other.Italic() ? " italic" : ""));
        EXPECT_NE(GlyphOutline(other, str), first);
        EXPECT_EQ(GlyphOutline(regular, str), first);
    }
    EXPECT_NE(GlyphOutline(regular, u"Tarn Hat"), first);
    // Every contour is closed: a stroke around the letters has no ends.
    const auto& aElements = first.Elements();
    EXPECT_EQ(std::count(aElements.begin(), aElements.end(), CPath::EElement::kMoveTo),
              std::count(aElements.begin(), aElements.end(), CPath::EElement::kClose));
}

TEST(TextMeasurer, RememberedOutlinesAndAdvancesStayWithinABudgetWhateverTheTexts)
{
    // A damaged tile's names can be of any length: the outlines and advances
    // kept for texts already seen must not grow with the texts' lengths. 48
    // texts of 1500 characters, each outlined and measured whole (a joining
    // script), would keep some 150 MB if kept by count alone.
    const CFont font("DejaVu Sans", 12);
    const ITextMeasurer& m = FontMeasurer();
    const double dBefore = testsupport::BytesInUse();
    double dMost = 0;
    for (int i = 0; i < 48; ++i) {
        std::u16string str(1500, u'\u0633');
        str[static_cast<size_t>(i)] = u'x';
        ASSERT_FALSE(GlyphOutline(font, str).IsEmpty());
        ASSERT_GT(m.Advance(font, str), 0);
        dMost = std::max(dMost, testsupport::BytesInUse() - dBefore);
    }
    EXPECT_LT(dMost, 64.0 * (1 << 20));
}

TEST(TextBox, WrapsAtBlanksBreaksLongWordsAndCutsWithAnEllipsis)
{
    const CFixedTextMeasurer m(0.5);  // 5 units a character at size 10
    const CFont font("Verdana", 10);
    struct SCase {
        const char16_t* sz;
        int nMaxLines;
        std::vector<std::u16string> astrLines;
    };
    const SCase aCases[] = {
        {u"one two three four five six", 0, {u"one two", u"three four", u"five six"}},
        {u"abcdefghijklmnopqrstuvwxyz", 0, {u"abcdefghij", u"klmnopqrst", u"uvwxyz"}},
        {u"a\nb\r\nc", 0, {u"a", u"b", u"c"}},
        {u"a\n\nb", 0, {u"a", u"", u"b"}},
        {u"one two three four five six", 2, {u"one two", u"three fou\u2026"}},
        {u"", 10, {}},
    };
    for (const SCase& test : aCases) {
        const STextBoxLayout layout = LayoutTextBox(m, font, test.sz, 50, test.nMaxLines);
        EXPECT_EQ(layout.astrLines, test.astrLines) << UnicodeToUtf8(test.sz);
    }
    const STextBoxLayout layout = LayoutTextBox(m, font, u"one two three four five six", 50, 10);
    EXPECT_DOUBLE_EQ(layout.dLineHeight, 10);
    EXPECT_DOUBLE_EQ(layout.dHeight, 30);  // ascent 8 + descent 2 + two more lines
}
