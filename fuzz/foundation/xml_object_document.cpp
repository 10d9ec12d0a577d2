// Any bytes read into an object document or fail with the parser's error; what
// was read writes out to exactly the size it announces.
#include "../FuzzOptions.h"
#include "foundation/ByteStream.h"
#include "foundation/XmlObjectDocument.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Documents of up to 4 MiB are tried too (libFuzzer's own default stops at
// 1 MiB): a large document earns no more entity expansion than a small one.
extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::DefaultOption(p_pArgc, p_pArgv, "max_len", std::to_string(4 << 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    const std::string str(reinterpret_cast<const char*>(p_data), p_nSize);
    CXmlObjectDocument document;
    try {
        document.LoadFromAsciiBuffer(str.c_str());
    } catch (const CXmlParseError&) {
    }
    document.SetDocumentName("D");
    CByteStream stream;
    document.SaveToByteStream(&stream);
    if (stream.GetSize() != document.EstimatedXmlSize())
        abort();
    for (int i = 0; i < document.Count(); ++i) {
        CXmlObjectCollection* pCollection = document.Collection(i);
        for (int j = 0; j < pCollection->Count(); ++j) {
            CXmlObject* pObject = pCollection->Item(j);
            for (int k = 0; k < pCollection->PropertyCount(); ++k) {
                if (pObject->AsConstString(k) == nullptr)
                    abort();
                (void)pObject->AsDouble(pCollection->PropertyName(k));
                (void)pObject->AsLongLong(k);
            }
        }
    }
    return 0;
}
