#pragma once
// The FIT import: every record message with a valid position of an activity
// file (all its laps, sessions and chained files) becomes one point of one
// new track, named after the local time of its first point.

#include "features/FitDecoder.h"
#include "foundation/AsciiString.h"

class CDatabaseObjectCollection;
class COrografOptions;
class CUserFeature;

class CFitFileParser : private IFitRecordListener {
public:
    static constexpr char kszCorruptFile[] = "Corrupt file.";
    static constexpr char kszCouldNotParse[] = "Could not parse file";

    CFitFileParser() = default;
    ~CFitFileParser();
    CFitFileParser(CFitFileParser const&) = delete;
    CFitFileParser& operator=(CFitFileParser const&) = delete;

    // Empty on success, else "Could not open.", "Corrupt file." or "Could
    // not parse file" and the decoder's message. On success a file with
    // positions appends one feature (none when p_bSkipDuplicates finds it in
    // the collection); on error nothing. Records none of which has a
    // position count as one track skipped in the collection's notes.
    CAsciiString Parse(CDatabaseObjectCollection* p_pCollection, char const* p_szPath,
                       COrografOptions const* p_pOptions, bool p_bSkipDuplicates = false);
    CAsciiString ParseMemory(CDatabaseObjectCollection* p_pCollection, unsigned char const* p_pData, size_t p_nLength,
                             COrografOptions const* p_pOptions, bool p_bSkipDuplicates = false);

private:
    void OnRecord(SFitRecord const& p_record) override;

    COrografOptions const* m_pOptions = nullptr;
    // Owned until it is handed to the collection.
    CUserFeature* m_pFeature = nullptr;
    // Record messages of the current file, with a position or not.
    int m_nRecords = 0;
};
