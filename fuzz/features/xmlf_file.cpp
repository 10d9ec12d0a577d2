// Any bytes read as an XMLF file without harm; a failed read adds nothing;
// what was read writes an XMLF file that reads back to as many features.
#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "features/XmlfFile.h"
#include "foundation/ByteStream.h"
#include "foundation/XmlObjectDocument.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    const std::string str(reinterpret_cast<char const*>(p_pData), p_nSize);
    CDatabaseObjectCollection features(CUserFeature::Class(), nullptr);
    const CAsciiString strError = CXmlfFile::ReadMemory(str.c_str(), static_cast<int>(str.size()), &features);
    // A read that returns an error must not leave any feature behind in the collection.
    if (!strError.IsEmpty()) {
        if (features.Count() != 0)
            abort();
        return 0;
    }
    CXmlObjectDocument document;
    document.SetDocumentName("Orograf");
    // Each feature saves into a fresh object from CreateXmlObject, and the collection joins the
    // document only after all of them are filled.
    CXmlObjectCollection* pCollection = NewUserFeatureXmlCollection("UserFeatures");
    for (int i = 0; i < features.Count(); ++i)
        static_cast<CUserFeature*>(features.Item(i))->SaveToXmlObject(pCollection->CreateXmlObject());
    document.AddCollection(pCollection);
    CByteStream stream;
    document.SaveToByteStream(&stream);
    const std::string strWritten(reinterpret_cast<char const*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
    CDatabaseObjectCollection again(CUserFeature::Class(), nullptr);
    // The written text must read back without error and give the same count; names and contents
    // are not compared.
    if (!CXmlfFile::ReadMemory(strWritten.c_str(), static_cast<int>(strWritten.size()), &again).IsEmpty() ||
        again.Count() != features.Count())
        abort();
    return 0;
}
