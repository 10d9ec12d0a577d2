// Any typed coordinate is read or refused without undefined behaviour or
// reads beyond its bytes; an accepted position lies on the earth, and grid
// coordinates inside their grid. Byte 0 picks the display format (one value
// beyond the known ones), the rest is the two fields split at the first LF;
// a small sheet table (one sheet with corners at the int limits) is given.
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "geodesy/CoordinateText.h"
#include "geodesy/NZMapGrid.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool p_b)
{
    if (!p_b)
        abort();
}

CMemoryTable* Sheets()
{
    static CMemoryTable* s_pSheets = [] {
        CByteStream stream;
        stream.WriteInteger(5);
        for (char const* sz : {"sSheet", "fX0", "fY0", "fX1", "fY1"}) {
            stream.WriteShort(sz[0] == 's' ? eftText : eftInteger);
            stream.WriteRawMBSString(sz);
        }
        auto row = [&](char const* p_szSheet, int p_nX0, int p_nY0, int p_nX1, int p_nY1) {
            stream.WriteRawMBSString(p_szSheet);
            for (int n : {p_nX0, p_nY0, p_nX1, p_nY1})
                stream.WriteInteger(n);
        };
        row("BQ31", 1736000, 5420000, 1760000, 5456000);
        row("R27", 2652000, 5980000, 2692000, 6010000);
        row("ZZ", 2147483647, 2147483647, 2147483647, 2147483647);
        stream.SetPosition(0);
        auto* pSheets = new CMemoryTable("Sheets");
        pSheets->LoadFromStreamReader(&stream, nullptr);
        return pSheets;
    }();
    return s_pSheets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize == 0)
        return 0;
    const EDisplayFormat format = static_cast<EDisplayFormat>(p_data[0] % 9);
    const uint8_t* pText = p_data + 1;
    const size_t nText = p_nSize - 1;
    const uint8_t* pLF = static_cast<const uint8_t*>(std::memchr(pText, '\n', nText));
    const size_t n1 = pLF ? size_t(pLF - pText) : nText;
    const uint8_t* pText2 = pLF ? pLF + 1 : pText + nText;
    const size_t n2 = nText - n1 - (pLF ? 1 : 0);

    CWorldPoint ptReference;
    ptReference.SetFromProjectedCoordinates(1748776, 5427998, 0, 0, eProjNZTM);
    for (CMemoryTable* pSheets : {static_cast<CMemoryTable*>(nullptr), Sheets()}) {
        CWorldPoint pt;
        if (!StrToWorldCoord(pText, n1, pText2, n2, pt, format, ptReference, pSheets))
            continue;
        Check(pt.Altitude() == 0 && pt.Time() == 0);
        Check(pt.LatitudeAsDegrees() >= -90 && pt.LatitudeAsDegrees() <= 90);
        // NZGD49 degrees are held to the window as typed; shifted back from the
        // stored position they may lie a hair beyond its edge.
        const bool bNZGD49 = format == eDisplayNZGD49 || format == eDisplayNZMG;
        Check(ValidateDisplayFormat(pt, format) || pt.Projection() != eProjNone ||
              (bNZGD49 && pt.LatitudeAsDegrees() > -48.2 && pt.LatitudeAsDegrees() < -33.9));
        if (pt.Projection() != eProjNone)
            Check(ValidProjectedCoords(pt.East(), pt.North(), pt.Projection()));
    }

    const std::string str1(reinterpret_cast<char const*>(pText), n1);
    const std::string str2(reinterpret_cast<char const*>(pText2), n2);
    const double d = StringToDegrees(str1.c_str());
    Check(d == d);
    StringToSemiCircles(str1.c_str());
    NMEAToSemiCircles(str1.c_str(), str2.c_str());
    return 0;
}
