// Raster tiles from files and database records: any bytes, enciphered or not,
// with or without an altitude trailer, must read cleanly: the JPEG bytes and
// the trailer stay inside the tile, and every read ends.
#include "foundation/ByteStream.h"
#include "mapdata/JPEGFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize < 1 || p_nSize > (1u << 24))
        return 0;
    // The first byte chooses enciphered (bit 0) and trailer (bit 1).
    const bool bEncrypted = p_pData[0] & 1, bTrailer = p_pData[0] & 2;
    const int nTile = static_cast<int>(p_nSize - 1);
    CByteStream stream;
    if (nTile > 0)
        stream.Write(p_pData + 1, nTile);
    stream.SetPosition(0);

    CJPEGFile file(bEncrypted);
    if (!file.Open(&stream, bTrailer))
        abort();
    const uint64_t nTileSize = static_cast<uint64_t>(nTile);
    if (file.FileSize() > nTileSize || (nTileSize > 0 && file.JpegSize() > nTileSize))
        abort();
    if (!bTrailer && (file.JpegSize() != nTileSize || file.FileSize() != nTileSize))
        abort();

    unsigned char ab[700];
    bool bAtEnd = false;
    uint64_t nTotal = 0;
    for (int n; (n = file.read(ab, sizeof(ab), &bAtEnd)) > 0;)
        nTotal += static_cast<uint64_t>(n);
    if (!bAtEnd || nTotal != file.JpegSize())
        abort();

    CByteStream trailer;
    file.CopyJpeg(&trailer);
    if (file.JpegSize() < file.FileSize()) {
        if (static_cast<uint64_t>(trailer.GetSize()) != file.FileSize() - file.JpegSize()
            || memcmp(trailer.GetData(), file.Data() + file.JpegSize(), static_cast<size_t>(trailer.GetSize())) != 0)
            abort();
    } else if (trailer.GetSize() != 0) {
        abort();
    }

    // Shorts everywhere, including the last byte and beyond the end.
    for (uint64_t i = 0; i <= nTileSize + 2; i += 1 + nTileSize / 64) {
        file.SetPosition(i);
        file.ReadShort();
    }
    return 0;
}
