/*
 * These tests check that FormatNumber, ParseDouble, ScanNumbers and the integer parsers use a
 * decimal point even when the process locale writes a decimal comma, and that they leave that
 * locale as it was. ParseDouble is compared with strtod_l in the C locale on an awkward set of
 * texts, for both value bits and end position. ParseDecimalText is held to whole decimal texts,
 * with or without an exponent depending on the form. FormatNumber and FormatNumberInto are checked
 * for not cutting long results.
 */
#include "platform/system/NumberText.h"

#include <QCoreApplication>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <locale.h>
#include <string>

// The test main makes a QCoreApplication first, which sets the process locale
// from the environment; the test environment uses a decimal-comma locale.
TEST(NumberText, RoundTripUnderDecimalCommaLocaleAfterQtStarted)
{
    // The locale set by the test main only matters if the application object exists.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    // Make sure the process really is in a decimal-comma locale, so the test
    // shows something even when run outside the test environment.
    if (!setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed (Debian package locales-all)";
    char sz[32];
    // Plain snprintf gives the reference: under this locale it must write a comma.
    snprintf(sz, sizeof sz, "%.1f", 174.5);
    ASSERT_STREQ(sz, "174,5") << "the process locale should write a decimal comma";

    // FormatNumber writes a point whatever the process locale.
    EXPECT_EQ(platform::FormatNumber("%.1f", 174.5), "174.5");
    EXPECT_EQ(platform::FormatNumber("%g", 0.25), "0.25");
    EXPECT_EQ(platform::FormatNumber("%.6f", -41.2), "-41.200000");
    EXPECT_EQ(platform::ParseDouble("174.5"), 174.5);
    char* szEnd = nullptr;
    // Only "174" is read, so the end pointer stops at the comma.
    EXPECT_EQ(platform::ParseDouble("174,5", &szEnd), 174.0) << "a comma ends the number";
    EXPECT_STREQ(szEnd, ",5");
    EXPECT_EQ(platform::ParseDouble("-41.25abc"), -41.25);
    double d = 0;
    int i = 0;
    // Like sscanf, ScanNumbers returns the count of converted fields, here 2.
    EXPECT_EQ(platform::ScanNumbers("2.5 7", "%lf %d", &d, &i), 2);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(i, 7);

    // The thread's locale is restored afterwards.
    snprintf(sz, sizeof sz, "%.1f", 174.5);
    // After all these calls, snprintf still writes a comma, so the process locale was left
    // untouched.
    EXPECT_STREQ(sz, "174,5");
}

TEST(NumberText, ExactRoundTripOfDoubles)
{
    // The list includes negative zero, the smallest subnormal, the largest double and a sum that
    // is not exactly 0.3. Seventeen significant digits are enough to bring any double back
    // exactly.
    const double kValues[] = {0.0, -0.0, 1e-300, 5e-324, 174.5, -41.2, 1.0 / 3.0,
                              std::numeric_limits<double>::max(), 6378137.0, 0.1 + 0.2};
    for (double d : kValues) {
        const std::string str = platform::FormatNumber("%.17g", d);
        EXPECT_EQ(platform::ParseDouble(str.c_str()), d) << str;
    }
}

// ParseDouble reads what strtod in the C locale reads, to the same bits and
// the same end, whichever way it takes.
TEST(NumberText, DoublesReadAsStrtodReadsThem)
{
    // The C locale object lets strtod_l serve as a locale-independent reference.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const char* const kaszTexts[] = {"174.5", "-41.2", ".5", "-.5", "5.", "00012", "-0", "0", "1e5", "1E-5", "1e",
                                     "1e+", "1e-x", "1.5.2", "1-2", "12e3x", "1,5", "9007199254740993",
                                     "2.2250738585072011e-308", "5e-324", "1e-400", "1e400", "-1e400", "0x1p3",
                                     "-0x10", "0X1A", "  7", "\t-3.25", "+3", "-", "-.", ".", "", "inf", "-inf",
                                     "nan", "abc", "-e5", "174.50000000000000000000000000001"};
    for (const char* sz : kaszTexts) {
        char* szReference = nullptr;
        const double dReference = strtod_l(sz, &szReference, c);
        char* szEnd = nullptr;
        const double d = platform::ParseDouble(sz, &szEnd);
        // End offsets must match too. For "1e", "1e+" and "1e-x" the reference stops before the e,
        // and ParseDouble must stop there as well.
        EXPECT_EQ(szEnd - sz, szReference - sz) << sz;
        // NaN never equals itself, so it is checked by kind. Every other value is compared with
        // memcmp, so the sign of zero and the last bit both count.
        if (std::isnan(dReference))
            EXPECT_TRUE(std::isnan(d)) << sz;
        else
            EXPECT_EQ(std::memcmp(&d, &dReference, sizeof d), 0) << sz << ": " << d << " against " << dReference;
    }
    // Frees the locale object made at the start.
    freelocale(c);
}

// A file's number in decimal, the whole text: never hexadecimal, infinity or
// NaN as strtod would read them; an exponent only where the form has one.
TEST(NumberText, DecimalTextsAreWholeDecimalNumbers)
{
    using platform::EDecimalForm;
    // Each case says whether the text is accepted in the plain form and in the exponent form, and
    // the value expected when it is.
    struct SCase {
        const char* sz;
        bool bPlain;     // read in the plain form
        bool bExponent;  // read in the form with an exponent
        double d;
    } const kCases[] = {
        {"174.5", true, true, 174.5},   {"-41.25", true, true, -41.25},   {"+3", true, true, 3},
        {".5", true, true, 0.5},        {"-.5", true, true, -0.5},        {"5.", true, true, 5},
        {" \t-41.5\r\n ", true, true, -41.5},                             {"0041", true, true, 41},
        {"1e3", false, true, 1000},     {"-4.1E+1", false, true, -41},    {"2e-4", false, true, 2e-4},
        {"-0x29", false, false, 0},     {"0x1p3", false, false, 0},       {"inf", false, false, 0},
        {"-inf", false, false, 0},      {"nan", false, false, 0},         {"-41,5", false, false, 0},
        {"12abc", false, false, 0},     {"1 2", false, false, 0},         {"1e", false, false, 0},
        {"1e+", false, false, 0},       {"e5", false, false, 0},          {".", false, false, 0},
        {"-", false, false, 0},         {"", false, false, 0},            {"   ", false, false, 0},
        {"1e400", false, false, 0},     {"--1", false, false, 0},         {"1.5.2", false, false, 0},
    };
    for (const SCase& c : kCases) {
        for (const EDecimalForm eForm : {EDecimalForm::kPlain, EDecimalForm::kExponent}) {
            const bool bExpected = eForm == EDecimalForm::kPlain ? c.bPlain : c.bExponent;
            // Starting from 99 shows that a rejected text leaves the output untouched.
            double d = 99;
            EXPECT_EQ(platform::ParseDecimalText(c.sz, d, eForm), bExpected) << c.sz;
            // An exponent text such as "1e3" fails in the plain form and keeps 99, while the
            // exponent form yields 1000.
            EXPECT_EQ(d, bExpected ? c.d : 99) << c.sz;
        }
    }
    std::string strLong = "1";
    // A 1 followed by 400 zeros is too large for a double, and it is rejected just as "1e400" is.
    strLong.append(400, '0');
    double d = 0;
    EXPECT_FALSE(platform::ParseDecimalText(strLong.c_str(), d, EDecimalForm::kPlain));
    // A null text is rejected rather than read.
    EXPECT_FALSE(platform::ParseDecimalText(nullptr, d, EDecimalForm::kPlain));
}

TEST(NumberText, IntegersAndPrefixes)
{
    struct Case {
        const char* sz;
        int iExpected;
    } const kCases[] = {{"42abc", 42}, {"  -7", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"0x10", 0}};
    for (const Case& c : kCases)
        EXPECT_EQ(platform::ParseIntPrefix(c.sz), c.iExpected) << c.sz;
    // The largest 32-bit unsigned value is read whole.
    EXPECT_EQ(platform::ParseULong("4294967295"), 4294967295UL);
    // The base argument is honoured, so "ff" in base 16 is 255.
    EXPECT_EQ(platform::ParseLong("ff", nullptr, 16), 255);
    EXPECT_TRUE(std::isnan(platform::ParseDouble("nan")));
}

TEST(NumberText, LongTextsAreNotCut)
{
    const std::string str = platform::FormatNumber("%.300f", 1.0);
    // The result is "1." followed by 300 zeros, 302 characters, so no fixed-size buffer cuts it.
    EXPECT_EQ(str.size(), 302u);
    EXPECT_EQ(str.substr(0, 4), "1.00");
    char szSmall[4];
    // Like snprintf, it returns the full length, 6, while it stores only the first three
    // characters and the terminator.
    EXPECT_EQ(platform::FormatNumberInto(szSmall, sizeof szSmall, "%d", 123456), 6);
    EXPECT_STREQ(szSmall, "123");
}
