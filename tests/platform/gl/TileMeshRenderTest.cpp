// A tile's terrain mesh with its bitmap, drawn off screen and read back:
// north at the top, west at the left, with either kind of texture.
#include "GLTestSupport.h"

#include "mapdata/TileMesh.h"
#include "platform/gl/GLTexturedMesh.h"

#include <gtest/gtest.h>

using namespace platform;
using gltest::PixelAt;

TEST(TileMeshRender, DrapesTheTileBitmapNorthUpOverItsTerrain)
{
    constexpr int kSide = 16;
    OROGRAF_GL_CONTEXT_OR_SKIP(pContext, kSide, kSide);
    // An 800 m tile at (1000, 5000)-(1800, 4200) with a hill in the middle.
    const std::vector<short> anAltitudes = {100, 120, 140, 110, 900, 150, 120, 130, 160};
    std::vector<uint8_t> abyBitmap = gltest::QuadrantBitmap(kSide);
    const CTextureBitmap bitmap{abyBitmap.data(), kSide, kSide, kSide * 4, GL_BGRA};

    for (const bool bPowerOfTwo : {false, true}) {
        SCOPED_TRACE(bPowerOfTwo ? "2D texture" : "rectangle texture");
        CTileMesh mesh;
        ASSERT_TRUE(BuildTileMesh(anAltitudes.data(), 3, 3, 1000, 5000, 1800, 4200, 1, bPowerOfTwo, kSide, kSide,
                                  mesh));
        // Looking straight down: (east, altitude, -north) to (east, north, altitude).
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(1000, 1800, 4200, 5000, -10000, 10000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);

        unsigned uTexture = 0;
        const CQuadStripArrays strips{mesh.m_afVertices.data(), mesh.m_afTexCoords.data(), mesh.m_auIndices.data(),
                                   mesh.m_nRows, mesh.IndicesPerStrip()};
        ASSERT_TRUE(DrawTexturedQuadStrips(bitmap, bPowerOfTwo, true, uTexture, strips));
        const std::vector<uint8_t> aby = pContext->ReadPixels();
        EXPECT_EQ(PixelAt(aby, kSide, 2, 2), gltest::kRed);      // north-west
        EXPECT_EQ(PixelAt(aby, kSide, 13, 2), gltest::kGreen);   // north-east
        EXPECT_EQ(PixelAt(aby, kSide, 2, 13), gltest::kBlue);    // south-west
        EXPECT_EQ(PixelAt(aby, kSide, 13, 13), gltest::kWhite);  // south-east
        EXPECT_EQ(PixelAt(aby, kSide, 5, 10), gltest::kBlue);    // on the hill's slope
        DeleteGLTexture(uTexture);
    }
}
