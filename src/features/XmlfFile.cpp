#include "features/XmlfFile.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectDocument.h"

#include <memory>

EExportResult CXmlfFile::Write(CDatabaseObjectCollection* p_pFeatures, char const* p_szPath,
                               IExportProgress* p_pProgress)
{
    std::unique_ptr<CXmlObjectCollection> pCollection(NewUserFeatureXmlCollection("UserFeatures"));
    const int nCount = p_pFeatures->Count();
    p_pFeatures->Load(0, -1);
    for (int i = 0; i < nCount; ++i) {
        if (auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeatures->Item(i)))
            pFeature->SaveToXmlObject(pCollection->CreateXmlObject());
        if (p_pProgress) {
            p_pProgress->Progress("Serialising features", static_cast<double>(i) / nCount);
            if (p_pProgress->Canceled())
                return eExportCanceled;
        }
    }
    if (p_pProgress)
        p_pProgress->Progress("Saving file", -1);
    CXmlObjectDocument document;
    document.SetDocumentName("Orograf");
    document.AddCollection(pCollection.release());
    return document.SaveToFile(p_szPath) ? eExportWritten : eExportFailed;
}

CAsciiString CXmlfFile::Read(char const* p_szPath, CDatabaseObjectCollection* p_pCollection)
{
    std::unique_ptr<CFileMapper> pFile = ReadExchangeFile(p_szPath);
    if (!pFile)
        return kszCouldNotOpen;
    return ReadMemory(reinterpret_cast<char const*>(pFile->Memory()), pFile->Length(), p_pCollection);
}

CAsciiString CXmlfFile::ReadMemory(char const* p_szData, int p_nLength, CDatabaseObjectCollection* p_pCollection)
{
    // The parser reads a length of 0 as "up to the first NUL byte".
    if (p_nLength <= 0)
        p_szData = "";
    CXmlObjectDocument document;
    document.SetDocumentName("Orograf");
    CXmlObjectDocumentParser parser(&document);
    const CAsciiString strError = CatchParserError([&] { parser.Parse(p_szData, p_nLength); });
    if (!strError.IsEmpty())
        return strError;
    for (int i = 0; i < document.Count(); ++i) {
        CXmlObjectCollection* pObjects = document.Collection(i);
        for (int j = 0; j < pObjects->Count(); ++j) {
            auto* pFeature = new CUserFeature();
            pFeature->LoadFromXmlObject(pObjects->Item(j));
            p_pCollection->Add(pFeature);
        }
    }
    return CAsciiString();
}
