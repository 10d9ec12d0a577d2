#pragma once
// The street-address search without its window: the road part of a typed
// address, the walk over the addresses stored with a road, and the search
// that finds the roads by name and then the addresses on them whose house
// number is the typed one or, failing that, the nearest within nine.

#include "foundation/AsciiString.h"
#include "geodesy/WorldPoint.h"

#include <cstdint>

class CMemoryTable;
class CSearchListData;

// The road part of a typed address: "3/12 Queen Street" and "12 Queen
// Street" give "Queen Street", "12" the empty text.
CAsciiString ParseRoad(char const* p_szText);

// One stored address: its house text (pointing into the block, ended by its
// NUL) and its position in semicircles.
struct SAddressEntry {
    char const* szHouse = "";
    int nLatitude = 0;
    int nLongitude = 0;
};

// The entries of a road's "Addresses" block, one after the other: a house
// text ended by a NUL, then latitude and longitude as little-endian int32.
// An entry cut short by the block's end ends the walk; nothing past the
// block is read.
class CAddressBlockWalk {
public:
    CAddressBlockWalk(unsigned char const* p_pBlock, int p_nLength);
    bool Next(SAddressEntry& p_entry);
    // Whether the walk stopped at an entry cut short.
    bool CutShort() const { return m_bCutShort; }

private:
    unsigned char const* m_p;
    unsigned char const* m_pEnd;
    bool m_bCutShort = false;
};

// What a search leaves besides its rows.
struct SAddressSearchResult {
    // The status line.
    CAsciiString strStatus;
    // The first road met whose stored addresses end in an entry cut short,
    // so that the search could not read the rest of them; empty when every
    // block it read was whole.
    CAsciiString strDamagedRoad;
};

// Searches the addresses table ("Name" and the "Addresses" block, one record
// per road) into the list: the roads whose names the typed road part starts
// (street-address mode), then each road's addresses in order that match the
// typed unit and house number at the least tolerance level from 0 to 9 that
// finds one within the proximity (kilometres, none when not above 0) of the
// reference point. At most kMaxRows rows; positions projected to p_eProjection.
struct SAddressSearch {
    static constexpr int kMaxRoads = 2000;  // this many matching roads or more: no search
    static constexpr int kMaxRows = 1000;
    static constexpr int kMaxLevel = 9;

    int nProximity = 0;
    CWorldPoint ptReference;
    EProjection eProjection = eProjNone;

    // The list is emptied first.
    SAddressSearchResult Run(CMemoryTable& p_table, char const* p_szText, CSearchListData& p_list) const;
};
