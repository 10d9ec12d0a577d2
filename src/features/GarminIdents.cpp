/*
 * Hands out distinct idents for nameless records of one GPS export. Take records names the export
 * already sends, Defer queues nameless records, and Finish, called after all of them, names the
 * queue against that taken set. Names are keyed upper-cased and cut to their limit, and records
 * sharing a nonzero feature id get one ident.
 */
#include "features/GarminIdents.h"

#include "features/FeatureVocabulary.h"
#include "gps/records/GarminObject.h"

#include <cstring>
#include <map>
#include <strings.h>


// Only ASCII letters are upper-cased, so "wp1" and "WP1" share a key; a null name gives the empty
// key.
std::string CGarminIdents::Key(char const* p_szName, int p_nMaxLen)
{
    std::string str(p_szName ? p_szName : "");
    if (p_nMaxLen > 0 && str.size() > static_cast<size_t>(p_nMaxLen))
        str.resize(static_cast<size_t>(p_nMaxLen));
    for (char& c : str)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return str;
}

void CGarminIdents::Take(char const* p_szName, int p_nMaxLen)
{
    m_setTaken.insert(Key(p_szName, p_nMaxLen));
}

void CGarminIdents::Defer(CGarminObject* p_pRecord, uint32_t p_nPreferred, int p_nMaxLen)
{
    m_aDeferred.push_back({p_pRecord, p_nPreferred, p_nMaxLen});
}

// Fails when the name exceeds the record's limit or its key is taken; the key is built uncut
// because the length was already checked.
bool CGarminIdents::Claim(SDeferred const& p_deferred, CAsciiString const& p_strName)
{
    if (p_deferred.nMaxLen > 0 && p_strName.GetLength() > p_deferred.nMaxLen)
        return false;
    if (!m_setTaken.insert(Key(p_strName, 0)).second)
        return false;
    p_deferred.pRecord->SetName(p_strName);
    return true;
}

CAsciiString CGarminIdents::PreferredIdent(uint32_t p_nId)
{
    return CAsciiString(kszDefaultNamePrefix) + CAsciiString(static_cast<unsigned>(p_nId));
}

bool CGarminIdents::IsIdent(char const* p_szName)
{
    const size_t nPrefix = std::strlen(kszDefaultNamePrefix);
    if (!p_szName || strncasecmp(p_szName, kszDefaultNamePrefix, nPrefix) != 0 || !p_szName[nPrefix])
        return false;
    for (char const* p = p_szName + nPrefix; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

void CGarminIdents::Finish()
{
    // One name per stored feature: its first record is named, the others
    // take that name.
    std::vector<SDeferred> aFirst;
    std::vector<std::pair<SDeferred, size_t>> aSame;
    std::map<uint32_t, size_t> mapFirst;
    for (SDeferred const& d : m_aDeferred) {
        // Records with id 0 are never grouped, so each is named on its own.
        if (d.nPreferred != 0) {
            auto [it, bNew] = mapFirst.emplace(d.nPreferred, aFirst.size());
            if (!bNew) {
                aSame.emplace_back(d, it->second);
                continue;
            }
        }
        aFirst.push_back(d);
    }
    std::vector<SDeferred> aLeft;
    // Each group's first record first tries the prefix with its own id; id 0 tries the prefix
    // followed by 0.
    for (SDeferred const& d : aFirst)
        if (!Claim(d, PreferredIdent(d.nPreferred)))
            aLeft.push_back(d);
    for (SDeferred const& d : aLeft) {
        bool bNamed = false;
        // The numbers that fit end where one more digit would not.
        for (uint32_t n = 1; !bNamed; ++n) {
            const CAsciiString str = PreferredIdent(n);
            // With a one-character prefix and a limit of 3, numbers 1 to 99 are tried and 100 ends
            // the search.
            if (d.nMaxLen > 0 && str.GetLength() > d.nMaxLen)
                break;
            bNamed = Claim(d, str);
        }
        // No free name fits (a limit of one letter): the preferred one, cut
        // by the record as before.
        if (!bNamed)
            d.pRecord->SetName(PreferredIdent(d.nPreferred));
    }
    // Later records of a group copy the first record's final name once every first record is
    // named.
    for (auto const& [d, iFirst] : aSame)
        d.pRecord->SetName(aFirst[iFirst].pRecord->Name());
    m_aDeferred.clear();
}
