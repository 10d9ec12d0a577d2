/*
 * A thread-safe cache of decoded images keyed by name that evicts the least recently used entries
 * once the total cost exceeds a budget. A shared mutex guards the map, the recency list and the
 * byte count. Each entry has its own mutex, so a name is decoded once while other names proceed.
 * Hold and Release count holders, and the cache empties when the last holder releases.
 */
#include "mapdata/DecodedTiles.h"

#include <algorithm>

platform::CImage CDecodedTiles::Picture(const std::string& p_strName, const std::function<platform::CImage()>& p_decode)
{
    std::shared_ptr<SEntry> pEntry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // operator[] inserts an empty entry at once, so concurrent callers for the same name share
        // it.
        std::shared_ptr<SEntry>& p = m_entries[p_strName];
        if (!p)
            p = std::make_shared<SEntry>();
        Touch(*p);
        pEntry = p;
    }
    // A second caller for the same name waits here until the first has finished decoding, then
    // returns the same image.
    std::lock_guard<std::mutex> lockEntry(pEntry->mutex);
    if (pEntry->bDecoded)
        return pEntry->image;
    pEntry->image = p_decode();
    pEntry->bDecoded = true;
    const auto nPixels = static_cast<uint64_t>(std::max<qsizetype>(pEntry->image.Qt().sizeInBytes(), 0));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted only while it is still kept (Clear may have run meanwhile).
    const auto it = m_entries.find(p_strName);
    if (it != m_entries.end() && it->second == pEntry) {
        // The cost is the image's bytes plus kEntryCost plus the length of the name.
        pEntry->nCost = nPixels + kEntryCost + p_strName.size();
        m_nBytes += pEntry->nCost;
        // An entry joins the recency list only after it is decoded, so Trim never evicts one that
        // is still being decoded.
        pEntry->itOrder = m_order.insert(m_order.end(), p_strName);
        pEntry->bInOrder = true;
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
        Touch(*it->second);
        pEntry = it->second;
    }
    std::lock_guard<std::mutex> lockEntry(pEntry->mutex);
    if (!pEntry->bDecoded)
        return std::nullopt;
    return pEntry->image;
}

void CDecodedTiles::Touch(SEntry& p_entry)
{
    if (p_entry.bInOrder)
        m_order.splice(m_order.end(), m_order, p_entry.itOrder);
}

void CDecodedTiles::Trim()
{
    // Evicts from the front, the least recently used. A new entry that alone exceeds the budget is
    // evicted too, but Picture still returns its image.
    while (m_nBytes > m_nBudget && !m_order.empty()) {
        const auto it = m_entries.find(m_order.front());
        m_order.pop_front();
        if (it == m_entries.end())
            continue;
        m_nBytes -= it->second->nCost;
        m_entries.erase(it);
    }
}

void CDecodedTiles::ClearLocked()
{
    m_entries.clear();
    m_order.clear();
    m_nBytes = 0;
}

void CDecodedTiles::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
}

uint64_t CDecodedTiles::BytesHeld()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBytes;
}

void CDecodedTiles::Hold()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nHolders;
}

void CDecodedTiles::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The cache clears only when the count drops from 1 to 0; a Release without a matching Hold
    // does nothing.
    if (m_nHolders > 0 && --m_nHolders == 0)
        ClearLocked();
}
