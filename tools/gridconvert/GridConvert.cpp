// gridconvert IN.gsb OUT: writes the application's datum grid from the LINZ
// NZGD49 -> NZGD2000 NTv2 grid; exits non-zero with a message when refused.
#include "NTv2Grid.h"

#include "foundation/FileMapper.h"
#include "foundation/FilePrimitives.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gridconvert NTV2-GRID.gsb OUTPUT-grid.dat\n");
        return 2;
    }
    CFileMapper file(argv[1]);
    if (!file.Memory()) {
        std::fprintf(stderr, "gridconvert: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<unsigned char> abGsb(file.Memory(), file.Memory() + file.Length());
    std::vector<float> asGrid;
    std::string strError;
    if (!gridconvert::ConvertNTv2(abGsb, asGrid, strError)) {
        std::fprintf(stderr, "gridconvert: %s: %s\n", argv[1], strError.c_str());
        return 1;
    }
    // Replaced as one step, so a failed run leaves no half-written grid.
    const std::vector<unsigned char> ab = gridconvert::GridBytes(asGrid);
    if (!ReplaceFileContent(argv[2], ab.data(), ab.size())) {
        std::fprintf(stderr, "gridconvert: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
