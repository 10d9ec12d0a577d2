#include "platform/graphics/PdfTextLayer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace platform {

namespace {

// Codes 1 … 255 of a simple font; a document with more distinct characters
// gets more fonts.
constexpr int kCodesPerFont = 255;
// Entries of a ToUnicode map's one bfchar block at the most.
constexpr int kCharsPerBlock = 100;

std::string Number(double p_d)
{
    char ach[64];
    const auto result = std::to_chars(ach, ach + sizeof ach, p_d, std::chars_format::fixed, 4);
    std::string str(ach, result.ptr);
    // "12.5000" as "12.5", "3.0000" as "3".
    if (str.find('.') != std::string::npos) {
        while (str.back() == '0')
            str.pop_back();
        if (str.back() == '.')
            str.pop_back();
    }
    return str == "-0" ? "0" : str;
}

std::string Hex(unsigned p_n, int p_nDigits)
{
    char ach[16];
    std::snprintf(ach, sizeof ach, "%0*X", p_nDigits, p_n);
    return ach;
}

std::string Utf16Hex(char32_t p_ch)
{
    if (p_ch < 0x10000)
        return Hex(static_cast<unsigned>(p_ch), 4);
    const unsigned n = static_cast<unsigned>(p_ch) - 0x10000;
    return Hex(0xD800 + (n >> 10), 4) + Hex(0xDC00 + (n & 0x3FF), 4);
}

// The parts of the file an update builds on, as Qt lays them out: one
// classic cross-reference table, the trailer, the catalogue's flat page list,
// and each page naming its content stream and its resources by reference.
struct SLayout {
    std::map<long, long> mapOffsets;  // object number: offset
    long nSize = 0;
    long nRoot = 0;
    long nInfo = 0;
    long nXref = 0;
    std::vector<long> anPages;
};

// The end of a trailer is looked for in the file's last bytes.
constexpr size_t kTailBytes = 1024;
// An object the update rewrites (catalogue, page list, page, resources) is
// read at most this far from its start.
constexpr size_t kLongestObject = 1 << 20;

std::optional<long> ToLong(const std::string& p_str)
{
    char* pEnd = nullptr;
    const long n = std::strtol(p_str.c_str(), &pEnd, 10);
    if (pEnd == p_str.c_str())
        return std::nullopt;
    return n;
}

// A number after a key ("/Size 18"), or the object a reference after it
// names ("/Root 2 0 R"), with where the value starts and ends in the text.
struct SValue {
    long n = 0;
    size_t nStart = 0;
    size_t nEnd = 0;
};

std::optional<SValue> ValueAfter(const std::string& p_strText, const std::string& p_strKey, bool p_bReference)
{
    size_t n = p_strText.find(p_strKey);
    // The key itself, not a longer name that starts with it.
    while (n != std::string::npos && n + p_strKey.size() < p_strText.size() &&
           std::isalnum(static_cast<unsigned char>(p_strText[n + p_strKey.size()])))
        n = p_strText.find(p_strKey, n + 1);
    if (n == std::string::npos)
        return std::nullopt;
    const char* pText = p_strText.c_str();
    const char* pStart = pText + n + p_strKey.size();
    char* pEnd = nullptr;
    const long nValue = std::strtol(pStart, &pEnd, 10);
    if (pEnd == pStart || nValue < 0)
        return std::nullopt;
    while (pStart < pEnd && std::isspace(static_cast<unsigned char>(*pStart)))
        ++pStart;
    if (p_bReference) {
        const char* pGeneration = pEnd;
        const long nGeneration = std::strtol(pGeneration, &pEnd, 10);
        if (pEnd == pGeneration || nGeneration != 0)
            return std::nullopt;
        while (std::isspace(static_cast<unsigned char>(*pEnd)))
            ++pEnd;
        if (*pEnd != 'R')
            return std::nullopt;
        ++pEnd;
    }
    return SValue{nValue, static_cast<size_t>(pStart - pText), static_cast<size_t>(pEnd - pText)};
}

std::optional<long> NumberAfter(const std::string& p_strText, const char* p_szKey)
{
    const std::optional<SValue> value = ValueAfter(p_strText, p_szKey, false);
    return value ? std::optional<long>(value->n) : std::nullopt;
}

std::optional<long> Reference(const std::string& p_strText, const char* p_szKey)
{
    const std::optional<SValue> value = ValueAfter(p_strText, p_szKey, true);
    return value ? std::optional<long>(value->n) : std::nullopt;
}

// The finished file, read where the update needs it: its trailer from the
// end, and single objects at the offsets its table gives.
class CPdfFile {
public:
    explicit CPdfFile(const std::string& p_strPath) : m_pFile(std::fopen(p_strPath.c_str(), "rb")) {}
    ~CPdfFile()
    {
        if (m_pFile)
            std::fclose(m_pFile);
    }
    CPdfFile(const CPdfFile&) = delete;
    CPdfFile& operator=(const CPdfFile&) = delete;

    // The bytes at the offset, fewer at the file's end; nothing when they
    // cannot be read.
    std::optional<std::string> Read(long p_nOffset, size_t p_nBytes)
    {
        if (!m_pFile || p_nOffset < 0 || std::fseek(m_pFile, p_nOffset, SEEK_SET) != 0)
            return std::nullopt;
        std::string str(p_nBytes, '\0');
        str.resize(std::fread(str.data(), 1, p_nBytes, m_pFile));
        if (std::ferror(m_pFile))
            return std::nullopt;
        return str;
    }

    // The file's length; -1 when it cannot be read.
    long Size()
    {
        if (!m_pFile || std::fseek(m_pFile, 0, SEEK_END) != 0)
            return -1;
        return std::ftell(m_pFile);
    }

    // The text of an object without a stream, from "N 0 obj" to "endobj".
    std::optional<std::string> Object(const SLayout& p_layout, long p_nObject)
    {
        const auto it = p_layout.mapOffsets.find(p_nObject);
        if (it == p_layout.mapOffsets.end() || it->second < 0 || it->second >= p_layout.nXref)
            return std::nullopt;
        const std::string strHead = std::to_string(p_nObject) + " 0 obj";
        std::string strText;
        for (size_t nChunk = 4096;; nChunk *= 4) {
            const std::optional<std::string> str =
                Read(it->second, std::min<size_t>(nChunk, static_cast<size_t>(p_layout.nXref - it->second)));
            if (!str || str->compare(0, strHead.size(), strHead) != 0)
                return std::nullopt;
            const size_t nEnd = str->find("endobj");
            if (nEnd != std::string::npos) {
                if (str->find("stream") < nEnd)
                    return std::nullopt;
                return str->substr(0, nEnd + 6);
            }
            if (str->size() < nChunk || nChunk >= kLongestObject)
                return std::nullopt;
        }
    }

private:
    FILE* m_pFile;
};

// The trailer and its cross-reference table; nothing when the file does not
// end in them as a whole PDF does.
std::optional<SLayout> ReadTrailer(CPdfFile& p_file, long p_nFileSize)
{
    SLayout layout;
    if (p_nFileSize <= 0)
        return std::nullopt;
    const long nTailAt = std::max<long>(0, p_nFileSize - static_cast<long>(kTailBytes));
    const std::optional<std::string> strTail = p_file.Read(nTailAt, kTailBytes);
    if (!strTail)
        return std::nullopt;
    const size_t nStartXrefInTail = strTail->rfind("startxref");
    if (nStartXrefInTail == std::string::npos || strTail->find("%%EOF", nStartXrefInTail) == std::string::npos)
        return std::nullopt;
    const long nStartXref = nTailAt + static_cast<long>(nStartXrefInTail);
    const std::optional<long> nXref = ToLong(strTail->substr(nStartXrefInTail + 9, 24));
    if (!nXref || *nXref < 0 || *nXref >= nStartXref)
        return std::nullopt;
    layout.nXref = *nXref;
    const std::optional<std::string> strTable = p_file.Read(*nXref, static_cast<size_t>(nStartXref - *nXref));
    if (!strTable || strTable->compare(0, 4, "xref") != 0)
        return std::nullopt;
    // Subsections "first count" and their 20-byte entries, up to the trailer.
    const std::string& str = *strTable;
    size_t n = 4;
    const size_t nTrailer = str.find("trailer", n);
    if (nTrailer == std::string::npos)
        return std::nullopt;
    while (true) {
        while (n < nTrailer && std::isspace(static_cast<unsigned char>(str[n])))
            ++n;
        if (n >= nTrailer)
            break;
        char* pEnd = nullptr;
        const long nFirst = std::strtol(str.c_str() + n, &pEnd, 10);
        const long nCount = std::strtol(pEnd, &pEnd, 10);
        n = static_cast<size_t>(pEnd - str.c_str());
        while (n < nTrailer && (str[n] == ' ' || str[n] == '\r' || str[n] == '\n'))
            ++n;
        if (nFirst < 0 || nCount <= 0 || n + 20 * static_cast<size_t>(nCount) > nTrailer)
            return std::nullopt;
        for (long i = 0; i < nCount; ++i, n += 20)
            if (str[n + 17] == 'n')
                layout.mapOffsets[nFirst + i] = std::strtol(str.c_str() + n, nullptr, 10);
    }
    const std::string strTrailer = str.substr(nTrailer);
    const std::optional<long> nSize = NumberAfter(strTrailer, "/Size");
    const std::optional<long> nRoot = Reference(strTrailer, "/Root");
    if (!nSize || !nRoot)
        return std::nullopt;
    layout.nSize = *nSize;
    layout.nRoot = *nRoot;
    layout.nInfo = Reference(strTrailer, "/Info").value_or(0);
    return layout;
}

// The catalogue's flat page list; false when the pages are not listed as
// Qt lists them.
bool ReadPages(CPdfFile& p_file, SLayout& p_layout)
{
    const std::optional<std::string> strCatalog = p_file.Object(p_layout, p_layout.nRoot);
    const std::optional<long> nPages = strCatalog ? Reference(*strCatalog, "/Pages") : std::nullopt;
    const std::optional<std::string> strPages = nPages ? p_file.Object(p_layout, *nPages) : std::nullopt;
    const size_t nKids = strPages ? strPages->find("/Kids") : std::string::npos;
    const size_t nOpen = nKids == std::string::npos ? nKids : strPages->find('[', nKids);
    const size_t nClose = nOpen == std::string::npos ? nOpen : strPages->find(']', nOpen);
    if (nClose == std::string::npos)
        return false;
    // "6 0 R 9 0 R …": pages only, as Qt lists them (no nested page trees).
    std::vector<long> anNumbers;
    const std::string strKids = strPages->substr(nOpen + 1, nClose - nOpen - 1);
    for (const char* p = strKids.c_str(); *p;) {
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == 'R') {
            ++p;
            continue;
        }
        char* pEnd = nullptr;
        const long n = std::strtol(p, &pEnd, 10);
        if (pEnd == p)
            return false;
        anNumbers.push_back(n);
        p = pEnd;
    }
    if (anNumbers.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < anNumbers.size(); i += 2) {
        if (anNumbers[i + 1] != 0)
            return false;
        p_layout.anPages.push_back(anNumbers[i]);
    }
    return true;
}

std::string StreamObject(long p_nObject, const std::string& p_strData)
{
    return std::to_string(p_nObject) + " 0 obj\n<< /Length " + std::to_string(p_strData.size()) + " >>\nstream\n" +
           p_strData + "\nendstream\nendobj\n";
}

// The incremental update that adds the characters to the file's pages;
// nothing when a page is not laid out as Qt writes it.
std::optional<std::string> TextUpdate(const std::vector<CPdfTextLayer::SCharacter>& p_aCharacters, CPdfFile& p_file,
                                      const SLayout& p_layout, long p_nFileSize)
{
    // Codes: one for each character and advance (in thousandths of the size).
    std::map<std::pair<char32_t, long>, int> mapCodes;
    std::vector<std::pair<char32_t, long>> aCodes;
    std::vector<int> anCodes;
    for (const CPdfTextLayer::SCharacter& c : p_aCharacters) {
        const std::pair<char32_t, long> key{c.ch, std::lround(c.dAdvance * 1000)};
        auto [it, bNew] = mapCodes.emplace(key, static_cast<int>(aCodes.size()));
        if (bNew)
            aCodes.push_back(key);
        anCodes.push_back(it->second);
    }
    const int nFonts = (static_cast<int>(aCodes.size()) + kCodesPerFont - 1) / kCodesPerFont;

    long nNext = p_layout.nSize;
    std::string strUpdate = "\n";
    std::vector<std::pair<long, long>> aXref;  // object, offset
    auto add = [&](long p_nObject, const std::string& p_strText) {
        aXref.emplace_back(p_nObject, p_nFileSize + static_cast<long>(strUpdate.size()));
        strUpdate += p_strText;
    };
    // The page's own content runs inside q … Q, so the text starts from the
    // page's default space whatever the content left behind.
    const long nSave = nNext++, nRestore = nNext++;
    add(nSave, StreamObject(nSave, "q"));
    add(nRestore, StreamObject(nRestore, "Q"));
    // One glyph, drawing nothing, for each advance: the width its glyph
    // declares is the width the font's table gives its codes.
    std::map<long, long> mapGlyphs;  // advance: glyph's object
    for (const auto& [ch, nAdvance] : aCodes) {
        auto [it, bNew] = mapGlyphs.emplace(nAdvance, 0);
        if (bNew) {
            it->second = nNext++;
            add(it->second, StreamObject(it->second, std::to_string(nAdvance) + " 0 d0"));
        }
    }
    std::string strCharProcs;
    for (const auto& [nAdvance, nObject] : mapGlyphs)
        strCharProcs += "/g" + std::to_string(nAdvance) + " " + std::to_string(nObject) + " 0 R ";
    std::string strFontNames;
    for (int f = 0; f < nFonts; ++f) {
        const int nFirst = f * kCodesPerFont;
        const int nCount = std::min(kCodesPerFont, static_cast<int>(aCodes.size()) - nFirst);
        std::string strMap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
        for (int i = 0; i < nCount; i += kCharsPerBlock) {
            const int nBlock = std::min(kCharsPerBlock, nCount - i);
            strMap += std::to_string(nBlock) + " beginbfchar\n";
            for (int j = i; j < i + nBlock; ++j)
                strMap += "<" + Hex(static_cast<unsigned>(j + 1), 2) + "> <" + Utf16Hex(aCodes[nFirst + j].first) + ">\n";
            strMap += "endbfchar\n";
        }
        strMap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
        const long nMap = nNext++, nFont = nNext++;
        add(nMap, StreamObject(nMap, strMap));
        std::string strWidths, strDifferences;
        for (int j = 0; j < nCount; ++j) {
            const long nAdvance = aCodes[nFirst + j].second;
            strWidths += std::to_string(nAdvance) + " ";
            strDifferences += "/g" + std::to_string(nAdvance);
        }
        add(nFont, std::to_string(nFont) + " 0 obj\n<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0]\n"
                       "/FontMatrix [0.001 0 0 0.001 0 0]\n/CharProcs << " + strCharProcs + ">>\n"
                       "/Encoding << /Type /Encoding /Differences [1 " + strDifferences + "] >>\n"
                       "/FirstChar 1 /LastChar " + std::to_string(nCount) + "\n/Widths [" + strWidths + "]\n"
                       "/Resources << >>\n/ToUnicode " + std::to_string(nMap) + " 0 R\n>>\nendobj\n");
        strFontNames += "/OrografText" + std::to_string(f) + " " + std::to_string(nFont) + " 0 R\n";
    }

    // Each page: its text, the page pointing at both contents, its resources
    // naming the fonts.
    std::map<long, bool> mapResourcesDone;
    for (size_t nPage = 0; nPage < p_layout.anPages.size(); ++nPage) {
        std::string strText;
        for (size_t i = 0; i < p_aCharacters.size(); ++i) {
            const CPdfTextLayer::SCharacter& c = p_aCharacters[i];
            if (c.nPage != static_cast<int>(nPage))
                continue;
            const CAffineTransform& m = c.matrix;
            const int nCode = anCodes[i];
            strText += "/OrografText" + std::to_string(nCode / kCodesPerFont) + " 1 Tf " + Number(m.a) + " " +
                       Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.tx) + " " +
                       Number(m.ty) + " Tm <" + Hex(static_cast<unsigned>(nCode % kCodesPerFont + 1), 2) + "> Tj\n";
        }
        if (strText.empty())
            continue;
        const long nPageObject = p_layout.anPages[nPage];
        const std::optional<std::string> strPage = p_file.Object(p_layout, nPageObject);
        const std::optional<SValue> contents = strPage ? ValueAfter(*strPage, "/Contents", true) : std::nullopt;
        const std::optional<long> nResources = strPage ? Reference(*strPage, "/Resources") : std::nullopt;
        const std::optional<std::string> strResources =
            nResources ? p_file.Object(p_layout, *nResources) : std::nullopt;
        const size_t nFontDict = strResources ? strResources->find("/Font <<") : std::string::npos;
        if (!contents || nFontDict == std::string::npos)
            return std::nullopt;
        const long nText = nNext++;
        add(nText, StreamObject(nText, "BT\n3 Tr\n" + strText + "ET"));
        std::string strNewPage = *strPage;
        strNewPage.replace(contents->nStart, contents->nEnd - contents->nStart,
                           "[" + std::to_string(nSave) + " 0 R " + std::to_string(contents->n) + " 0 R " +
                               std::to_string(nRestore) + " 0 R " + std::to_string(nText) + " 0 R]");
        add(nPageObject, strNewPage + "\n");
        if (!mapResourcesDone[*nResources]) {
            mapResourcesDone[*nResources] = true;
            std::string strNewResources = *strResources;
            strNewResources.insert(nFontDict + 8, "\n" + strFontNames);
            add(*nResources, strNewResources + "\n");
        }
    }

    const long nXrefAt = p_nFileSize + static_cast<long>(strUpdate.size());
    strUpdate += "xref\n";
    for (const auto& [nObject, nOffset] : aXref) {
        char ach[32];
        std::snprintf(ach, sizeof ach, "%010ld 00000 n \n", nOffset);
        strUpdate += std::to_string(nObject) + " 1\n" + ach;
    }
    strUpdate += "trailer\n<< /Size " + std::to_string(nNext) + " /Root " + std::to_string(p_layout.nRoot) + " 0 R";
    if (p_layout.nInfo > 0)
        strUpdate += " /Info " + std::to_string(p_layout.nInfo) + " 0 R";
    strUpdate += " /Prev " + std::to_string(p_layout.nXref) + " >>\nstartxref\n" + std::to_string(nXrefAt) + "\n%%EOF\n";
    return strUpdate;
}

}  // namespace

bool PdfTextKeeps(const QFont& p_font, char32_t p_ch)
{
    if (p_ch >= 0x10000)
        return false;
    if (p_ch < 0x80 || QFontMetricsF(p_font).inFontUcs4(p_ch))
        return true;
    // Another font may stand in for the character: then its glyph is there.
    QTextLayout layout(QString::fromUcs4(&p_ch, 1), p_font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 nGlyph : run.glyphIndexes())
            if (nGlyph != 0)
                return true;
    return false;
}

bool CPdfTextLayer::AppendTo(const std::string& p_strPath) const
{
    std::optional<std::string> strUpdate;
    {
        CPdfFile file(p_strPath);
        const long nFileSize = file.Size();
        std::optional<SLayout> layout = ReadTrailer(file, nFileSize);
        // A file cut short (a full disk, a size limit) ends without its trailer.
        if (!layout)
            return false;
        if (m_aCharacters.empty() || !ReadPages(file, *layout))
            return true;
        strUpdate = TextUpdate(m_aCharacters, file, *layout, nFileSize);
    }
    if (!strUpdate)
        return true;
    FILE* pFile = std::fopen(p_strPath.c_str(), "ab");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(strUpdate->data(), 1, strUpdate->size(), pFile) == strUpdate->size();
    return std::fclose(pFile) == 0 && bWritten;
}

}  // namespace platform
