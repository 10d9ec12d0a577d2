// The off-screen OpenGL context, the current-context question and the
// textured quad-strip drawing, checked by reading the framebuffer back.
#include "GLTestSupport.h"

#include "platform/gl/GLContext.h"
#include "platform/gl/GLTexturedMesh.h"

#include <gtest/gtest.h>
#include <thread>

using namespace platform;
using gltest::CRgba;
using gltest::PixelAt;

TEST(OffscreenGLContext, IsCurrentOnlyOnItsThreadBetweenMakeCurrentAndDoneCurrent)
{
    // The test relies on no context being current on the test thread when it starts, so a context
    // left current by an earlier test fails here instead of skewing the checks below.
    ASSERT_FALSE(HasCurrentGLContext());
    std::string strWhyNot;
    auto pContext = COffscreenGLContext::Create(4, 4, &strWhyNot);
    if (!pContext)
        GTEST_SKIP() << "no off-screen OpenGL on this machine: " << strWhyNot;
    EXPECT_FALSE(HasCurrentGLContext()) << "making a context must not leave it current";
    // With nothing current, the limits query is expected to report a maximum texture size of zero.
    EXPECT_EQ(QueryOpenGLLimits().m_nMaxTextureSize, 0);

    ASSERT_TRUE(pContext->MakeCurrent());
    EXPECT_TRUE(HasCurrentGLContext());
    EXPECT_TRUE(pContext->IsCurrent());
    bool bCurrentElsewhere = true;
    // Being current is per thread: a fresh thread sees no context even while this thread holds
    // one.
    std::thread([&] { bCurrentElsewhere = HasCurrentGLContext(); }).join();
    EXPECT_FALSE(bCurrentElsewhere);
    // Released here, it can be made current on another thread.
    pContext->DoneCurrent();
    // Only because DoneCurrent released the context above can this second thread make it current.
    bool bMadeCurrent = false;
    std::thread([&] {
        bMadeCurrent = pContext->MakeCurrent() && HasCurrentGLContext() && pContext->IsCurrent();
        pContext->DoneCurrent();
        // bCurrentElsewhere is reused, so it ends false only if DoneCurrent on this thread leaves
        // that thread with nothing current.
        bCurrentElsewhere = HasCurrentGLContext();
    }).join();
    EXPECT_TRUE(bMadeCurrent);
    EXPECT_FALSE(bCurrentElsewhere);
    // Made current again because the profile and limit queries below call GL directly.
    ASSERT_TRUE(pContext->MakeCurrent());

    GLint nProfile = 0;
    // The drawing tests use immediate-mode calls such as glRectf and glBegin, which need the
    // compatibility profile; Version() is printed on failure.
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &nProfile);
    EXPECT_TRUE(nProfile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << pContext->Version();
    const COpenGLLimits limits = QueryOpenGLLimits();
    EXPECT_GT(limits.m_nMaxTextureSize, 0);
    EXPECT_GT(limits.m_nMaxRectangleTextureSize, 0);

    pContext->DoneCurrent();
    EXPECT_FALSE(HasCurrentGLContext());
    // With the context released, ReadPixels is expected to return an empty vector.
    EXPECT_TRUE(pContext->ReadPixels().empty()) << "reading needs the context current";
    pContext.reset();
    EXPECT_FALSE(HasCurrentGLContext());
}

TEST(OffscreenGLContext, MakingAndDestroyingAnotherLeavesTheCurrentOneCurrent)
{
    OROGRAF_GL_CONTEXT_OR_SKIP(pFirst, 4, 4);
    // The second context is created while the first is current; creating and then destroying it
    // must not change which context is current.
    auto pSecond = COffscreenGLContext::Create(8, 8);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_TRUE(pFirst->IsCurrent());
    pSecond.reset();
    EXPECT_TRUE(pFirst->IsCurrent());
    // Clearing to red and reading pixel (3, 3), the far corner of the 4 x 4 framebuffer, shows
    // that pFirst's framebuffer is still the draw target.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(PixelAt(pFirst->ReadPixels(), 4, 3, 3), gltest::kRed) << "its framebuffer is still bound";
}

TEST(OffscreenGLContext, RefusesAnEmptyFramebuffer)
{
    std::string strWhyNot;
    // A zero width gives no context, and the reason string is filled in.
    EXPECT_EQ(COffscreenGLContext::Create(0, 8, &strWhyNot), nullptr);
    EXPECT_FALSE(strWhyNot.empty());
}

TEST(OffscreenGLContext, ClearsDrawsWithDepthAndReadsRowsFromTheTop)
{
    constexpr int kWidth = 16;
    constexpr int kHeight = 8;
    OROGRAF_GL_CONTEXT_OR_SKIP(pContext, kWidth, kHeight);
    glClearColor(0, 0, 1, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The depth buffer is cleared to 1 and GL_LESS is used: green at z 0 is drawn first, and red
    // at z 0.5 lies farther away, so red fails the depth test wherever green already is.
    glDepthFunc(GL_LESS);
    // Near green quad over the top half, then a farther red one over the
    // left half: red shows only where green is not (needs the depth buffer).
    glColor3f(0, 1, 0);
    glRectf(-1, 0, 1, 1);
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex3f(-1, -1, 0.5f);
    glVertex3f(0, -1, 0.5f);
    glVertex3f(0, 1, 0.5f);
    glVertex3f(-1, 1, 0.5f);
    glEnd();
    glDisable(GL_DEPTH_TEST);

    const std::vector<uint8_t> aby = pContext->ReadPixels();
    ASSERT_EQ(aby.size(), size_t{kWidth * kHeight * 4});
    // Rows come from the top, so y 1 lies in the green top half across the full width. y 6 lies in
    // the bottom half: red on the left (x 2 < 8) and the blue clear colour on the right.
    EXPECT_EQ(PixelAt(aby, kWidth, 2, 1), gltest::kGreen);
    EXPECT_EQ(PixelAt(aby, kWidth, 13, 1), gltest::kGreen);
    EXPECT_EQ(PixelAt(aby, kWidth, 2, 6), gltest::kRed);
    EXPECT_EQ(PixelAt(aby, kWidth, 13, 6), gltest::kBlue);

    // BGRA into rows with padding.
    constexpr int kRowBytes = kWidth * 4 + 12;
    std::vector<uint8_t> abyPadded(kRowBytes * kHeight, 0x55);
    // With GL_BGRA the bytes are blue, green, red, alpha. The last row is the bottom one, so x 13
    // holds the blue clear colour, which reads as 255, 0, 0, 255.
    ASSERT_TRUE(pContext->ReadPixels(abyPadded.data(), kRowBytes, GL_BGRA));
    const uint8_t* pLast = &abyPadded[(kHeight - 1) * kRowBytes + 13 * 4];
    EXPECT_EQ((CRgba{pLast[0], pLast[1], pLast[2], pLast[3]}), (CRgba{255, 0, 0, 255}));
    // Row 0's final padding byte still holding 0x55 shows only width x 4 bytes are written per
    // row.
    EXPECT_EQ(abyPadded[kRowBytes - 1], 0x55) << "the padding of a row is not written";
}

namespace {

// Two by two cells over the whole viewport, north at the top; texture
// coordinates 0..1 or in pixels of a side x side bitmap.
struct CQuadMesh {
    // Nine vertices as x, y, z triples, nine u, v pairs and twelve indices, forming two strips of
    // six.
    std::vector<float> m_afVertices;
    std::vector<float> m_afTexCoords;
    std::vector<uint32_t> m_auIndices;

    // i is the row from the top (y = 1 - i) and j the column (x = -1 + j), so vertex k = i x 3 +
    // j. v = 0 is on the top row; in pixels the centre gets (8, 8) for side 16.
    CQuadMesh(bool p_bPixels, int p_nSide)
    {
        for (int i = 0; i <= 2; ++i)
            for (int j = 0; j <= 2; ++j) {
                m_afVertices.insert(m_afVertices.end(), {-1.0f + j, 1.0f - i, 0.0f});
                const float fScale = p_bPixels ? static_cast<float>(p_nSide) : 1.0f;
                m_afTexCoords.insert(m_afTexCoords.end(), {j / 2.0f * fScale, i / 2.0f * fScale});
            }
        // Each strip pairs vertex j of row i with the vertex below it; strip 0 is 0, 3, 1, 4, 2,
        // 5.
        for (uint32_t i = 0; i < 2; ++i)
            for (uint32_t j = 0; j <= 2; ++j)
                m_auIndices.insert(m_auIndices.end(), {j + i * 3, j + (i + 1) * 3});
    }
    // The 2 and 6 match the two strips of six indices built above.
    CQuadStripArrays Strips() const { return {m_afVertices.data(), m_afTexCoords.data(), m_auIndices.data(), 2, 6}; }
};

// Each probed pixel lies well inside one quadrant of a 16-pixel side. Red at the top left means
// the bitmap's row 0, its north edge, is drawn at the top.
void ExpectQuadrants(const COffscreenGLContext& p_context, const char* p_szCase)
{
    const std::vector<uint8_t> aby = p_context.ReadPixels();
    const int w = p_context.Width();
    EXPECT_EQ(PixelAt(aby, w, 3, 3), gltest::kRed) << p_szCase;
    EXPECT_EQ(PixelAt(aby, w, 12, 3), gltest::kGreen) << p_szCase;
    EXPECT_EQ(PixelAt(aby, w, 3, 12), gltest::kBlue) << p_szCase;
    EXPECT_EQ(PixelAt(aby, w, 12, 12), gltest::kWhite) << p_szCase;
}

}  // namespace

TEST(GLTexturedMesh, DrapesTheBitmapNorthUpWithEitherTargetKeptOrNot)
{
    constexpr int kSide = 16;
    OROGRAF_GL_CONTEXT_OR_SKIP(pContext, kSide, kSide);
    struct {
        bool m_bPowerOfTwo;
        bool m_bKeep;
        const char* m_szCase;
    } const aCases[] = {
        {false, false, "rectangle, uploaded"},
        {false, true, "rectangle, kept"},
        {true, false, "2D, uploaded"},
        {true, true, "2D, kept"},
    };
    // Rectangle textures get a mesh with pixel coordinates, since p_bPixels is the opposite of
    // m_bPowerOfTwo; 2D textures get coordinates from 0 to 1.
    for (const auto& c : aCases) {
        std::vector<uint8_t> abyBitmap = gltest::QuadrantBitmap(kSide);
        const CTextureBitmap bitmap{abyBitmap.data(), kSide, kSide, kSide * 4, GL_BGRA};
        const CQuadMesh mesh(!c.m_bPowerOfTwo, kSide);
        unsigned uTexture = 0;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(DrawTexturedQuadStrips(bitmap, c.m_bPowerOfTwo, c.m_bKeep, uTexture, mesh.Strips()));
        // Only a kept texture leaves a non-zero name in uTexture.
        EXPECT_EQ(uTexture != 0, c.m_bKeep) << c.m_szCase;
        ExpectQuadrants(*pContext, c.m_szCase);

        // A kept texture is drawn again without reading the bitmap.
        for (size_t n = 0; n < abyBitmap.size(); ++n)
            abyBitmap[n] = n % 4 == 3 ? 255 : 0;
        // The bitmap was made opaque black, so this redraw shows red only if the kept texture is
        // drawn without re-reading the bitmap. An uploaded texture shows black.
        glClear(GL_COLOR_BUFFER_BIT);
        DrawTexturedQuadStrips(bitmap, c.m_bPowerOfTwo, c.m_bKeep, uTexture, mesh.Strips());
        const std::vector<uint8_t> aby = pContext->ReadPixels();
        EXPECT_EQ(PixelAt(aby, kSide, 3, 3), c.m_bKeep ? gltest::kRed : (CRgba{0, 0, 0, 255})) << c.m_szCase;
        // The name is reset to 0, so the next case starts with no texture.
        DeleteGLTexture(uTexture);
        EXPECT_EQ(uTexture, 0u);
    }
}

TEST(GLTexturedMesh, ReadsBitmapRowsAtTheirOwnLength)
{
    constexpr int kSide = 16;
    constexpr int kRowBytes = kSide * 4 + 8;
    OROGRAF_GL_CONTEXT_OR_SKIP(pContext, kSide, kSide);
    const std::vector<uint8_t> abyDense = gltest::QuadrantBitmap(kSide);
    // Each row has 8 bytes of 0x80 padding, so the quadrants appear only if rows are read
    // kRowBytes apart; reading them at the dense length would shift each row.
    std::vector<uint8_t> abyPadded(kRowBytes * kSide, 0x80);
    for (int y = 0; y < kSide; ++y)
        std::copy_n(&abyDense[y * kSide * 4], kSide * 4, &abyPadded[y * kRowBytes]);
    const CQuadMesh mesh(true, kSide);
    unsigned uTexture = 0;
    // Passing false here selects a rectangle texture, which matches the pixel-coordinate mesh.
    DrawTexturedQuadStrips({abyPadded.data(), kSide, kSide, kRowBytes, GL_BGRA}, false, false, uTexture,
                           mesh.Strips());
    ExpectQuadrants(*pContext, "padded rows");
}

TEST(GLTexturedMesh, DoesNothingWithoutACurrentContext)
{
    ASSERT_FALSE(HasCurrentGLContext());
    const std::vector<uint8_t> abyBitmap = gltest::QuadrantBitmap(4);
    const CTextureBitmap bitmap{abyBitmap.data(), 4, 4, 16, GL_BGRA};
    unsigned uTexture = 0;
    // With no context current, EnsureGLTexture fails and leaves the texture name at 0.
    EXPECT_FALSE(EnsureGLTexture(bitmap, true, uTexture));
    EXPECT_EQ(uTexture, 0u);
    // Drawing empty arrays with no context still reports success.
    EXPECT_TRUE(DrawTexturedQuadStrips(bitmap, true, true, uTexture, CQuadStripArrays{}));
    unsigned uStale = 7;
    // Deleting with no context still zeroes the caller's name, here a stale 7.
    DeleteGLTexture(uStale);
    EXPECT_EQ(uStale, 0u);
}
