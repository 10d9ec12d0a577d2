#pragma once
// Styled text read from RTF: runs of UTF-8 text with bold, italic,
// underline, size and colours, paragraphs as line breaks. Pictures, header
// tables and destinations the reader does not know are skipped. Popup files
// of user features are other people's files: they are read without
// blocking, only when they are regular files of at most 4 MiB, and the
// group depth is bounded.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SRtfStyle {
    bool bBold = false;
    bool bItalic = false;
    bool bUnderline = false;
    // Points.
    double dSize = 12;
    // 0xRRGGBB; none when the text keeps the default colour.
    bool bHasColour = false;
    uint32_t nColour = 0;
    bool bHasBackground = false;
    uint32_t nBackground = 0;

    bool operator==(const SRtfStyle&) const = default;
};

struct SRtfRun {
    std::string strText;  // UTF-8; "\n" ends a paragraph
    SRtfStyle style;
};

class CStyledText {
public:
    std::vector<SRtfRun> aRuns;
    // The text without styles.
    std::string PlainText() const;
    // Appends text in the style, joining it to the last run when the style is the same.
    void Append(std::string_view p_str, const SRtfStyle& p_style);
};

class CRtfReader {
public:
    // The largest popup file read.
    static constexpr int64_t kMaxFileBytes = 4 * 1024 * 1024;
    // Groups nested deeper than this are skipped with their content.
    static constexpr int kMaxDepth = 200;

    // The text of an RTF document; null when the bytes are not RTF.
    static std::unique_ptr<CStyledText> Read(std::string_view p_strBytes);
    // The text of an RTF file, or of an RTFD folder through its "TXT.rtf";
    // null for anything else (a FIFO, a device, a missing or larger file).
    static std::unique_ptr<CStyledText> ReadFile(const std::string& p_strPath);
    // The bytes of a regular file (or of an RTFD's "TXT.rtf") of at most
    // kMaxFileBytes, opened without blocking; false otherwise. Its size and
    // modification time (nanoseconds) come back for caching.
    static bool ReadPopupBytes(const std::string& p_strPath, std::string& p_strBytes);
    static bool PopupFileStamp(const std::string& p_strPath, int64_t& p_nSize, int64_t& p_nModified);
};
