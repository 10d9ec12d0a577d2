#include "features/GarminIdents.h"

#include "features/FeatureVocabulary.h"
#include "gps/records/GarminObject.h"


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

bool CGarminIdents::Claim(SDeferred const& p_deferred, CAsciiString const& p_strName)
{
    if (p_deferred.nMaxLen > 0 && p_strName.GetLength() > p_deferred.nMaxLen)
        return false;
    if (!m_setTaken.insert(Key(p_strName, 0)).second)
        return false;
    p_deferred.pRecord->SetName(p_strName);
    return true;
}

void CGarminIdents::Finish()
{
    auto Name = [](uint32_t p_n) { return CAsciiString(kszDefaultNamePrefix) + CAsciiString(static_cast<unsigned>(p_n)); };
    std::vector<SDeferred> aLeft;
    for (SDeferred const& d : m_aDeferred)
        if (!Claim(d, Name(d.nPreferred)))
            aLeft.push_back(d);
    for (SDeferred const& d : aLeft) {
        bool bNamed = false;
        // The numbers that fit end where one more digit would not.
        for (uint32_t n = 1; !bNamed; ++n) {
            const CAsciiString str = Name(n);
            if (d.nMaxLen > 0 && str.GetLength() > d.nMaxLen)
                break;
            bNamed = Claim(d, str);
        }
        // No free name fits (a limit of one letter): the preferred one, cut
        // by the record as before.
        if (!bNamed)
            d.pRecord->SetName(Name(d.nPreferred));
    }
    m_aDeferred.clear();
}
