#pragma once
// CDecodedTiles: pictures of one series' tiles decoded at their files' size,
// shared by the loader threads while a view shows the series enlarged. An
// enlarged tile takes a one-pixel border from its neighbours' pictures; kept
// here, each picture is decoded once for itself and its neighbours, within a
// memory budget. Of a neighbour not shown itself only the row or column next
// to a tile is decoded, and kept here under a name of its own.

#include "platform/graphics/Image.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CDecodedTiles {
public:
    // About a hundred tiles of 400 x 400 pixels: the tiles of a large
    // screen enlarged 1.5 times and the ring around them.
    static constexpr uint64_t kBudget = 64 << 20;
    // What keeping a name costs beside its picture's pixels (the entry, its
    // name and its place in the order), so that tiles without a picture (a
    // neighbour beyond the series' edge, a damaged file) count too.
    static constexpr uint64_t kEntryCost = 256;

    explicit CDecodedTiles(uint64_t p_nBudget = kBudget) : m_nBudget(p_nBudget) {}
    CDecodedTiles(const CDecodedTiles&) = delete;
    CDecodedTiles& operator=(const CDecodedTiles&) = delete;

    // The picture kept under the name, made by p_decode the first time (a
    // null picture, for a tile without one, is kept too). A thread asking
    // for a picture another is decoding waits for it; the least recently
    // asked for pictures go once the budget is passed.
    platform::CImage Picture(const std::string& p_strName, const std::function<platform::CImage()>& p_decode);
    // The picture kept under the name, waiting for a thread decoding it;
    // nothing when none is kept or being decoded.
    std::optional<platform::CImage> Kept(const std::string& p_strName);
    // Forgets every picture (the series' files moved).
    void Clear();
    // What the pictures kept cost, in bytes.
    uint64_t BytesHeld();

    // Each view showing the series enlarged holds its pictures while it
    // does; once none holds them, they go.
    void Hold();
    void Release();

private:
    using COrder = std::list<std::string>;
    struct SEntry {
        // Held while the picture is decoded; guards bDecoded and image.
        std::mutex mutex;
        bool bDecoded = false;
        platform::CImage image;
        // Guarded by the cache's own mutex. Charged once decoded, and only
        // then in the order (what is being decoded is never let go).
        uint64_t nCost = 0;
        bool bInOrder = false;
        COrder::iterator itOrder;
    };
    // The entry was asked for: it goes last in the order.
    void Touch(SEntry& p_entry);
    void Trim();
    void ClearLocked();

    const uint64_t m_nBudget;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<SEntry>> m_entries;
    // The names of the pictures kept, least recently asked for first.
    COrder m_order;
    uint64_t m_nBytes = 0;
    int m_nHolders = 0;
};
