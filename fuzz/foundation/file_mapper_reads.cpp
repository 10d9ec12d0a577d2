// Files read whole (tables, grids, CSV and XML imports): any content must read
// cleanly line by line and by typed reads, never past the end.
#include "foundation/FileMapper.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string const& FuzzFile()
{
    // Built once per process: TMPDIR if set and non-empty, else /tmp, plus the process id.
    static const std::string s_strPath = [] {
        char const* szTemp = getenv("TMPDIR");
        return std::string(szTemp && *szTemp ? szTemp : "/tmp") + "/fuzz_file_mapper_" + std::to_string(getpid());
    }();
    return s_strPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    FILE* pFile = fopen(FuzzFile().c_str(), "wb");
    if (!pFile)
        return 0;
    // Empty input still leaves an empty file.
    if (p_nSize > 0)
        fwrite(p_pData, 1, p_nSize, pFile);
    fclose(pFile);

    {
        CFileMapper lines(FuzzFile().c_str());
        // Length must equal the bytes written, and the mapped memory must carry a zero byte right
        // after the last one.
        if (lines.Length() != static_cast<int>(p_nSize) || lines.Memory()[p_nSize] != 0)
            abort();
        int nTotal = 0;
        while (lines.Position() < lines.Length()) {
            const int nBefore = lines.Position();
            nTotal += lines.ReadLn().GetLength();
            // Every ReadLn must move forward; a read that stalls would loop forever.
            if (lines.Position() <= nBefore)
                abort();
        }
        // Line texts together can never be longer than the file.
        if (nTotal > lines.Length())
            abort();
    }
    {
        CFileMapper typed(FuzzFile().c_str());
        for (size_t i = 0; i < 32 && typed.Position() < typed.Length(); ++i) {
            // The loop condition fails first when the file is empty, so the modulo never divides
            // by zero.
            switch (p_pData[i % p_nSize] % 7) {
            case 0: typed.ReadInteger(); break;
            case 1: typed.ReadShort(); break;
            case 2: typed.ReadDouble(); break;
            case 3: typed.ReadFloat(); typed.ReadBool(); break;
            case 4: std::unique_ptr<CAsciiString>(typed.ReadString()); break;
            case 5: std::unique_ptr<CAsciiString>(typed.ReadNullTerminatedString()); break;
            case 6: {
                unsigned char ab[9];
                // The count is 0 to 9, never more than ab holds.
                typed.Read(ab, static_cast<int>(i % 10));
                break;
            }
            }
            if (typed.Position() > typed.Length())
                abort();
        }
    }
    // Removed after each input so the next one starts from a fresh file.
    unlink(FuzzFile().c_str());
    return 0;
}
