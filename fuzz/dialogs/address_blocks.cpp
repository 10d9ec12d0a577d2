// Any bytes as a road's stored address block, and the search over a table
// holding it: the walk keeps every entry inside the block, ends at an entry
// cut short, and the search lists only whole entries that match and names
// the road only when its block was cut.
#include "dialogs/AddressSearch.h"
#include "dialogs/SearchListData.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize < 1 || p_nSize > 65536)
        return 0;
    // The first byte: the proximity; then the typed text up to a 0 byte, the
    // rest the block.
    const int nProximity = static_cast<int>(p_data[0] % 4) - 1;
    const uint8_t* pEnd = p_data + p_nSize;
    const uint8_t* pText = p_data + 1;
    const uint8_t* pNul = static_cast<const uint8_t*>(std::memchr(pText, 0, static_cast<size_t>(pEnd - pText)));
    const std::string strTyped(reinterpret_cast<const char*>(pText), pNul ? static_cast<size_t>(pNul - pText) : 0);
    const uint8_t* pBlockStart = pNul ? pNul + 1 : pText;
    // A copy of exactly the block's bytes, so that a read past it is caught.
    std::vector<unsigned char> vBlock(pBlockStart, pEnd);

    int nEntries = 0;
    CAddressBlockWalk walk(vBlock.data(), static_cast<int>(vBlock.size()));
    SAddressEntry entry;
    const char* pPrevious = nullptr;
    while (walk.Next(entry)) {
        const char* pFirst = reinterpret_cast<const char*>(vBlock.data());
        const size_t nText = std::strlen(entry.szHouse);
        if (entry.szHouse < pFirst || entry.szHouse + nText + 9 > pFirst + vBlock.size() || entry.szHouse <= pPrevious)
            abort();
        pPrevious = entry.szHouse;
        ++nEntries;
    }
    if (walk.Next(entry))
        abort();

    // One road named "Queen Street, Auckland" with the block.
    CByteStream table;
    table.WriteInteger(2);
    table.WriteShort(1);
    table.WriteRawMBSString("Name");
    table.WriteShort(8);
    table.WriteRawMBSString("Addresses");
    table.WriteRawMBSString("Queen Street, Auckland");
    table.WriteInteger(static_cast<int>(vBlock.size()));
    table.Write(vBlock.data(), static_cast<int>(vBlock.size()));
    table.SetPosition(0);
    CMemoryTable addresses("Addresses");
    addresses.LoadFromStreamReader(&table, nullptr);
    CSearchListData list;
    list.SetMemoryTable(&addresses);
    SAddressSearch search;
    search.nProximity = nProximity;
    search.ptReference.Set(-468000000, 2080000000, 0, 0);
    search.eProjection = eProjNZTM;
    search.Run(addresses, ("Queen " + strTyped).c_str(), list);
    const SAddressSearchResult result = search.Run(addresses, (strTyped + " Queen Street").c_str(), list);
    if (list.Count() > nEntries || list.Count() > SAddressSearch::kMaxRows)
        abort();
    // Damage is named only where the walk met it.
    if (!result.strDamagedRoad.IsEmpty() && !walk.CutShort())
        abort();
    for (int i = 0; i < list.Count(); ++i)
        if (!list.GetAt(i)->Matches((strTyped + " Queen Street").c_str(), SAddressSearch::kMaxLevel))
            abort();
    return 0;
}
