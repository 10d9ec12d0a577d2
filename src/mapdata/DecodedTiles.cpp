#include "mapdata/DecodedTiles.h"

#include <algorithm>

platform::CImage CDecodedTiles::Picture(const std::string& p_strName, const std::function<platform::CImage()>& p_decode)
{
    std::shared_ptr<SEntry> pEntry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<SEntry>& p = m_entries[p_strName];
        if (!p)
            p = std::make_shared<SEntry>();
        p->nLastAsked = ++m_nAsked;
        pEntry = p;
    }
    std::lock_guard<std::mutex> lockEntry(pEntry->mutex);
    if (pEntry->bDecoded)
        return pEntry->image;
    pEntry->image = p_decode();
    pEntry->bDecoded = true;
    const auto nBytes = static_cast<uint64_t>(std::max<qsizetype>(pEntry->image.Qt().sizeInBytes(), 0));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted only while it is still kept (Clear may have run meanwhile).
    const auto it = m_entries.find(p_strName);
    if (it != m_entries.end() && it->second == pEntry) {
        pEntry->nBytes = nBytes;
        m_nBytes += nBytes;
        Trim();
    }
    return pEntry->image;
}

std::optional<platform::CImage> CDecodedTiles::Kept(const std::string& p_strName)
{
    std::shared_ptr<SEntry> pEntry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.find(p_strName);
        if (it == m_entries.end())
            return std::nullopt;
        it->second->nLastAsked = ++m_nAsked;
        pEntry = it->second;
    }
    std::lock_guard<std::mutex> lockEntry(pEntry->mutex);
    if (!pEntry->bDecoded)
        return std::nullopt;
    return pEntry->image;
}

void CDecodedTiles::Trim()
{
    while (m_nBytes > m_nBudget) {
        auto itOldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second->nBytes > 0 && (itOldest == m_entries.end() ||
                                           it->second->nLastAsked < itOldest->second->nLastAsked))
                itOldest = it;
        if (itOldest == m_entries.end())
            return;
        m_nBytes -= itOldest->second->nBytes;
        m_entries.erase(itOldest);
    }
}

void CDecodedTiles::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_nBytes = 0;
}

uint64_t CDecodedTiles::BytesHeld()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBytes;
}
