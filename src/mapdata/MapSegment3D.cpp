// The 3D view's side of a tile: the terrain mesh over its altitude grid and
// its picture as a texture. The mesh arithmetic is in TileMesh.cpp and the
// texture calls behind the graphics layer's seam, which the OpenGL layer
// fills; these members tie them to the tile.
#include "mapdata/MapSegment.h"

#include "foundation/SystemUtilities.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Textures.h"

#include <vector>

namespace {

// Wraps the bitmap's pixels, size and row stride with the given format, pointing at the bitmap's
// own memory, so the result is good only while the tile keeps that bitmap. With a null bitmap the
// struct comes back default-constructed.
platform::CTextureBitmap TextureOf(platform::CBitmapContext* p_pBitmap, unsigned p_uFormat)
{
    platform::CTextureBitmap bitmap;
    if (p_pBitmap) {
        bitmap.m_pPixels = p_pBitmap->Data();
        bitmap.m_nWidth = p_pBitmap->Width();
        bitmap.m_nHeight = p_pBitmap->Height();
        bitmap.m_nBytesPerRow = p_pBitmap->BytesPerRow();
        bitmap.m_uFormat = p_uFormat;
    }
    return bitmap;
}

}  // namespace

// A blank tile is not loaded, but is still stamped, marked loaded and counted as changed. The mesh
// is built once, only when it is still empty, Load left the tile non-blank, and an altitude grid
// was read.
void CMapSegment::Load3D(int p_nStep, bool p_bPowerOfTwo)
{
    if (!m_bBlank) {
        // Without rectangle textures the GL takes only power-of-two ones.
        Load(true, p_bPowerOfTwo);
        if (m_mesh.Empty() && !m_bBlank && m_nAltitudeColumns > 0)
            BuildMesh(p_nStep);
    }
    m_dTimeLoaded = GetTickCount();
    m_bLoaded = true;
    // A freshly loaded picture carries no user features, so the flag set by
    // DrawUserFeaturesToTexture starts over.
    m_bUserFeaturesDrawn = false;
    // Any texture object made before this load now differs in change count, and ForgetStaleTexture
    // deletes it.
    PictureChanged();
}

// When fewer samples were read than columns × rows, a zero-padded copy is built and the tile's own
// grid stays as read. Example: a 3 × 3 grid with 7 samples gets two trailing zeros. Negative
// counts are clamped to 0 so the product cannot wrap.
void CMapSegment::BuildMesh(int p_nStep)
{
    // Samples a short tile did not hold read as 0, as everywhere else.
    const size_t nSamples = static_cast<size_t>(std::max(m_nAltitudeColumns, 0)) *
                            static_cast<size_t>(std::max(m_nAltitudeRows, 0));
    std::vector<short> anPadded;
    const short* pnSamples = m_anAltitude.data();
    if (m_anAltitude.size() < nSamples) {
        anPadded = m_anAltitude;
        anPadded.resize(nSamples, 0);
        pnSamples = anPadded.data();
    }
    // The mesh is sized to the texture bitmap when the tile has one, since with power-of-two sides
    // it can differ from the picture size m_size.
    const int nWidth = m_pBitmapContext ? m_pBitmapContext->Width() : m_size.cx;
    const int nHeight = m_pBitmapContext ? m_pBitmapContext->Height() : m_size.cy;
    BuildTileMesh(pnSamples, m_nAltitudeColumns, m_nAltitudeRows, m_dLeft, m_dTop, m_dRight, m_dBottom, p_nStep,
                  m_bPowerOfTwo, nWidth, nHeight, m_mesh);
}

bool CMapSegment::BindTexture(unsigned p_uFormat)
{
    // With no current context no GL call is made. The answer only says whether a texture object is
    // left from before.
    if (!platform::Textures().HasCurrentContext())
        return m_uTextureName != 0;
    ForgetStaleTexture();
    return platform::Textures().EnsureTexture(TextureOf(m_pBitmapContext.get(), p_uFormat), m_bPowerOfTwo,
                                              m_uTextureName);
}

void CMapSegment::ForgetStaleTexture()
{
    // The atomic count is read once, so the comparison and the recorded value are the same number
    // even if another thread changes the picture meanwhile.
    const unsigned nChanges = m_nPictureChanges;
    if (m_uTextureName != 0 && m_nTextureChanges != nChanges)
        platform::Textures().DeleteTexture(m_uTextureName);
    // Whenever no texture object is held, the current count is recorded, so the next texture made
    // counts as matching the picture as it is now.
    if (m_uTextureName == 0)
        m_nTextureChanges = nChanges;
}

void CMapSegment::UnbindTexture()
{
    platform::Textures().DeleteTexture(m_uTextureName);
}

bool CMapSegment::RenderOGL(unsigned p_uFormat, bool p_bKeepTexture)
{
    // Without a context nothing is drawn and the call reports success. Without an altitude grid
    // there is no mesh, and it reports failure.
    if (!platform::Textures().HasCurrentContext())
        return true;
    if (m_nAltitudeColumns < 1 || m_nAltitudeRows < 1)
        return false;
    platform::CQuadStripArrays strips;
    strips.m_pVertices = m_mesh.m_afVertices.data();
    strips.m_pTexCoords = m_mesh.m_afTexCoords.data();
    strips.m_pIndices = m_mesh.m_auIndices.data();
    // One quad strip per mesh row.
    strips.m_nStrips = m_mesh.m_nRows;
    strips.m_nIndicesPerStrip = m_mesh.IndicesPerStrip();
    // Only a kept texture can be stale; a stale one is dropped here so the draw call makes it
    // afresh.
    if (p_bKeepTexture)
        ForgetStaleTexture();
    return platform::Textures().DrawTexturedQuadStrips(TextureOf(m_pBitmapContext.get(), p_uFormat),
                                                       m_bPowerOfTwo, p_bKeepTexture, m_uTextureName, strips);
}

void CMapSegment::NormalVector(float* p_pfA, float* p_pfB, float* p_pfC, float* p_pfNormal)
{
    MeshNormalVector(p_pfA, p_pfB, p_pfC, p_pfNormal);
}

void CMapSegment::TranslateAndScale(double* p_pdIn, double* p_pdOut, double* p_pdOrigin, double p_dFactor)
{
    TranslateAndScalePoint(p_pdIn, p_pdOut, p_pdOrigin, p_dFactor);
}

void CMapSegment::ConvertToOpenGLFormat()
{
    // Rewrites the bitmap's pixels in place, and only when a context is current and the tile keeps
    // a bitmap.
    if (!platform::Textures().HasCurrentContext() || !m_pBitmapContext)
        return;
    // The bitmap's memory is the tile's own; the context hands it out read-only.
    uint8_t* pbyPixels = const_cast<uint8_t*>(m_pBitmapContext->Data());
    ConvertBitmapToOpenGLFormat(pbyPixels, m_pBitmapContext->Width(), m_pBitmapContext->Height(),
                                m_pBitmapContext->BytesPerRow());
}

void CMapSegment::Refresh3DVectorTexture(unsigned char* p_pbyTarget)
{
    // Copies the bitmap into the caller's buffer; it does nothing without a context, a bitmap or a
    // target.
    if (!platform::Textures().HasCurrentContext() || !m_pBitmapContext || !p_pbyTarget)
        return;
    CopyBitmapToVectorTexture(m_pBitmapContext->Data(), m_pBitmapContext->Width(), m_pBitmapContext->Height(),
                              m_pBitmapContext->BytesPerRow(), p_pbyTarget);
}

void CMapSegment::DrawUserFeaturesToTexture(const IUserFeatureCollection* p_pFeatures)
{
    // Only the flag is set, and the next Load3D clears it again.
    if (p_pFeatures && p_pFeatures->Count() > 0)
        m_bUserFeaturesDrawn = true;
}
