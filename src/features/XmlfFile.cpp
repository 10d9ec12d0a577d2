#include "features/XmlfFile.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectDocument.h"

#include <memory>

namespace {

constexpr char kszLoading[] = "Loading features";
// Reading takes the first half of the bar, making features of what was
// read the second.
constexpr double kReadShare = 50;
// Features made between two reports.

// The object document's parser reporting how far it has read: the parser
// tells its position at every closing tag, the bar hears of each whole
// percent once.
class CReportingParser : public CXmlObjectDocumentParser {
public:
    CReportingParser(CXmlObjectDocument* p_pDocument, IExchangeProgress* p_pProgress)
        : CXmlObjectDocumentParser(p_pDocument), m_pProgress(p_pProgress)
    {
    }
    void ParsingProgress(int p_nPercent) override
    {
        if (!m_pProgress || p_nPercent <= m_nLast || p_nPercent > 100)
            return;
        m_nLast = p_nPercent;
        m_pProgress->Progress(kszLoading, p_nPercent * kReadShare / 100);
    }

private:
    IExchangeProgress* m_pProgress;
    int m_nLast = -1;
};

}  // namespace

EExportResult CXmlfFile::Write(CDatabaseObjectCollection* p_pFeatures, char const* p_szPath,
                               IExchangeProgress* p_pProgress)
{
    std::unique_ptr<CXmlObjectCollection> pCollection(NewUserFeatureXmlCollection("UserFeatures"));
    const int nCount = p_pFeatures->Count();
    p_pFeatures->Load(0, -1);
    for (int i = 0; i < nCount; ++i) {
        if (auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeatures->Item(i)))
            pFeature->SaveToXmlObject(pCollection->CreateXmlObject());
        if (p_pProgress) {
            p_pProgress->Progress("Serialising features", ProgressPercent(i + 1, nCount));
            if (p_pProgress->Canceled())
                return eExportCanceled;
        }
    }
    if (p_pProgress)
        p_pProgress->Progress("Saving file", kProgressUnknown);
    CXmlObjectDocument document;
    document.SetDocumentName("Orograf");
    document.AddCollection(pCollection.release());
    return document.SaveToFile(p_szPath) ? eExportWritten : eExportFailed;
}

CAsciiString CXmlfFile::Read(char const* p_szPath, CDatabaseObjectCollection* p_pCollection,
                             IExchangeProgress* p_pProgress)
{
    std::unique_ptr<CFileMapper> pFile = ReadExchangeFile(p_szPath);
    if (!pFile)
        return kszCouldNotOpen;
    return ReadMemory(reinterpret_cast<char const*>(pFile->Memory()), pFile->Length(), p_pCollection, p_pProgress);
}

CAsciiString CXmlfFile::ReadMemory(char const* p_szData, int p_nLength, CDatabaseObjectCollection* p_pCollection,
                                   IExchangeProgress* p_pProgress)
{
    // The parser reads a length of 0 as "up to the first NUL byte".
    if (p_nLength <= 0)
        p_szData = "";
    CXmlObjectDocument document;
    document.SetDocumentName("Orograf");
    CReportingParser parser(&document, p_pProgress);
    const CAsciiString strError = CatchParserError([&] { parser.Parse(p_szData, p_nLength); });
    if (!strError.IsEmpty())
        return strError;
    int nObjects = 0;
    for (int i = 0; i < document.Count(); ++i)
        nObjects += document.Collection(i)->Count();
    int nMade = 0;
    for (int i = 0; i < document.Count(); ++i) {
        CXmlObjectCollection* pObjects = document.Collection(i);
        for (int j = 0; j < pObjects->Count(); ++j) {
            auto* pFeature = new CUserFeature();
            pFeature->LoadFromXmlObject(pObjects->Item(j));
            p_pCollection->Add(pFeature);
            if (p_pProgress && ++nMade % kProgressStep == 0 && nMade < nObjects)
                p_pProgress->Progress(kszLoading, StagePercent(kReadShare, 100 - kReadShare, nMade, nObjects));
        }
    }
    if (p_pProgress && nObjects > 0)
        p_pProgress->Progress(kszLoading, 100);
    return CAsciiString();
}
