#include "foundation/RtfText.h"

#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCodePageWindows = 1252;
constexpr int kCodePageMac = 10000;
// A \fcharset with this value selects the Mac code page; every other charset falls back to Windows
// 1252.
constexpr int kCharsetMac = 77;
// Font sizes beyond these (points) are held at them.
constexpr double kMinSize = 1;
constexpr double kMaxSize = 144;


// ASCII bytes pass through unchanged. Any other byte is converted as a one-byte string and the
// first character of the result is taken. Every code page other than the Mac one is read as
// Windows 1252.
char32_t DecodeByte(unsigned char p_c, int p_nCodePage)
{
    if (p_c < 0x80)
        return p_c;
    const std::string_view strByte(reinterpret_cast<const char*>(&p_c), 1);
    if (p_nCodePage == kCodePageMac)
        return platform::MacRomanToUnicode(strByte)[0];
    return platform::Windows1252ToUnicode(strByte)[0];
}

// Gives -1 for any character that is not a hex digit, so the caller can reject a malformed \'
// escape. For example, 'B' gives 11.
int HexValue(char p_c)
{
    if (p_c >= '0' && p_c <= '9')
        return p_c - '0';
    if (p_c >= 'a' && p_c <= 'f')
        return p_c - 'a' + 10;
    if (p_c >= 'A' && p_c <= 'F')
        return p_c - 'A' + 10;
    return -1;
}

// Only ASCII letters count, so a control word's name ends at a digit, '-', a space or punctuation.
bool IsLetter(char p_c)
{
    return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z');
}

// Destinations whose content is no text of the document.
bool IsSkippedDestination(std::string_view p_str)
{
    static const char* const s_asz[] = {
        "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "fldinst", "listtable", "listoverridetable", "rsidtbl", "generator",
        "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "NeXTGraphic", "filetbl",
        "revtbl", "pgdsctbl", "mmathPr", "bkmkstart", "bkmkend", "shp", "shpinst", "nonshppict", "shppict",
        "annotation", "atnid", "atnauthor", "comment", "private", "objdata", "result", "template", "title",
        "subject", "author", "operator", "keywords", "doccomm", "company", "creatim", "revtim", "printim",
        "buptim", "userprops", "xe", "tc", "txe"};
    // The comparison is exact and case-sensitive, so "NeXTGraphic" and "mmathPr" match only in
    // that spelling.
    return std::any_of(std::begin(s_asz), std::end(s_asz), [p_str](const char* p_sz) { return p_str == p_sz; });
}

// Holds the read position, the group state stack, the skip counters and the font and colour tables
// for a single input; Run is called once.
class CParser {
public:
    explicit CParser(std::string_view p_str) : m_str(p_str) {}

    std::unique_ptr<CStyledText> Run()
    {
        // The input must begin exactly with "{\rtf"; leading whitespace or any other prefix makes
        // the result null.
        if (m_str.substr(0, 5) != "{\\rtf")
            return nullptr;
        m_pText = std::make_unique<CStyledText>();
        // Braces are checked before the skip test so that braces inside a skipped group still keep
        // the count balanced. Backslashes inside a skipped group only matter for escaped braces.
        while (m_i < m_str.size()) {
            const char c = m_str[m_i++];
            if (c == '{')
                OpenGroup();
            else if (c == '}')
                CloseGroup();
            else if (m_nSkipped > 0)
                SkipInSkippedGroup(c);
            else if (c == '\\')
                ControlWord();
            else if (c != '\r' && c != '\n')
                Text(DecodeByte(static_cast<unsigned char>(c), CodePage()), true);
        }
        // Unbalanced braces at the end are not an error; the text gathered so far is returned.
        return std::move(m_pText);
    }

private:
    enum class EDest { kText, kFontTable, kColourTable };
    // The state of one group, copied into each child group so that it inherits style, font and
    // destination.
    struct SState {
        SRtfStyle style;
        int nUc = 1;
        // -1 means no \f has been seen, so CodePage falls back to the document's code page.
        int nFont = -1;
        EDest eDest = EDest::kText;
        // True until the group has seen any control word or text, so \pntext is skipped only when
        // it opens its group.
        bool bFirstWord = true;
    };

    // The stack is never empty: it starts with one state, and CloseGroup and SkipGroup never pop
    // the last one.
    SState& State() { return m_aStack.back(); }

    void OpenGroup()
    {
        m_nPendingSkip = 0;
        // While skipping, each nested '{' only raises the counter. At the depth limit (200
        // states), the next group is skipped together with its content.
        if (m_nSkipped > 0 || static_cast<int>(m_aStack.size()) >= CRtfReader::kMaxDepth) {
            ++m_nSkipped;
            return;
        }
        // The child starts as a copy of its parent, with bFirstWord reset so it can recognise its
        // own opening word.
        SState state = m_aStack.back();
        state.bFirstWord = true;
        m_aStack.push_back(state);
    }

    void CloseGroup()
    {
        m_nPendingSkip = 0;
        if (m_nSkipped > 0) {
            --m_nSkipped;
            return;
        }
        // A surplus '}' at the top level is ignored.
        if (m_aStack.size() > 1)
            m_aStack.pop_back();
    }

    // The current group turns out to be no text: it is dropped and its
    // content skipped up to its closing brace.
    void SkipGroup()
    {
        // The group was already pushed by its '{'. Popping it and setting the counter to 1 lets
        // its closing brace bring the counter back to 0. For example, "{\*\foo x}": '{' pushes, \*
        // pops and sets 1, and '}' lowers it to 0.
        if (m_aStack.size() > 1)
            m_aStack.pop_back();
        m_nSkipped = 1;
    }

    void SkipInSkippedGroup(char p_c)
    {
        // An escaped brace inside a skipped group is no brace.
        if (p_c == '\\' && m_i < m_str.size() && (m_str[m_i] == '{' || m_str[m_i] == '}' || m_str[m_i] == '\\'))
            ++m_i;
    }

    int CodePage()
    {
        // The current font's code page from the font table, if one was given; otherwise the
        // document's \ansi, \mac or \ansicpg setting.
        const auto it = m_mapFontCodePage.find(State().nFont);
        return it != m_mapFontCodePage.end() ? it->second : m_nCodePage;
    }

    void Text(char32_t p_c, bool p_bCountsForSkip)
    {
        if (p_bCountsForSkip && m_nPendingSkip > 0) {
            --m_nPendingSkip;
            return;
        }
        SState& state = State();
        state.bFirstWord = false;
        // In the colour table only ';' matters; the \red, \green and \blue words build m_nColour.
        // An entry with no colour words, such as a leading ";", is stored as empty, so \cf0 then
        // gives no colour.
        if (state.eDest == EDest::kColourTable) {
            if (p_c == ';') {
                m_aColours.push_back(m_bColourSet ? std::optional<uint32_t>(m_nColour) : std::nullopt);
                m_nColour = 0;
                m_bColourSet = false;
            }
            return;
        }
        // Font table text, such as font names, is dropped.
        if (state.eDest != EDest::kText)
            return;
        // Control characters other than newline and tab are dropped.
        if (p_c < 0x20 && p_c != '\n' && p_c != '\t')
            return;
        std::string str;
        platform::AppendUtf8(str, p_c);
        m_pText->Append(str, state.style);
    }

    void Unicode(int p_n)
    {
        char32_t c = static_cast<char32_t>(p_n < 0 ? p_n + 65536 : p_n) & 0xFFFF;
        if (c >= 0xD800 && c < 0xDC00) {
            m_cHighSurrogate = c;
        } else {
            if (c >= 0xDC00 && c < 0xE000)
                c = m_cHighSurrogate ? 0x10000 + ((m_cHighSurrogate - 0xD800) << 10) + (c - 0xDC00) : 0xFFFD;
            m_cHighSurrogate = 0;
            Text(c, false);
        }
        m_nPendingSkip = State().nUc;
    }

    // m_i points just past the backslash. Names are cut at 32 letters.
    void ControlWord()
    {
        if (m_i >= m_str.size())
            return;
        const char c = m_str[m_i];
        if (!IsLetter(c)) {
            ++m_i;
            ControlSymbol(c);
            return;
        }
        const size_t nStart = m_i;
        while (m_i < m_str.size() && IsLetter(m_str[m_i]) && m_i - nStart < 32)
            ++m_i;
        const std::string_view strWord = m_str.substr(nStart, m_i - nStart);
        bool bParam = false;
        bool bNegative = false;
        int64_t nParam = 0;
        // A minus sign is consumed even when no digits follow it.
        if (m_i < m_str.size() && m_str[m_i] == '-') {
            bNegative = true;
            ++m_i;
        }
        while (m_i < m_str.size() && m_str[m_i] >= '0' && m_str[m_i] <= '9') {
            bParam = true;
            // The value is capped at 1e9, so the int64 cannot overflow and the cast to int below
            // stays in range.
            nParam = std::min<int64_t>(nParam * 10 + (m_str[m_i] - '0'), 1000000000);
            ++m_i;
        }
        // Only one space is a delimiter; any further spaces are text.
        if (m_i < m_str.size() && m_str[m_i] == ' ')
            ++m_i;
        Word(strWord, bParam, static_cast<int>(bNegative ? -nParam : nParam));
    }

    void ControlSymbol(char p_c)
    {
        switch (p_c) {
        case '\'': {
            // \' needs two hex digits. Otherwise only the quote is consumed and nothing is
            // emitted.
            const int nHigh = m_i < m_str.size() ? HexValue(m_str[m_i]) : -1;
            const int nLow = m_i + 1 < m_str.size() ? HexValue(m_str[m_i + 1]) : -1;
            if (nHigh < 0 || nLow < 0)
                return;
            m_i += 2;
            // For example, \'e9 becomes byte 0xE9, decoded through the current font's code page.
            Text(DecodeByte(static_cast<unsigned char>(nHigh * 16 + nLow), CodePage()), true);
            return;
        }
        case '*':
            // Every \* group is skipped, whatever word follows, even one this parser knows.
            SkipGroup();
            return;
        case '~':
            Text(0xA0, true);
            return;
        case '_':
            Text(0x2011, true);
            return;
        // A backslash before a line break is a paragraph break.
        case '\n':
        case '\r':
            Text('\n', true);
            return;
        // The optional hyphen \- is dropped.
        case '-':
            return;
        default:
            // \\, \{, \} and any other escaped character stand for themselves.
            Text(static_cast<unsigned char>(p_c), true);
            return;
        }
    }

    void Word(std::string_view p_str, bool p_bParam, int p_n)
    {
        SState& state = State();
        const bool bFirst = state.bFirstWord;
        state.bFirstWord = false;
        SRtfStyle& style = state.style;
        // A word without a parameter, or with a nonzero one, turns its style on; \b0 turns bold
        // off.
        const bool bOn = !p_bParam || p_n != 0;
        if (p_str == "u" && p_bParam) {
            Unicode(p_n);
            return;
        }
        if (IsSkippedDestination(p_str) || (bFirst && p_str == "pntext")) {
            SkipGroup();
            return;
        }
        // Setting the destination on the current group means it ends when that group closes, and
        // its child groups inherit it.
        if (p_str == "fonttbl")
            state.eDest = EDest::kFontTable;
        else if (p_str == "colortbl")
            state.eDest = EDest::kColourTable;
        else if (p_str == "ansi")
            m_nCodePage = kCodePageWindows;
        else if (p_str == "mac")
            m_nCodePage = kCodePageMac;
        else if (p_str == "ansicpg")
            m_nCodePage = p_n == kCodePageMac ? kCodePageMac : kCodePageWindows;
        else if (p_str == "f") {
            // Inside the font table, \f names the font being defined; elsewhere it selects the
            // font for the text that follows.
            if (state.eDest == EDest::kFontTable)
                m_nFontDefined = p_n;
            else
                state.nFont = p_n;
        } else if (p_str == "fcharset" && state.eDest == EDest::kFontTable)
            m_mapFontCodePage[m_nFontDefined] = p_n == kCharsetMac ? kCodePageMac : kCodePageWindows;
        else if (p_str == "cpg" && state.eDest == EDest::kFontTable)
            m_mapFontCodePage[m_nFontDefined] = p_n == kCodePageMac ? kCodePageMac : kCodePageWindows;
        else if (p_str == "red" || p_str == "green" || p_str == "blue") {
            // Each channel replaces one byte; for example, \red255\green128 gives 0xFF8000.
            const uint32_t n = static_cast<uint32_t>(std::clamp(p_n, 0, 255));
            const int nShift = p_str == "red" ? 16 : (p_str == "green" ? 8 : 0);
            m_nColour = (m_nColour & ~(0xFFu << nShift)) | (n << nShift);
            m_bColourSet = true;
        } else if (p_str == "uc")
            state.nUc = std::clamp(p_n, 0, 16);
        else if (p_str == "b")
            style.bBold = bOn;
        else if (p_str == "i")
            style.bItalic = bOn;
        else if (p_str == "ul")
            style.bUnderline = bOn;
        else if (p_str == "ulnone")
            style.bUnderline = false;
        else if (p_str == "fs")
            style.dSize = std::clamp(p_n / 2.0, kMinSize, kMaxSize);
        else if (p_str == "cf")
            SetColour(p_n, style.bHasColour, style.nColour);
        else if (p_str == "cb" || p_str == "highlight")
            SetColour(p_n, style.bHasBackground, style.nBackground);
        else if (p_str == "plain")
            style = SRtfStyle();
        else if (p_str == "par" || p_str == "line" || p_str == "sect" || p_str == "page")
            Text('\n', false);
        else if (p_str == "tab")
            Text('\t', false);
        else if (p_str == "emdash")
            Text(0x2014, false);
        else if (p_str == "endash")
            Text(0x2013, false);
        else if (p_str == "bullet")
            Text(0x2022, false);
        else if (p_str == "lquote")
            Text(0x2018, false);
        else if (p_str == "rquote")
            Text(0x2019, false);
        else if (p_str == "ldblquote")
            Text(0x201C, false);
        else if (p_str == "rdblquote")
            Text(0x201D, false);
    }

    // An index out of range, or one that points at an empty table entry, clears the flag and
    // leaves the stored colour untouched.
    void SetColour(int p_i, bool& p_bHas, uint32_t& p_nColour)
    {
        p_bHas = false;
        if (p_i < 0 || p_i >= static_cast<int>(m_aColours.size()) || !m_aColours[static_cast<size_t>(p_i)])
            return;
        p_bHas = true;
        p_nColour = *m_aColours[static_cast<size_t>(p_i)];
    }

    std::string_view m_str;
    size_t m_i = 0;
    std::unique_ptr<CStyledText> m_pText;
    std::vector<SState> m_aStack{SState()};
    // The brace depth inside a skipped group; 0 means nothing is being skipped.
    int m_nSkipped = 0;
    int m_nPendingSkip = 0;
    char32_t m_cHighSurrogate = 0;
    int m_nCodePage = kCodePageWindows;
    // Maps a font number to the code page its \fcharset or \cpg gave.
    std::map<int, int> m_mapFontCodePage;
    int m_nFontDefined = 0;
    // The colour table in \cf and \cb index order; an empty entry means the default colour.
    std::vector<std::optional<uint32_t>> m_aColours;
    uint32_t m_nColour = 0;
    bool m_bColourSet = false;
};

// An open descriptor closed on every way out.
struct SFd {
    // -1 means no descriptor is held.
    int n = -1;
    ~SFd()
    {
        if (n >= 0)
            ::close(n);
    }
};

// Opens the popup file without blocking (a FIFO would wait for a writer)
// and follows an RTFD folder to its "TXT.rtf"; only a regular file passes.
bool OpenPopup(const std::string& p_strPath, SFd& p_fd, struct stat& p_st)
{
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC keeps
    // the descriptor out of child processes.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    p_fd.n = ::open(p_strPath.c_str(), kFlags);
    if (p_fd.n < 0 || ::fstat(p_fd.n, &p_st) != 0)
        return false;
    if (S_ISDIR(p_st.st_mode)) {
        // openat resolves "TXT.rtf" inside the folder already opened, not by looking the path up
        // again.
        const int nInner = ::openat(p_fd.n, "TXT.rtf", kFlags);
        ::close(p_fd.n);
        p_fd.n = nInner;
        if (p_fd.n < 0 || ::fstat(p_fd.n, &p_st) != 0)
            return false;
    }
    // The size comes from fstat on the opened descriptor. Reading checks the limit again, since
    // the file can grow.
    return S_ISREG(p_st.st_mode) && p_st.st_size <= CRtfReader::kMaxFileBytes;
}

}  // namespace

std::string CStyledText::PlainText() const
{
    std::string str;
    for (const SRtfRun& run : aRuns)
        str += run.strText;
    return str;
}

void CStyledText::Append(std::string_view p_str, const SRtfStyle& p_style)
{
    // Styles are compared with the defaulted ==, so any difference in a field starts a new run.
    if (aRuns.empty() || !(aRuns.back().style == p_style))
        aRuns.push_back({std::string(), p_style});
    aRuns.back().strText += p_str;
}

std::unique_ptr<CStyledText> CRtfReader::Read(std::string_view p_strBytes)
{
    return CParser(p_strBytes).Run();
}

// After a false return, p_strBytes may still hold the bytes read before the failure.
bool CRtfReader::ReadPopupBytes(const std::string& p_strPath, std::string& p_strBytes)
{
    p_strBytes.clear();
    SFd fd;
    struct stat st {};
    if (!OpenPopup(p_strPath, fd, st))
        return false;
    // Read to the end, never past the limit (the file may grow meanwhile).
    char ach[65536];
    for (;;) {
        const ssize_t n = ::read(fd.n, ach, sizeof ach);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // The limit is checked before appending: a file of exactly kMaxFileBytes is accepted, and
        // one byte more returns false.
        if (static_cast<int64_t>(p_strBytes.size()) + n > kMaxFileBytes)
            return false;
        p_strBytes.append(ach, static_cast<size_t>(n));
    }
}

bool CRtfReader::PopupFileStamp(const std::string& p_strPath, int64_t& p_nSize, int64_t& p_nModified)
{
    SFd fd;
    struct stat st {};
    if (!OpenPopup(p_strPath, fd, st))
        return false;
    p_nSize = st.st_size;
    // Seconds and nanoseconds are combined into one nanosecond count, so a change within the same
    // second still gives a different stamp.
    p_nModified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

std::unique_ptr<CStyledText> CRtfReader::ReadFile(const std::string& p_strPath)
{
    std::string strBytes;
    if (!ReadPopupBytes(p_strPath, strBytes))
        return nullptr;
    return Read(strBytes);
}
