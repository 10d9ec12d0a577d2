/*
 * A recursive-descent XML reader that reports elements, attributes, text, comments and processing
 * instructions to an IParserNotify receiver. ParseMemory decides from a byte-order mark and the
 * declared encoding whether to convert the bytes to UTF-8, resets the per-parse state, predeclares
 * the five standard entities and descends through ParseDocument, ParseProlog, ParseElement and
 * ParseContent. Input is read through a pushback stack laid over the buffer: PeekAt and Skip serve
 * pushed-back characters before buffer bytes, and the fast scans touch the buffer directly only
 * while that stack is empty. Text gathers in m_strData until DataBufferFlush reports it by the
 * current element's content type. Malformed input throws CXmlParseError, and nesting depth and
 * entity expansion are capped.
 */
#include "foundation/XmlParser.h"

#include "platform/system/NumberText.h"
#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// The bytes that end a name token.
struct SNameDelimiters {
    // ':' , '-' and '.' are not delimiters, so "xml:space" reads as one token; NUL is not one
    // either, so the scans stop at the input's end instead.
    bool m_ab[256] = {};
    SNameDelimiters()
    {
        for (unsigned char ch : std::string("\t\n\r \"%&')*+,/;<=>?[|"))
            m_ab[ch] = true;
    }
};
// Built once before any parse, so each delimiter test is a single table lookup.
const SNameDelimiters g_delimiters;

inline bool IsNameDelimiter(char p_ch)
{
    return g_delimiters.m_ab[static_cast<unsigned char>(p_ch)];
}

// Bytes that are partly UTF-8 and partly Windows-1252 as UTF-8: a UTF-8
// character of two bytes or more stays as it is, every other byte is read as
// Windows-1252.
std::string MixedUtf8AndWindows1252ToUtf8(std::string_view p_strBytes)
{
    std::string str;
    // Room for every byte to grow by half; a lone byte above 0x7F becomes two or three UTF-8
    // bytes.
    str.reserve(p_strBytes.size() + p_strBytes.size() / 2);
    for (size_t i = 0; i < p_strBytes.size();) {
        char32_t c = 0;
        const size_t n = platform::Utf8CharacterAt(p_strBytes.substr(i), c);
        // A valid UTF-8 sequence of two or more bytes is copied as it is; ASCII bytes and bytes
        // that start no valid sequence go through the Windows-1252 table one at a time.
        if (n >= 2) {
            str.append(p_strBytes.substr(i, n));
            i += n;
            continue;
        }
        platform::AppendUtf8(str, platform::Windows1252Character(static_cast<uint8_t>(p_strBytes[i])));
        ++i;
    }
    return str;
}

// How the bytes of a document become the UTF-8 the parser reads, by what
// its XML declaration says.
enum class EDocumentBytes {
    // Declared UTF-8, or nothing declared: UTF-8 where the bytes are, each
    // other byte Windows-1252 (files written partly by older programs).
    kUtf8OrMixed,
    // Declared ISO-8859-1 or Windows-1252: every byte one character.
    kWindows1252,
    // Declared in an encoding we have no table for: UTF-8 when the whole
    // document is, else every byte Windows-1252, so that no two bytes of a
    // one-byte encoding are taken for one UTF-8 letter.
    kUtf8OrWindows1252,
};

bool IsXmlBlank(char p_ch)
{
    return p_ch == ' ' || p_ch == '\t' || p_ch == '\r' || p_ch == '\n';
}

// The value of the encoding the XML declaration at the start of the
// document names ("<?xml version="1.0" encoding="ISO-8859-1"?>"); empty
// when there is no declaration or it names none.
std::string_view DeclaredEncoding(std::string_view p_strBytes)
{
    size_t i = 0;
    while (i < p_strBytes.size() && IsXmlBlank(p_strBytes[i]))
        ++i;
    // The declaration must follow optional blanks and "<?xml" must be followed by a blank, so
    // "<?xml-stylesheet" is not taken for it; the size test makes sure that following byte exists.
    if (p_strBytes.substr(i, 5) != "<?xml" || i + 5 >= p_strBytes.size() || !IsXmlBlank(p_strBytes[i + 5]))
        return {};
    const size_t nEnd = p_strBytes.find("?>", i + 5);
    if (nEnd == std::string_view::npos)
        return {};
    const std::string_view strDeclaration = p_strBytes.substr(i + 5, nEnd - i - 5);
    // Pseudo-attributes: name, "=", a quoted value; blanks around each.
    for (size_t k = 0;;) {
        while (k < strDeclaration.size() && IsXmlBlank(strDeclaration[k]))
            ++k;
        const size_t nName = k;
        while (k < strDeclaration.size() && !IsXmlBlank(strDeclaration[k]) && strDeclaration[k] != '=')
            ++k;
        const std::string_view strName = strDeclaration.substr(nName, k - nName);
        while (k < strDeclaration.size() && IsXmlBlank(strDeclaration[k]))
            ++k;
        if (strName.empty() || k >= strDeclaration.size() || strDeclaration[k] != '=')
            return {};
        ++k;
        while (k < strDeclaration.size() && IsXmlBlank(strDeclaration[k]))
            ++k;
        if (k >= strDeclaration.size() || (strDeclaration[k] != '"' && strDeclaration[k] != '\''))
            return {};
        const size_t nClose = strDeclaration.find(strDeclaration[k], k + 1);
        if (nClose == std::string_view::npos)
            return {};
        if (strName == "encoding")
            return strDeclaration.substr(k + 1, nClose - k - 1);
        k = nClose + 1;
    }
}

EDocumentBytes DocumentBytes(std::string_view p_strEncoding)
{
    // The name in lower case without its separators: "ISO_8859-1" and
    // "iso-8859-1" are one name.
    std::string strName;
    for (char ch : p_strEncoding)
        if (ch != '-' && ch != '_' && ch != ' ')
            strName.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    // No declared encoding is handled like declared UTF-8.
    if (strName.empty() || strName == "utf8")
        return EDocumentBytes::kUtf8OrMixed;
    // The registered names of ISO-8859-1 and Windows-1252. ISO-8859-1 is
    // read as Windows-1252, as its files hold it: the control characters
    // it has where Windows-1252 has letters and marks are not written.
    static constexpr std::string_view kastrWindows1252[] = {
        "iso88591", "iso88591:1987", "isoir100", "latin1", "l1", "ibm819", "cp819", "csisolatin1",
        "windows1252", "cp1252", "xcp1252", "cswindows1252"};
    for (std::string_view strKnown : kastrWindows1252)
        if (strName == strKnown)
            return EDocumentBytes::kWindows1252;
    // Any other name, such as "shift_jis", reaches here.
    return EDocumentBytes::kUtf8OrWindows1252;
}

// The code point a character reference's digits name, or 0 when they are
// not a number in the base or name no character XML 1.0 allows. Leading
// zeros are read however many there are; the value stops growing past the
// largest character, so any run of digits is read without overflow.
uint32_t CharacterReferenceCode(std::string const& p_strDigits, int p_iBase)
{
    // Empty digits, as in "&#;", are rejected.
    if (p_strDigits.empty())
        return 0;
    uint32_t nCode = 0;
    for (char ch : p_strDigits) {
        int nDigit = -1;
        if (ch >= '0' && ch <= '9')
            nDigit = ch - '0';
        else if (p_iBase == 16 && ch >= 'a' && ch <= 'f')
            nDigit = ch - 'a' + 10;
        else if (p_iBase == 16 && ch >= 'A' && ch <= 'F')
            nDigit = ch - 'A' + 10;
        if (nDigit < 0)
            return 0;
        nCode = nCode * static_cast<uint32_t>(p_iBase) + static_cast<uint32_t>(nDigit);
        // Stopping above 0x10FFFF keeps the next multiply below 0x10FFFF × 16 + 15, well inside
        // uint32_t. Example: "x41" gives base 16, digits "41", code 65, which is allowed.
        if (nCode > 0x10FFFF)
            return 0;
    }
    // 0 itself fails these ranges, which is why 0 can double as the rejection result;
    // 0xD800–0xDFFF and 0xFFFE–0xFFFF fall in the gaps.
    const bool bAllowed = nCode == 0x9 || nCode == 0xA || nCode == 0xD || (nCode >= 0x20 && nCode <= 0xD7FF)
                       || (nCode >= 0xE000 && nCode <= 0xFFFD) || nCode >= 0x10000;
    return bAllowed ? nCode : 0;
}

}  // namespace

// The content type starts at kXmlContentEmpty, so nothing is reported before the root element sets
// its own.
CXmlParser::CXmlParser()
    : m_pNotify(nullptr),
      m_nAttributesGiven(0),
      m_pInput(nullptr),
      m_nPosition(0),
      m_nLength(0),
      m_nContentType(kXmlContentEmpty),
      m_szElementName(""),
      m_bInCData(false),
      m_bPreserveSpace(false),
      m_nDepth(0),
      m_nExpansionUsed(0),
      m_bReadAsWindows1252(false)
{
    m_vecPushback.reserve(256);
    m_strData.reserve(256);
}

CXmlParser::~CXmlParser()
{
    Cleanup();
}

CAsciiString CXmlParser::GetErrorMsg(int p_iIndex) const
{
    // A bad index gets a marker text instead of an exception.
    if (p_iIndex < 0 || p_iIndex >= m_errors.Count())
        return CAsciiString("ERROR INDEX OUT OF BOUNDS");
    return CAsciiString(m_errors.GetAtConst(p_iIndex));
}

void CXmlParser::RaiseParserError(char const* p_szMessage)
{
    // Errors unwind the whole parse by exception instead of being added to m_errors.
    throw CXmlParseError(std::string("Invalid xml document - ") + (p_szMessage ? p_szMessage : ""));
}

void CXmlParser::Initialize()
{
    // A parse that failed leaves its declarations behind; they must not leak
    // into the next document.
    Cleanup();
    m_strData.clear();
    // The five predefined entities are declared afresh for every parse, after Cleanup has removed
    // the previous ones.
    SetInternalEntity("amp", "&");
    SetInternalEntity("lt", "<");
    SetInternalEntity("gt", ">");
    SetInternalEntity("apos", "'");
    SetInternalEntity("quot", "\"");
    m_nContentType = kXmlContentEmpty;
}

void CXmlParser::Cleanup()
{
    for (int i = 0; i < m_elements.Count(); ++i)
        delete static_cast<CElementInfo*>(m_elements.Pointer(i));
    m_elements.Clear();
    for (int i = 0; i < m_entities.Count(); ++i)
        delete static_cast<CEntityInfo*>(m_entities.Pointer(i));
    m_entities.Clear();
    for (int i = 0; i < m_notations.Count(); ++i)
        delete static_cast<CNotationInfo*>(m_notations.Pointer(i));
    m_notations.Clear();
}

bool CXmlParser::ParseMemoryJoined(char const* p_szText, int p_nLength)
{
    // The receiver is wrapped in CJoinedTextNotify for this parse only; SRestore's destructor puts
    // the original receiver back also when ParseMemory throws, so m_pNotify is never left pointing
    // at the destroyed local.
    IParserNotify* const pTarget = m_pNotify;
    CJoinedTextNotify joined(pTarget);
    struct SRestore {
        IParserNotify*& rpNotify;
        IParserNotify* pTarget;
        ~SRestore() { rpNotify = pTarget; }
    } restore{m_pNotify, pTarget};
    m_pNotify = &joined;
    return ParseMemory(p_szText, p_nLength);
}

bool CXmlParser::ParseMemory(char const* p_szText, int p_nLength)
{
    m_errors.Clear();
    if (p_szText == nullptr) {
        m_errors.AddString("Invalid memory Pointer");
        return false;
    }
    m_bPreserveSpace = false;
    m_pInput = p_szText;
    m_nPosition = 0;
    // A length of 0 or less makes the text end at its NUL.
    m_nLength = p_nLength > 0 ? p_nLength : static_cast<int>(std::strlen(p_szText));
    m_vecPushback.clear();
    m_nDepth = 0;
    m_nExpansionUsed = 0;
    m_bInCData = false;
    m_nAttributesGiven = 0;
    m_szElementName = "";
    // A UTF-8 byte-order mark is skipped before the declaration is looked for, so DeclaredEncoding
    // still finds "<?xml" at the start.
    const bool bByteOrderMark = m_nLength >= 3 && static_cast<unsigned char>(m_pInput[0]) == 0xEF &&
                                static_cast<unsigned char>(m_pInput[1]) == 0xBB &&
                                static_cast<unsigned char>(m_pInput[2]) == 0xBF;
    if (bByteOrderMark) {
        m_pInput += 3;
        m_nLength -= 3;
    }
    // Every text reaches the receiver in UTF-8, character references
    // included, so a document that is not UTF-8 throughout is converted
    // before it is read (and a reference's UTF-8 never lands in a text of
    // another encoding). Which bytes are one character each is for its
    // declaration to say: a document declared ISO-8859-1 or Windows-1252
    // has every byte converted, also where two of them would make a UTF-8
    // letter; one declared UTF-8, or without a declaration, keeps its UTF-8
    // letters and has each byte that starts none taken as Windows-1252
    // (what older programs wrote into such files); one declared in another
    // encoding is UTF-8 when all of it is, else Windows-1252 throughout. A
    // byte-order mark says UTF-8 whatever is declared. Positions in
    // messages then count bytes of the converted document.
    const std::string_view strBytes(m_pInput, static_cast<size_t>(m_nLength));
    const EDocumentBytes eBytes =
        bByteOrderMark ? EDocumentBytes::kUtf8OrMixed : DocumentBytes(DeclaredEncoding(strBytes));
    // m_pInput is pointed into strConverted, which lives only until ParseMemory returns, so the
    // whole parse must happen inside this call.
    std::string strConverted;
    // Traced: declared UTF-8 and valid, no conversion; declared latin1, converted even when the
    // bytes are valid UTF-8; undeclared with stray bytes, the mixed conversion; declared shift_jis
    // with stray bytes, every byte through Windows-1252.
    m_bReadAsWindows1252 = eBytes == EDocumentBytes::kWindows1252 || !platform::IsValidUtf8(strBytes);
    if (m_bReadAsWindows1252) {
        strConverted = eBytes == EDocumentBytes::kUtf8OrMixed ? MixedUtf8AndWindows1252ToUtf8(strBytes)
                                                              : platform::Windows1252ToUtf8(strBytes);
        // Positions and lengths are ints, so a converted text past that range cannot be read.
        if (strConverted.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
            RaiseParserError("Document too large");
        m_pInput = strConverted.data();
        m_nLength = static_cast<int>(strConverted.size());
    }
    // Initialize runs after the conversion, so Cleanup and the predefined entities happen
    // whichever buffer is read.
    Initialize();
    if (m_pNotify != nullptr)
        m_pNotify->StartDocument();
    ParseDocument();
    if (m_pNotify != nullptr)
        m_pNotify->EndDocument();
    // Reached only without an exception; after a throw the next parse's Initialize does this.
    Cleanup();
    return m_errors.Count() == 0;
}

// ---- Input primitives ----

// The character p_iOffset places ahead, or NUL beyond the end.
char CXmlParser::PeekAt(int p_iOffset) const
{
    int nPushed = static_cast<int>(m_vecPushback.size());
    // The pushback's next character sits at the back. PushString("ab") stores 'b', 'a', so
    // PeekAt(0) is 'a', PeekAt(1) is 'b' and PeekAt(2) is the buffer byte at m_nPosition.
    if (p_iOffset < nPushed)
        return m_vecPushback[static_cast<size_t>(nPushed - 1 - p_iOffset)];
    // Computed in 64 bits so that a large offset cannot overflow before it is compared with the
    // length.
    int64_t iInput = static_cast<int64_t>(m_nPosition) + (p_iOffset - nPushed);
    return iInput < m_nLength ? m_pInput[iInput] : '\0';
}

void CXmlParser::Skip1NoCheck()
{
    Skip(1);
}

void CXmlParser::Skip(int p_nCount)
{
    while (p_nCount > 0 && !m_vecPushback.empty()) {
        m_vecPushback.pop_back();
        --p_nCount;
    }
    if (p_nCount > 0)
        m_nPosition = p_nCount >= m_nLength - m_nPosition ? m_nLength : m_nPosition + p_nCount;
}

CAsciiString CXmlParser::PeekString(int p_nCount) const
{
    std::string str;
    // Near the end the result is shorter than asked, which Require(char const*) detects by its
    // length.
    int nAvailable = static_cast<int>(m_vecPushback.size()) + (m_nLength - m_nPosition);
    for (int i = 0; i < p_nCount && i < nAvailable; ++i)
        str.push_back(PeekAt(i));
    return CAsciiString(str.c_str(), static_cast<int>(str.size()));
}

CAsciiString CXmlParser::GetString(int p_nCount)
{
    CAsciiString str = PeekString(p_nCount);
    Skip(p_nCount);
    return str;
}

bool CXmlParser::TryRead(char p_ch)
{
    if (!InputLeft() || Peek() != p_ch)
        return false;
    Skip(1);
    return true;
}

bool CXmlParser::TryRead(char const* p_szText)
{
    int nPushed = static_cast<int>(m_vecPushback.size());
    int n = 0;
    for (; p_szText[n] != '\0'; ++n) {
        // Running past the input fails the match, so a NUL byte in the pattern's place cannot
        // match; nothing is consumed unless the whole text matches.
        if (n >= nPushed && static_cast<int64_t>(m_nPosition) + (n - nPushed) >= m_nLength)
            return false;
        if (PeekAt(n) != p_szText[n])
            return false;
    }
    Skip(n);
    return true;
}

void CXmlParser::Require(char p_ch)
{
    // The character is consumed even when it does not match, but the throw abandons the parse
    // anyway.
    if (Get() != p_ch) {
        char sz[2] = {p_ch, '\0'};
        CAsciiString strMessage("Expected string \"");
        strMessage += sz;
        strMessage += "\"";
        RaiseParserError(strMessage);
    }
}

void CXmlParser::Require(char const* p_szText)
{
    int nLength = static_cast<int>(std::strlen(p_szText));
    CAsciiString str = GetString(nLength);
    if (str.GetLength() != nLength || str.Compare(p_szText) != 0) {
        CAsciiString strMessage("Expected string \"");
        strMessage += p_szText;
        strMessage += "\"";
        RaiseParserError(strMessage);
    }
}

void CXmlParser::PushString(char p_ch)
{
    m_vecPushback.push_back(p_ch);
}

void CXmlParser::PushString(char const* p_szText)
{
    // Pushed last to first, so the text's first character is the next one read.
    for (size_t i = std::strlen(p_szText); i > 0; --i)
        m_vecPushback.push_back(p_szText[i - 1]);
}

void CXmlParser::SkipWhitespace()
{
    while (!m_vecPushback.empty()) {
        if (!IsWhitespace(m_vecPushback.back()))
            return;
        m_vecPushback.pop_back();
    }
    while (m_nPosition < m_nLength && IsWhitespace(m_pInput[m_nPosition]))
        ++m_nPosition;
}

void CXmlParser::RequireWhitespace()
{
    if (!IsWhitespace(Peek())) {
        CAsciiString strMessage("Whitespace expected at byte ");
        // The byte position counts the buffer only, not characters still pushed back.
        strMessage += CAsciiString(m_nPosition);
        RaiseParserError(strMessage);
    }
    SkipWhitespace();
}

void CXmlParser::ParseEq()
{
    SkipWhitespace();
    Require('=');
    SkipWhitespace();
}

void CXmlParser::ParseUntil(char p_ch)
{
    // The terminator is consumed but not kept in the data buffer.
    for (char ch = Get(); ch != p_ch; ch = Get())
        DataBufferAppend(ch);
}

void CXmlParser::ParseUntil(char const* p_szText)
{
    char chFirst = p_szText[0];
    for (;;) {
        // With an empty pushback, memchr skips everything up to the next byte that could start the
        // terminator. For "-->" over "a-b-->" it copies "a", fails TryRead at "-b", keeps '-' and
        // jumps to the next '-'.
        if (m_vecPushback.empty()) {
            // Jump straight to the next candidate for the terminator.
            char const* p = static_cast<char const*>(
                std::memchr(m_pInput + m_nPosition, chFirst, static_cast<size_t>(m_nLength - m_nPosition)));
            int nEnd = p != nullptr ? static_cast<int>(p - m_pInput) : m_nLength;
            m_strData.append(m_pInput + m_nPosition, static_cast<size_t>(nEnd - m_nPosition));
            m_nPosition = nEnd;
        }
        if (TryRead(p_szText))
            return;
        DataBufferAppend(Get());
    }
}

CAsciiString CXmlParser::ReadNameToken()
{
    // With nothing pushed back the token is cut straight from the buffer; otherwise it is built
    // character by character through the pushback.
    if (m_vecPushback.empty()) {
        int nStart = m_nPosition;
        while (m_nPosition < m_nLength && !IsNameDelimiter(m_pInput[m_nPosition]))
            ++m_nPosition;
        return CAsciiString(m_pInput + nStart, m_nPosition - nStart);
    }
    std::string str;
    str.reserve(20);
    while (InputLeft() && !IsNameDelimiter(Peek()))
        str.push_back(Get());
    return CAsciiString(str.c_str(), static_cast<int>(str.size()));
}

// Flags: 1 character references, 2 entity references (with 1), 4 entity
// values, 8 public identifiers; anything but 0 normalises white space.
CAsciiString CXmlParser::ReadLiteral(int p_nFlags)
{
    char chQuote = Get();
    // A NUL in the quote's place is accepted, and the literal then runs to the next NUL.
    if (chQuote != '"' && chQuote != '\'' && chQuote != '\0')
        RaiseParserError("Expected \" or '");
    for (char ch = Get(); ch != chQuote; ch = Get()) {
        if (ch == '\r' || ch == '\n') {
            DataBufferAppend(' ');
        } else if (ch == '&' && (p_nFlags & 1) != 0) {
            // "&#" always becomes a character; with flag 2 the name's first character is pushed
            // back and the entity expanded; with flag 1 alone "&" and the next character are kept
            // as they stand.
            char chNext = Get();
            if (chNext == '#') {
                ParseCharRef();
            } else if ((p_nFlags & 2) != 0) {
                PushString(chNext);
                ParseEntityRef(false);
            } else {
                DataBufferAppend('&');
                DataBufferAppend(chNext);
            }
        } else {
            DataBufferAppend(ch);
        }
    }
    // ParseAttribute always passes 3 or 11, so attribute values are always normalised: "  a  b "
    // becomes "a b".
    if (p_nFlags != 0)
        DataBufferNormalize();
    return DataBufferToString();
}

CAsciiString CXmlParser::DataBufferToString()
{
    CAsciiString str(m_strData.data(), static_cast<int>(m_strData.size()));
    m_strData.clear();
    return str;
}

void CXmlParser::DataBufferNormalize()
{
    std::string::size_type iOut = 0;
    bool bPendingSpace = false;
    for (char ch : m_strData) {
        if (IsWhitespace(ch)) {
            bPendingSpace = true;
            continue;
        }
        // Leading and trailing blanks are dropped and each inner run becomes one space; an
        // all-blank buffer keeps a single space.
        if (bPendingSpace && iOut > 0)
            m_strData[iOut++] = ' ';
        bPendingSpace = false;
        m_strData[iOut++] = ch;
    }
    if (iOut == 0 && bPendingSpace)
        m_strData[iOut++] = ' ';
    m_strData.resize(iOut);
}

void CXmlParser::DataBufferFlush()
{
    if (m_strData.empty())
        return;
    if (m_pNotify != nullptr) {
        char const* sz = m_strData.c_str();
        // Any and mixed content is reported as text or CDATA, element content as ignorable
        // whitespace, and every other type is dropped; the buffer is cleared in every case.
        switch (m_nContentType) {
        case kXmlContentAny:
        case kXmlContentMixed:
            if (m_bInCData)
                m_pNotify->CDATASection(sz);
            else
                m_pNotify->CharData(sz);
            break;
        case kXmlContentElements:
            m_pNotify->IgnorableWhitespace(sz);
            break;
        default:
            break;
        }
    }
    m_strData.clear();
}

void CXmlParser::EnterNesting()
{
    // The depth counts up before the test, so an element nested exactly kMaxNestingDepth deep
    // still parses.
    if (++m_nDepth > kMaxNestingDepth)
        RaiseParserError("Nesting too deep");
}

// ---- Document ----

void CXmlParser::ParseDocument()
{
    ParseProlog();
    // The root element must follow the prolog; its '<' is consumed here and ParseElement starts at
    // the name.
    Require('<');
    ParseElement();
    // Trailing comments and processing instructions are read; whatever follows them is left
    // unread.
    ParseMisc();
}

void CXmlParser::ParseMisc()
{
    for (;;) {
        SkipWhitespace();
        // The XML declaration itself is read here as a processing instruction with target "xml".
        if (TryRead("<?"))
            ParsePI();
        else if (TryRead("<!--"))
            ParseComment();
        else
            return;
    }
}

void CXmlParser::ParseProlog()
{
    ParseMisc();
    // The match is letter-case exact.
    if (TryRead("<!DOCTYPE")) {
        ParseDocTypeDecl();
        ParseMisc();
    }
}

void CXmlParser::ParsePI()
{
    CAsciiString strTarget = ReadNameToken();
    // "<?target?>" carries no data; otherwise a blank must separate the target from its data.
    if (!TryRead("?>")) {
        RequireWhitespace();
        ParseUntil("?>");
    }
    CAsciiString strData = DataBufferToString();
    if (m_pNotify != nullptr)
        m_pNotify->ProcessingInstruction(strTarget, strData);
}

void CXmlParser::ParseComment()
{
    ParseUntil("-->");
    CAsciiString strText = DataBufferToString();
    if (m_pNotify != nullptr)
        m_pNotify->Comment(strText);
}

void CXmlParser::ChargeExpansion(int64_t p_nBytes)
{
    // The total accumulates over the whole parse and is reset only by ParseMemory.
    m_nExpansionUsed += p_nBytes;
    if (m_nExpansionUsed > kMaxExpansionBytes)
        RaiseParserError("Entity expansion too large");
}

void CXmlParser::ReportDefaults(CElementInfo* p_pElement)
{
    CAsciiStringPointerVector* pAttributes = p_pElement->Attributes();
    if (pAttributes->Count() == 0)
        return;
    CAsciiStringPointerVector given;
    // m_vecAttributesGiven is reused from element to element, so only its first m_nAttributesGiven
    // entries belong to this tag.
    for (int i = 0; i < m_nAttributesGiven; ++i)
        given.Add(m_vecAttributesGiven[static_cast<size_t>(i)].c_str(), nullptr);
    for (int i = 0; i < pAttributes->Count(); ++i) {
        char const* szName = pAttributes->Item(i);
        if (given.IndexOf(szName) >= 0)
            continue;
        CAsciiString const& strValue = ExpandedDefault(static_cast<CAttributeInfo*>(pAttributes->Pointer(i)));
        // Each reported default is charged as name plus value plus one byte against the expansion
        // cap, and is reported with false to mark it as not given in the tag.
        ChargeExpansion(static_cast<int64_t>(std::strlen(szName)) + strValue.GetLength() + 1);
        m_pNotify->Attribute(szName, strValue, false);
    }
}

void CXmlParser::ParseElement()
{
    EnterNesting();
    // The parent's state is saved and restored on the way out; m_szElementName points into
    // strName, which stays alive until this frame returns.
    char const* szParentName = m_szElementName;
    int nParentContentType = m_nContentType;
    bool bParentPreserve = m_bPreserveSpace;
    m_nAttributesGiven = 0;

    CAsciiString strName = ReadNameToken();
    char const* szName = strName;
    m_szElementName = szName;
    // Declarations are looked up only when the document declared elements.
    m_nContentType = m_elements.Count() > 0 ? GetElementContentType(szName) : kXmlContentUndeclared;
    if (m_nContentType == kXmlContentUndeclared)
        m_nContentType = kXmlContentAny;
    if (m_pNotify != nullptr)
        m_pNotify->StartElement(szName);

    CAsciiString strSpace;
    SkipWhitespace();
    for (char ch = Peek(); ch != '/' && ch != '>'; ch = Peek()) {
        CAsciiString strValue = ParseAttribute(szName);
        // When xml:space appears more than once, the last non-empty value wins.
        if (!strValue.IsEmpty())
            strSpace = std::move(strValue);
        SkipWhitespace();
    }

    if (m_elements.Count() > 0) {
        CElementInfo* pElement = FindElement(szName);
        if (pElement != nullptr && m_pNotify != nullptr)
            ReportDefaults(pElement);
        // Without xml:space in the tag, the declared default for it applies.
        if (strSpace.IsEmpty())
            strSpace = GetAttributeExpandedValue(szName, "xml:space");
    }
    // Without a matching value, the parent's setting carries over.
    if (strSpace.CompareNoCase("preserve") == 0 || strSpace.CompareNoCase("default") == 0)
        m_bPreserveSpace = true;
    if (m_pNotify != nullptr)
        m_pNotify->PreserveSpace(szName, m_bPreserveSpace);

    // Get consumes the '/' of an empty-element tag or its '>'; an element with content ends in
    // ParseEndTag instead.
    if (Get() == '/') {
        Require('>');
        if (m_pNotify != nullptr) {
            m_pNotify->EndElement(szName);
            // Progress is a percentage of bytes read: position 500 of 1000 reports 50.
            m_pNotify->ParsingProgress(static_cast<int>(static_cast<int64_t>(m_nPosition) * 100 / m_nLength));
        }
    } else {
        ParseContent();
    }

    m_szElementName = szParentName;
    m_nContentType = nParentContentType;
    m_bPreserveSpace = bParentPreserve;
    LeaveNesting();
}

CAsciiString CXmlParser::ParseAttribute(char const* p_szElement)
{
    CAsciiString strName = ReadNameToken();
    int nType = m_elements.Count() > 0 ? GetAttributeDefaultValueType(p_szElement, strName) : 0;
    ParseEq();
    // Flags 3 for undeclared or type-1 attributes, 11 for others, which adds public-identifier
    // handling.
    CAsciiString strValue = ReadLiteral(nType <= 1 ? 3 : 11);
    if (m_pNotify != nullptr)
        m_pNotify->Attribute(strName, strValue, true);
    m_strData.clear();
    // Existing strings are reused so that an element's attribute names need no new allocations.
    if (static_cast<size_t>(m_nAttributesGiven) < m_vecAttributesGiven.size())
        m_vecAttributesGiven[static_cast<size_t>(m_nAttributesGiven)].assign(strName, strName.GetLength());
    else
        m_vecAttributesGiven.emplace_back(strName, strName.GetLength());
    ++m_nAttributesGiven;
    if (strName.CompareNoCase("xml:space") == 0)
        return strValue;
    return CAsciiString();
}

void CXmlParser::ParseContent()
{
    for (;;) {
        // Each turn gathers text (any or mixed content) or blanks (element content), then reads
        // one character; under other types stray characters are dropped by the continue below.
        switch (m_nContentType) {
        case kXmlContentAny:
        case kXmlContentMixed:
            ParsePCData();
            break;
        case kXmlContentElements:
            ParseWhitespace();
            break;
        default:
            break;
        }
        char ch = Get();
        // A reference's expansion joins the gathered text in m_strData, so text and references
        // arrive as one piece when flushed.
        if (ch == '&') {
            if (TryRead('#'))
                ParseCharRef();
            else
                ParseEntityRef(false);
            continue;
        }
        if (ch != '<')
            continue;
        char chNext = Get();
        if (chNext == '!') {
            DataBufferFlush();
            char chKind = Get();
            if (chKind == '-') {
                Require('-');
                ParseComment();
            } else if (chKind == '[') {
                Require("CDATA[");
                m_bInCData = true;
                ParseCDSect();
                DataBufferFlush();
                m_bInCData = false;
            } else {
                char sz[4] = {'(', chKind, ')', '\0'};
                CAsciiString strMessage("Expected comment or CDATA ection ");
                strMessage += sz;
                RaiseParserError(strMessage);
            }
        } else if (chNext == '/') {
            DataBufferFlush();
            ParseEndTag();
            return;
        } else if (chNext == '?') {
            DataBufferFlush();
            ParsePI();
        } else {
            DataBufferFlush();
            // The name's first character was already read, so it goes back for ParseElement's
            // ReadNameToken.
            PushString(chNext);
            ParseElement();
        }
    }
}

void CXmlParser::ParsePCData()
{
    for (;;) {
        if (m_vecPushback.empty()) {
            int nStart = m_nPosition;
            // Stops at markup, a reference or the input's end, leaving the stopping character
            // unread.
            while (m_nPosition < m_nLength) {
                char ch = m_pInput[m_nPosition];
                if (ch == '<' || ch == '&')
                    break;
                ++m_nPosition;
            }
            m_strData.append(m_pInput + nStart, static_cast<size_t>(m_nPosition - nStart));
            return;
        }
        char ch = Peek();
        if (ch == '<' || ch == '&')
            return;
        DataBufferAppend(Get());
    }
}

void CXmlParser::ParseWhitespace()
{
    while (InputLeft()) {
        char ch = Get();
        if (!IsWhitespace(ch)) {
            // The first non-blank goes back so that ParseContent reads it next.
            PushString(ch);
            return;
        }
        DataBufferAppend(ch);
    }
}

void CXmlParser::ParseCharRef()
{
    int iBase = 10;
    if (TryRead('x'))
        iBase = 16;
    std::string strDigits;
    // The digits run to the next ';'.
    for (char ch = Get(); ch != ';'; ch = Get())
        strDigits.push_back(ch);
    // The reference names a character, which is kept in UTF-8 like every
    // other text we read. Digits that are not all digits, or a character
    // XML does not allow (a control character, a surrogate, U+FFFE, U+FFFF,
    // beyond U+10FFFF), make the document malformed.
    const uint32_t nCode = CharacterReferenceCode(strDigits, iBase);
    if (nCode == 0) {
        CAsciiString strMessage("Invalid character reference &#");
        strMessage += iBase == 16 ? "x" : "";
        strMessage += strDigits.substr(0, 16).c_str();
        strMessage += ";";
        RaiseParserError(strMessage);
    }
    // The character is appended in UTF-8, like the rest of the converted input.
    platform::AppendUtf8(m_strData, nCode);
}

void CXmlParser::ParseEntityRef(bool /*p_bUnused*/)
{
    CAsciiString strName = ReadNameToken();
    Require(';');
    CEntityInfo const* pEntity = FindEntity(strName);
    if (pEntity == nullptr) {
        CAsciiString strMessage("Reference to undeclared entity ");
        strMessage += strName;
        RaiseParserError(strMessage);
    }
    switch (pEntity->EntityClass()) {
    case kXmlEntityInternal:
        // Only the growth is charged: "&e;" (3 bytes) expanding to 10 bytes adds 7.
        ChargeExpansion(std::max<int64_t>(0, pEntity->Value().GetLength() - (strName.GetLength() + 2)));
        // The value is appended as plain text, not parsed again, so markup inside it is not read
        // as markup.
        m_strData.append(pEntity->Value(), static_cast<size_t>(pEntity->Value().GetLength()));
        break;
    case kXmlEntityUnparsed:
        if (m_pNotify != nullptr)
            m_pNotify->NonXMLEntity(strName, pEntity->PublicId(), pEntity->SystemId(), pEntity->NotationName());
        break;
    default:
        break;
    }
}

void CXmlParser::ParseCDSect()
{
    ParseUntil("]]>");
}

void CXmlParser::ParseEndTag()
{
    CAsciiString strName = ReadNameToken();
    // The end tag matches the open element's name with letter case ignored.
    if (strName.CompareNoCase(m_szElementName) != 0) {
        CAsciiString strMessage("Mismatched end tag \"");
        strMessage += strName;
        strMessage += "\"";
        RaiseParserError(strMessage);
    }
    SkipWhitespace();
    Require('>');
    if (m_pNotify != nullptr) {
        m_pNotify->EndElement(m_szElementName);
        m_pNotify->ParsingProgress(static_cast<int>(static_cast<int64_t>(m_nPosition) * 100 / m_nLength));
    }
}
