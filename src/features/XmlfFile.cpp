#include "features/XmlfFile.h"

#include "features/DatabaseObjectCollection.h"
#include "features/ExchangeFile.h"
#include "features/UserFeature.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectDocument.h"

#include <memory>

namespace {

constexpr char kszLoading[] = "Loading features";
// Reading takes the first half of the bar, making features of what was
// read the second.
constexpr double kReadShare = 50;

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

// Whether the feature read from the object has a usable position; route
// points without one are taken out of the route. What is left out is
// counted in the notes.
bool Placed(CXmlObject* p_pObject, CUserFeature* p_pFeature, SImportNotes& p_notes)
{
    if (p_pFeature->IsNavigationRoute()) {
        CXmlObjectCollection* pXmlPoints = p_pObject->AsXmlObjectCollection("NavigationPoints");
        CDatabaseObjectCollection* pPoints = p_pFeature->NavigationPoints();
        if (pXmlPoints && pXmlPoints->Count() == pPoints->Count()) {
            for (int k = pPoints->Count() - 1; k >= 0; --k)
                if (!FeatureObjectPlaced(pXmlPoints->Item(k))) {
                    pPoints->RemoveAt(k);
                    ++p_notes.nSkippedNoPosition;
                }
            p_pFeature->BuildNavigationPath();
        }
        if (pPoints->Count() == 0) {
            ++p_notes.nSkippedNoPosition;
            return false;
        }
        if (!FeatureObjectPlaced(p_pObject))
            p_pFeature->SetRoot(p_pFeature->Path()->First());
        return true;
    }
    if (p_pFeature->CanDraw()) {
        // A line keeps the points that have a position; without its own root
        // it starts at the first of them.
        if (p_pFeature->Path()->Count() == 0) {
            ++p_notes.nSkippedNoPosition;
            return false;
        }
        if (!FeatureObjectPlaced(p_pObject))
            p_pFeature->SetRoot(p_pFeature->Path()->First());
        return true;
    }
    if (!FeatureObjectPlaced(p_pObject)) {
        ++p_notes.nSkippedNoPosition;
        return false;
    }
    return true;
}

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
    SImportNotes& notes = p_pCollection->ImportNotes();
    for (int i = 0; i < document.Count(); ++i) {
        CXmlObjectCollection* pObjects = document.Collection(i);
        for (int j = 0; j < pObjects->Count(); ++j) {
            CXmlObject* pObject = pObjects->Item(j);
            if (parser.ReadAsWindows1252() && FeatureObjectHasTextBeyondAscii(pObject))
                notes.bTextConverted = true;
            auto* pFeature = new CUserFeature();
            pFeature->LoadFromXmlObject(pObject);
            if (Placed(pObject, pFeature, notes))
                p_pCollection->Add(pFeature);
            else
                delete pFeature;
            if (p_pProgress && ++nMade % kProgressStep == 0 && nMade < nObjects)
                p_pProgress->Progress(kszLoading, StagePercent(kReadShare, 100 - kReadShare, nMade, nObjects));
        }
    }
    if (p_pProgress && nObjects > 0)
        p_pProgress->Progress(kszLoading, 100);
    return CAsciiString();
}
