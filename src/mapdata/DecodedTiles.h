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
    // Bytes of the pictures kept.
    uint64_t BytesHeld();

private:
    struct SEntry {
        // Held while the picture is decoded; guards bDecoded and image.
        std::mutex mutex;
        bool bDecoded = false;
        platform::CImage image;
        // Guarded by the cache's own mutex.
        uint64_t nBytes = 0;
        uint64_t nLastAsked = 0;
    };
    void Trim();

    const uint64_t m_nBudget;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<SEntry>> m_entries;
    uint64_t m_nBytes = 0;
    uint64_t m_nAsked = 0;
};
