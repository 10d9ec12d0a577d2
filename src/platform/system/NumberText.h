#pragma once
// Numbers as text, always in the C locale. Qt's application object sets the
// process locale from the environment, after which printf, strtod and sscanf
// would read and write "174,5" under a decimal-comma locale; every number the
// system writes or parses as text goes through these functions instead.
// Formats and results are exactly those of the C library in the "C" locale.

#include <cstdarg>
#include <cstddef>
#include <string>

namespace platform {

// snprintf in the C locale: writes at most p_nSize bytes including the NUL
// and returns the length the whole text needs, or a negative value on error.
int FormatNumberInto(char* p_sz, size_t p_nSize, const char* p_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
int VFormatNumberInto(char* p_sz, size_t p_nSize, const char* p_szFormat, va_list p_args)
    __attribute__((format(printf, 3, 0)));

// The whole formatted text, however long.
std::string FormatNumber(const char* p_szFormat, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatNumber(const char* p_szFormat, va_list p_args) __attribute__((format(printf, 1, 0)));

// strtod, strtol and strtoul in the C locale (same prefixes, blanks, end
// pointer); without an end pointer ParseDouble is atof: the number prefix, 0
// when there is none.
double ParseDouble(const char* p_sz, char** p_pszEnd = nullptr);
long ParseLong(const char* p_sz, char** p_pszEnd = nullptr, int p_iBase = 10);
unsigned long ParseULong(const char* p_sz, char** p_pszEnd = nullptr, int p_iBase = 10);

// How a number in a file may be written: as a plain decimal, or also with
// an exponent ("1.5e3", "2E-4").
enum class EDecimalForm { kPlain, kExponent };

// A number written in decimal that is the whole text, blanks (space, TAB,
// CR, LF) around it allowed: an optional sign, digits with an optional
// fraction ("12", "-41.5", ".5", "5."), and an exponent where the form
// allows one. False, with p_d left alone, for anything else: hexadecimal,
// "inf" and "nan", a comma, characters after the number, and a value
// beyond the range of a double.
bool ParseDecimalText(const char* p_sz, double& p_d, EDecimalForm p_eForm);

// atoi in the C locale: the number prefix, 0 when there is none.
int ParseIntPrefix(const char* p_sz);

// sscanf in the C locale.
int ScanNumbers(const char* p_sz, const char* p_szFormat, ...) __attribute__((format(scanf, 2, 3)));

}  // namespace platform
