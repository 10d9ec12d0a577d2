/*
 * Turns decoded FIT record messages into at most one track feature. ParseMemory checks integrity,
 * resets the per-file state and runs the decoder, which calls OnRecord once for each record
 * message. The first record with a position creates the feature, and every record with a position
 * appends a path point. ParseMemory then hands the feature to the collection, or drops it on a
 * decoder error or as a duplicate. m_pOptions is set only while Run executes, which is when
 * OnRecord reads it.
 */
#include "features/FitFileParser.h"

#include "features/DatabaseObjectCollection.h"
#include "features/ExchangeFile.h"
#include "features/UserFeature.h"
#include "features/UserFeatureDefaults.h"
#include "foundation/DateTime.h"
#include "foundation/FileMapper.h"
#include "foundation/Options.h"
#include "geodesy/PathXml.h"

#include <memory>

namespace {

constexpr char kszTrackNamePattern[] = "dd/MM/yy HH:mm:ss";
constexpr uint32_t kInvalidTimestamp = 0xFFFFFFFFu;
constexpr int32_t kMaxLatitude = 1 << 30;  // 90° in semicircles

}  // namespace

CFitFileParser::~CFitFileParser()
{
    delete m_pFeature;
}

CAsciiString CFitFileParser::Parse(CDatabaseObjectCollection* p_pCollection, char const* p_szPath,
                                   COrografOptions const* p_pOptions, bool p_bSkipDuplicates)
{
    std::unique_ptr<CFileMapper> pFile = ReadExchangeFile(p_szPath);
    if (!pFile)
        return CAsciiString(kszCouldNotOpen);
    return ParseMemory(p_pCollection, pFile->Memory(), static_cast<size_t>(pFile->Length()), p_pOptions,
                       p_bSkipDuplicates);
}

CAsciiString CFitFileParser::ParseMemory(CDatabaseObjectCollection* p_pCollection, unsigned char const* p_pData,
                                         size_t p_nLength, COrografOptions const* p_pOptions, bool p_bSkipDuplicates)
{
    if (!CFitDecoder::CheckIntegrity(p_pData, p_nLength))
        return CAsciiString(kszCorruptFile);
    COrografOptions defaults;
    // defaults lives only for this call, so m_pOptions is cleared again on both ways out below.
    m_pOptions = p_pOptions ? p_pOptions : &defaults;
    // Per-file state is reset here because one parser object may parse several files.
    delete m_pFeature;
    m_pFeature = nullptr;
    m_nRecords = 0;
    try {
        CFitDecoder::Run(p_pData, p_nLength, *this);
    } catch (CFitRuntimeError const& error) {
        // The track read so far is dropped with the file.
        delete m_pFeature;
        m_pFeature = nullptr;
        m_pOptions = nullptr;
        return CAsciiString((std::string(kszCouldNotParse) + error.what()).c_str());
    }
    m_pOptions = nullptr;
    // Records were read but none had a position, so the file counts as one skipped track; a file
    // with no record message adds no note.
    if (!m_pFeature && m_nRecords > 0)
        ++p_pCollection->ImportNotes().nSkippedNoPosition;
    if (m_pFeature) {
        CUserFeature* pFeature = m_pFeature;
        // The member is cleared before Add or delete, so the destructor never frees a feature the
        // collection now holds.
        m_pFeature = nullptr;
        if (p_bSkipDuplicates && FeatureExists(p_pCollection, pFeature))
            delete pFeature;
        else
            p_pCollection->Add(pFeature);
    }
    return CAsciiString();
}

void CFitFileParser::OnRecord(SFitRecord const& p_record)
{
    ++m_nRecords;
    // Days since 1899-12-30: nTimestamp 86400 gives 32873 + 1 = 32874. A missing or invalid
    // timestamp gives 0.
    const double dTime = p_record.bTimestamp && p_record.nTimestamp != kInvalidTimestamp
                             ? CFitDecoder::kFitEpochDays + p_record.nTimestamp / 86400.0
                             : 0;
    int nAltitude = 0;
    if (p_record.bAltitude) {
        DoubleToInt(p_record.dAltitude, nAltitude);
        if (nAltitude < 0)
            nAltitude = 0;
    }
    // A record without both coordinates, or with latitude beyond ±90°, is still counted in
    // m_nRecords but adds no point.
    if (!p_record.bLatitude || !p_record.bLongitude || p_record.nLatitude > kMaxLatitude ||
        p_record.nLatitude < -kMaxLatitude)
        return;
    CWorldPoint pt;
    pt.Set(p_record.nLatitude, p_record.nLongitude, nAltitude, dTime);
    // The first positioned record creates the track and gives it its root and a name formatted
    // from that record's time.
    if (!m_pFeature) {
        m_pFeature = new CUserFeature();
        m_pFeature->SetType(eFeatureRoute);
        m_pFeature->SetRoot(pt);
        std::unique_ptr<CAsciiString> pstrName(COleDateTime(dTime).FormatLocal(kszTrackNamePattern));
        m_pFeature->SetName(*pstrName);
        std::unique_ptr<CAsciiString> pstrShort(
            CUserFeature::MakeShortName(*pstrName, m_pOptions->MaxPointName(), m_pOptions->GPSExtendedCharSet()));
        m_pFeature->SetShortName(*pstrShort);
        SetOptionDefaults(*m_pFeature, *m_pOptions);
        m_pFeature->SetLayout(eLayoutCentreDown);
    }
    m_pFeature->AddPathPoint(pt);
}
