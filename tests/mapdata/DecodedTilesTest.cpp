// The series' decoded pictures: what each costs, the order they go in,
// and that they go once no view holds them.
#include "mapdata/DecodedTiles.h"

#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// The cache with the pictures it was asked to decode, counted by name.
struct SCounted {
    explicit SCounted(uint64_t p_nBudget) : tiles(p_nBudget) {}
    // A square picture of the side, or a null one for a side of 0.
    platform::CImage Ask(const std::string& p_strName, int p_nSide = 0)
    {
        return tiles.Picture(p_strName, [&] {
            ++mapDecoded[p_strName];
            return p_nSide > 0 ? platform::CImage(QImage(p_nSide, p_nSide, QImage::Format_RGB32)) : platform::CImage();
        });
    }
    CDecodedTiles tiles;
    std::map<std::string, int> mapDecoded;
};

// 100 x 100 pixels of 4 bytes.
constexpr uint64_t kPicture = 40000;

}  // namespace

// Panning along a series' edge asks for neighbours that have no file (or a
// damaged one): each costs its entry, and the oldest go as pictures do, so
// the cache stays within its budget however many there are.
TEST(DecodedTiles, MissingNeighboursCountAndGoWithinTheBudget)
{
    constexpr uint64_t kBudget = 64 * 1024;
    SCounted c(kBudget);
    c.Ask("tile", 100);
    for (int i = 0; i < 20000; ++i) {
        c.Ask("beyond " + std::to_string(i));
        ASSERT_LE(c.tiles.BytesHeld(), kBudget) << i;
    }
    EXPECT_GT(c.tiles.BytesHeld(), kBudget / 2);
    // The first missing neighbours went (asked again, they are looked for
    // again); the last are still known to be missing.
    c.Ask("beyond 0");
    c.Ask("beyond 19999");
    EXPECT_EQ(c.mapDecoded["beyond 0"], 2);
    EXPECT_EQ(c.mapDecoded["beyond 19999"], 1);
    EXPECT_EQ(c.mapDecoded["tile"], 1);
    c.Ask("tile", 100);
    EXPECT_EQ(c.mapDecoded["tile"], 2);
}

// The least recently asked for picture goes first, whether it was asked
// for by decoding or by looking for a kept one.
TEST(DecodedTiles, TheLeastRecentlyAskedForGoesFirst)
{
    // Room for three pictures and their entries, not four.
    SCounted c(3 * (kPicture + CDecodedTiles::kEntryCost + 8));
    for (const char* sz : {"a", "b", "c"})
        c.Ask(sz, 100);
    c.Ask("a", 100);
    ASSERT_TRUE(c.tiles.Kept("b"));
    c.Ask("d", 100);  // c goes: a and b were asked for since
    EXPECT_FALSE(c.tiles.Kept("c"));
    for (const char* sz : {"a", "b", "d"})
        EXPECT_TRUE(c.tiles.Kept(sz)) << sz;
    c.Ask("e", 100);  // then a
    EXPECT_FALSE(c.tiles.Kept("a"));
    for (const char* sz : {"a", "b", "c", "d", "e"})
        c.Ask(sz, 100);
    EXPECT_EQ(c.mapDecoded, (std::map<std::string, int>{{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}, {"e", 2}}));
}

// The pictures stay while any view holds them, and go when the last view
// lets them go.
TEST(DecodedTiles, PicturesGoWhenNoViewHoldsThem)
{
    SCounted c(CDecodedTiles::kBudget);
    c.tiles.Hold();
    c.tiles.Hold();
    c.Ask("a", 100);
    c.Ask("beyond");
    c.tiles.Release();
    EXPECT_GT(c.tiles.BytesHeld(), kPicture);
    EXPECT_TRUE(c.tiles.Kept("a"));
    c.tiles.Release();
    EXPECT_EQ(c.tiles.BytesHeld(), 0u);
    EXPECT_FALSE(c.tiles.Kept("a"));
    EXPECT_FALSE(c.tiles.Kept("beyond"));
    // A release without a hold changes nothing.
    c.Ask("a", 100);
    c.tiles.Release();
    EXPECT_TRUE(c.tiles.Kept("a"));
}
