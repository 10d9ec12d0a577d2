#pragma once
// The names one export gives a GPS unit. A unit keeps one waypoint a name and
// overwrites the one it holds with a newer one of the same name, so a record
// that has no name of its own gets the default-name letter and a number that
// no other record of the export bears once every name is cut to its limit.
// Records of one stored feature (a waypoint sent alone and inside a route,
// or twice inside one route) get one ident: the unit holds it once.

#include "foundation/AsciiString.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CGarminObject;

class CGarminIdents {
public:
    // A name the export sends, cut to p_nMaxLen (no limit when 0 or less).
    void Take(char const* p_szName, int p_nMaxLen);
    // The record has no name: Finish names it. p_nPreferred is the
    // feature's id (0 for one not stored): records deferred with the same
    // id other than 0 are the same feature.
    void Defer(CGarminObject* p_pRecord, uint32_t p_nPreferred, int p_nMaxLen);
    // Names the deferred records: "Z" and the preferred number (the
    // feature's id) where that fits the record's limit and is free, else
    // "Z" and the lowest free number that fits. Names compare without
    // regard to case, as units compare them.
    void Finish();

    // The ident a nameless feature of this id is sent as when it fits and is free.
    static CAsciiString PreferredIdent(uint32_t p_nId);
    // A name of the form Finish gives ("Z" and digits), letter case aside.
    static bool IsIdent(char const* p_szName);

private:
    struct SDeferred {
        CGarminObject* pRecord;
        uint32_t nPreferred;
        int nMaxLen;
    };
    static std::string Key(char const* p_szName, int p_nMaxLen);
    // The candidate when it fits and is free; it is then taken.
    bool Claim(SDeferred const& p_deferred, CAsciiString const& p_strName);

    std::set<std::string> m_setTaken;
    std::vector<SDeferred> m_aDeferred;
};
