// The terrain mesh of a tile (vertex, texture-coordinate and strip layout
// over small altitude grids, the grids that give no mesh, more vertices than
// a 16-bit index reaches) and the bitmap conversions for the 3D texture.

#include "mapdata/TileMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace {

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

Vec3 Vertex(const CTileMesh& p_mesh, int p_nIndex)
{
    const float* p = &p_mesh.m_afVertices[p_nIndex * 3];
    return {p[0], p[1], p[2]};
}

Vec2 TexCoord(const CTileMesh& p_mesh, int p_nIndex)
{
    const float* p = &p_mesh.m_afTexCoords[p_nIndex * 2];
    return {p[0], p[1]};
}

// 3 x 3 samples, rows from the south: the south row is 1 2 3, the north row 7 8 9.
const std::vector<short> kGrid3x3 = {1, 2, 3, 4, 5, 6, 7, 8, 9};

}  // namespace

TEST(TileMesh, LaysOutVerticesNorthToSouthWithAltitudeUpAndNorthAlongMinusZ)
{
    CTileMesh mesh;
    ASSERT_TRUE(BuildTileMesh(kGrid3x3.data(), 3, 3, 1000, 5000, 1200, 4800, 1, false, 256, 128, mesh));
    EXPECT_EQ(mesh.m_nColumns, 2);
    EXPECT_EQ(mesh.m_nRows, 2);
    ASSERT_EQ(mesh.m_afVertices.size(), 9u * 3);
    ASSERT_EQ(mesh.m_afTexCoords.size(), 9u * 2);
    EXPECT_EQ(Vertex(mesh, 0), (Vec3{1000, 7, -5000}));  // north-west
    EXPECT_EQ(Vertex(mesh, 2), (Vec3{1200, 9, -5000}));  // north-east
    EXPECT_EQ(Vertex(mesh, 4), (Vec3{1100, 5, -4900}));
    EXPECT_EQ(Vertex(mesh, 6), (Vec3{1000, 1, -4800}));  // south-west
    EXPECT_EQ(Vertex(mesh, 8), (Vec3{1200, 3, -4800}));  // south-east
    // Pixels of a rectangle texture, row 0 at the north edge.
    EXPECT_EQ(TexCoord(mesh, 0), (Vec2{0, 0}));
    EXPECT_EQ(TexCoord(mesh, 4), (Vec2{128, 64}));
    EXPECT_EQ(TexCoord(mesh, 8), (Vec2{256, 128}));
    // One quad strip a mesh row, pairing each vertex with the one south of it.
    EXPECT_EQ(mesh.IndicesPerStrip(), 6);
    EXPECT_EQ(mesh.m_auIndices, (std::vector<uint32_t>{0, 3, 1, 4, 2, 5, 3, 6, 4, 7, 5, 8}));

    ASSERT_TRUE(BuildTileMesh(kGrid3x3.data(), 3, 3, 1000, 5000, 1200, 4800, 1, true, 256, 128, mesh));
    EXPECT_EQ(TexCoord(mesh, 4), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(TexCoord(mesh, 8), (Vec2{1, 1}));
}

TEST(TileMesh, TakesEveryStepthSampleFromTheNorthAndWestEdges)
{
    // 4 x 4 samples valued 10 x row + column; step 2 gives one cell that
    // uses columns 0 and 2 of rows 3 (north) and 1, not the last column.
    std::vector<short> anGrid;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            anGrid.push_back(static_cast<short>(10 * r + c));
    CTileMesh mesh;
    ASSERT_TRUE(BuildTileMesh(anGrid.data(), 4, 4, 0, 300, 300, 0, 2, true, 0, 0, mesh));
    EXPECT_EQ(mesh.m_nColumns, 1);
    EXPECT_EQ(mesh.m_nRows, 1);
    EXPECT_EQ(Vertex(mesh, 0), (Vec3{0, 30, -300}));
    EXPECT_EQ(Vertex(mesh, 1), (Vec3{300, 32, -300}));
    EXPECT_EQ(Vertex(mesh, 2), (Vec3{0, 10, 0}));
    EXPECT_EQ(Vertex(mesh, 3), (Vec3{300, 12, 0}));
    EXPECT_EQ(mesh.m_auIndices, (std::vector<uint32_t>{0, 2, 1, 3}));
}

TEST(TileMesh, GivesNoMeshWithoutACellOrAStep)
{
    const std::vector<short> anGrid(16, 100);
    struct {
        int m_nColumns, m_nRows, m_nStep;
        const char* m_szCase;
    } const aCases[] = {
        {4, 4, 0, "step 0"},
        {4, 4, -2, "negative step"},
        {1, 4, 1, "one column"},
        {4, 1, 1, "one row"},
        {0, 0, 1, "no grid"},
        {3, 3, 3, "step wider than the grid"},
    };
    for (const auto& c : aCases) {
        CTileMesh mesh;
        ASSERT_TRUE(BuildTileMesh(anGrid.data(), 4, 4, 0, 1, 1, 0, 1, true, 0, 0, mesh));
        EXPECT_FALSE(BuildTileMesh(anGrid.data(), c.m_nColumns, c.m_nRows, 0, 1, 1, 0, c.m_nStep, true, 0, 0, mesh))
            << c.m_szCase;
        EXPECT_TRUE(mesh.Empty()) << c.m_szCase;
        EXPECT_TRUE(mesh.m_afVertices.empty() && mesh.m_auIndices.empty()) << c.m_szCase;
    }
}

TEST(TileMesh, IndexesMoreVerticesThanSixteenBitsReach)
{
    constexpr int kSide = 300;  // 90 000 vertices
    const std::vector<short> anGrid(kSide * kSide, 0);
    CTileMesh mesh;
    ASSERT_TRUE(BuildTileMesh(anGrid.data(), kSide, kSide, 0, 1, 1, 0, 1, true, 0, 0, mesh));
    ASSERT_EQ(mesh.m_auIndices.size(), size_t{(kSide - 1) * kSide * 2});
    // The last strip pairs row 298 with row 299; its last index is the last vertex.
    EXPECT_EQ(mesh.m_auIndices[mesh.m_auIndices.size() - 2], uint32_t{298 * kSide + 299});
    EXPECT_EQ(mesh.m_auIndices.back(), uint32_t{kSide * kSide - 1});
    EXPECT_EQ(Vertex(mesh, kSide * kSide - 1), (Vec3{1, 0, 0}));
}

TEST(TileMesh, NormalIsUnitUnlessTheTriangleIsNearlyDegenerate)
{
    struct {
        Vec3 a, b, c, normal;
    } const aCases[] = {
        {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0, -1, 0}},
        {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, 1, 0}},
        {{1, 1, 1}, {4, 1, 1}, {1, 5, 1}, {0, 0, 1}},
        // Cross product (0, -1e-10, 0): scaled by 1e8, not normalised.
        {{0, 0, 0}, {1e-5f, 0, 0}, {0, 0, 1e-5f}, {0, -1e-2f, 0}},
    };
    for (const auto& c : aCases) {
        Vec3 n{};
        MeshNormalVector(c.a.data(), c.b.data(), c.c.data(), n.data());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(n[k], c.normal[k], 1e-6f) << k;
    }
}

TEST(TileMesh, TranslatesThenScales)
{
    const double adIn[3] = {1500, 20, -5200};
    const double adOrigin[3] = {1000, 10, -5000};
    double adOut[3] = {};
    TranslateAndScalePoint(adIn, adOut, adOrigin, 0.5);
    EXPECT_EQ(adOut[0], 250);
    EXPECT_EQ(adOut[1], 5);
    EXPECT_EQ(adOut[2], -100);
}

TEST(TileBitmap, ConvertsToRgbaDenselyAtTheRealRowLength)
{
    // An odd width: rows of exactly 12 bytes must not be read at 16.
    struct {
        int m_nBytesPerRow;
        const char* m_szCase;
    } const aCases[] = {{12, "dense rows"}, {20, "padded rows"}};
    for (const auto& c : aCases) {
        std::vector<uint8_t> aby(static_cast<size_t>(c.m_nBytesPerRow) * 2, 0xEE);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                uint8_t* p = &aby[y * c.m_nBytesPerRow + x * 4];
                p[0] = static_cast<uint8_t>(10 * y + x);  // blue
                p[1] = 100;
                p[2] = static_cast<uint8_t>(200 + x);     // red
                p[3] = 0;
            }
        ASSERT_TRUE(ConvertBitmapToOpenGLFormat(aby.data(), 3, 2, c.m_nBytesPerRow)) << c.m_szCase;
        const std::vector<uint8_t> abyExpected = {200, 100, 0,  255, 201, 100, 1,  255, 202, 100, 2,  255,
                                                  200, 100, 10, 255, 201, 100, 11, 255, 202, 100, 12, 255};
        EXPECT_EQ(std::vector<uint8_t>(aby.begin(), aby.begin() + 24), abyExpected) << c.m_szCase;
    }
    std::vector<uint8_t> abyShort(8, 1);
    EXPECT_FALSE(ConvertBitmapToOpenGLFormat(abyShort.data(), 3, 1, 8));
    EXPECT_EQ(abyShort, std::vector<uint8_t>(8, 1));
}

TEST(TileBitmap, CopiesToTheVectorTextureBottomRowFirstKeepingTheTargetAlpha)
{
    constexpr int kWidth = 3;
    constexpr int kHeight = 2;
    std::vector<uint8_t> abySource(kWidth * 4 * kHeight);
    std::iota(abySource.begin(), abySource.end(), uint8_t{0});
    std::vector<uint8_t> abyTarget(kWidth * 4 * kHeight, 0x77);
    ASSERT_TRUE(CopyBitmapToVectorTexture(abySource.data(), kWidth, kHeight, kWidth * 4, abyTarget.data()));
    const std::vector<uint8_t> abyExpected = {12, 13, 14, 0x77, 16, 17, 18, 0x77, 20, 21, 22, 0x77,
                                              0,  1,  2,  0x77, 4,  5,  6,  0x77, 8,  9,  10, 0x77};
    EXPECT_EQ(abyTarget, abyExpected);
}
