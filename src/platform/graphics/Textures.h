#pragma once
// Pictures drawn as textures over 3D meshes, behind a seam: the OpenGL layer
// (platform/gl) fills it in when it makes or sees a context, so that the
// libraries keeping textures for their pictures (map tiles) need not link
// OpenGL. Until then no context is ever current: nothing is made or drawn,
// and texture names are dropped.

#include <cstdint>

namespace platform {

// A bitmap of 32-bit pixels as OpenGL takes it, rows from the top of memory.
// With GL_BGRA, bytes B, G, R, A per pixel (a little-endian 0xAARRGGBB pixel).
struct CTextureBitmap {
    const void* m_pPixels = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBytesPerRow = 0;   // 0: exactly width x 4
    unsigned m_uFormat = 0;   // GL_BGRA or GL_RGBA
};

// Indexed quad strips: 3 floats a vertex, 2 texture-coordinate floats a
// vertex, and m_nStrips strips of m_nIndicesPerStrip indices each.
struct CQuadStripArrays {
    const float* m_pVertices = nullptr;
    const float* m_pTexCoords = nullptr;
    const uint32_t* m_pIndices = nullptr;
    int m_nStrips = 0;
    int m_nIndicesPerStrip = 0;
};

// What a picture needs to be drawn as a texture; the calls behave as
// platform/gl/GLTexturedMesh.h describes them.
class ITextures {
public:
    virtual ~ITextures() = default;
    // True when a context is current on the calling thread.
    virtual bool HasCurrentContext() = 0;
    virtual bool EnsureTexture(const CTextureBitmap& p_bitmap, bool p_bPowerOfTwo, unsigned& p_ruTexture) = 0;
    virtual void DeleteTexture(unsigned& p_ruTexture) = 0;
    virtual bool DrawTexturedQuadStrips(const CTextureBitmap& p_bitmap, bool p_bPowerOfTwo, bool p_bKeepTexture,
                                        unsigned& p_ruTexture, const CQuadStripArrays& p_strips) = 0;
};

// The textures filled in, else a stand-in without a context; never null.
ITextures& Textures();
// Fills the seam (null: the stand-in again). The textures must outlive their use.
void SetTextures(ITextures* p_pTextures);

}  // namespace platform
