// xmlevents [--all] FILE...: the parser's events for each file on standard
// output. Without --all only the events every XML reader reports are printed,
// text merged into runs, so the output can be diffed against another reader's.
// A malformed document prints "error: " and the message; the exit status is 1
// when any file failed.

#include "XmlEventPrinter.h"

#include "foundation/FileMapper.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool bAll = false;
    int iFirst = 1;
    if (argc > 1 && std::strcmp(argv[1], "--all") == 0) {
        bAll = true;
        iFirst = 2;
    }
    if (iFirst >= argc) {
        std::fprintf(stderr, "usage: xmlevents [--all] FILE...\n");
        return 2;
    }
    int nStatus = 0;
    for (int i = iFirst; i < argc; ++i) {
        CFileMapper file(argv[i]);
        if (file.Memory() == nullptr) {
            std::fprintf(stderr, "xmlevents: cannot read %s\n", argv[i]);
            nStatus = 1;
            continue;
        }
        CXmlEventPrinter printer(bAll);
        CXmlParser parser;
        parser.SetNotify(&printer);
        std::string strError;
        try {
            // An empty file is passed as an empty text, which fails as it should.
            parser.ParseMemory(reinterpret_cast<char const*>(file.Memory()), file.Length());
        } catch (const CXmlParseError& error) {
            strError = error.what();
        }
        std::fputs(printer.Text().c_str(), stdout);
        if (!strError.empty()) {
            std::printf("error: %s\n", strError.c_str());
            nStatus = 1;
        }
    }
    return nStatus;
}
