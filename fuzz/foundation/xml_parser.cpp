// Any bytes parse to events or to the parser's error text: no crash, no hang,
// no leak, and EndDocument comes last exactly when the parse succeeds.
#include "../FuzzOptions.h"
#include "foundation/XmlParser.h"

#include "../../tools/xmlevents/XmlEventPrinter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class CCheckedPrinter : public CXmlEventPrinter {
public:
    CCheckedPrinter() : CXmlEventPrinter(true) {}
    void StartDocument() override
    {
        if (m_nCalls++ != 0)
            abort();
        CXmlEventPrinter::StartDocument();
    }
    void EndDocument() override
    {
        m_bEnded = true;
        CXmlEventPrinter::EndDocument();
    }
    int m_nCalls = 0;
    bool m_bEnded = false;
};

}  // namespace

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
    CCheckedPrinter printer;
    CXmlParser parser;
    parser.SetNotify(&printer);
    bool bThrown = false;
    try {
        // Length 0 exercises the NUL-terminated form.
        if (!parser.ParseMemory(str.c_str(), static_cast<int>(str.size())))
            abort();
    } catch (const CXmlParseError& error) {
        if (std::strncmp(error.what(), "Invalid xml document - ", 23) != 0)
            abort();
        bThrown = true;
    }
    (void)printer.Text();
    if (printer.m_bEnded == bThrown)
        abort();
    // The same parser reads the next document from a clean state.
    parser.SetNotify(nullptr);
    try {
        if (!parser.ParseMemory("<a x='&amp;'>t</a>", 0))
            abort();
    } catch (const CXmlParseError&) {
        abort();
    }
    return 0;
}
