/*
 * Drapes bitmaps over quad-strip meshes with fixed-function OpenGL and counts the texture objects
 * it makes. EnsureGLTexture and DeleteGLTexture manage a texture name owned by the caller.
 * DrawTexturedQuadStrips either binds that kept texture or uploads the bitmap into the default
 * texture object for one draw. CGLTextures forwards the graphics layer's ITextures calls to these
 * functions once UseGLTextures registers it.
 */
#include "platform/gl/GLTexturedMesh.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"

#include <atomic>
#include <cstddef>

namespace platform {

namespace {

std::atomic<int> g_nTexturesAlive{0};

// Uploads the bitmap into the texture bound to p_uTarget, as 32-bit pixels
// packed with the first component in the low byte.
void UploadBitmap(unsigned p_uTarget, const CTextureBitmap& p_bitmap, GLint p_nInternalFormat)
{
    // Stride in pixels. Example: rows of 416 bytes give 104, so a 100-pixel-wide bitmap is read
    // with ROW_LENGTH 104; a tightly packed row gives 0, the default.
    const int nRowPixels = p_bitmap.m_nBytesPerRow > 0 ? p_bitmap.m_nBytesPerRow / 4 : 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, nRowPixels == p_bitmap.m_nWidth ? 0 : nRowPixels);
    glTexImage2D(p_uTarget, 0, p_nInternalFormat, p_bitmap.m_nWidth, p_bitmap.m_nHeight, 0, p_bitmap.m_uFormat,
                 GL_UNSIGNED_INT_8_8_8_8_REV, p_bitmap.m_pPixels);
    // Reset so later uploads in the same context do not inherit this bitmap's stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

}  // namespace

unsigned GLTextureTarget(bool p_bPowerOfTwo)
{
    return p_bPowerOfTwo ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE;
}

bool EnsureGLTexture(const CTextureBitmap& p_bitmap, bool p_bPowerOfTwo, unsigned& p_ruTexture)
{
    // Only a zero name gets a texture, so a kept texture is never replaced; a new texture is still
    // bound to the target on return.
    if (p_ruTexture == 0 && p_bitmap.m_pPixels && HasCurrentGLContext()) {
        const unsigned uTarget = GLTextureTarget(p_bPowerOfTwo);
        GLuint uName = 0;
        glGenTextures(1, &uName);
        glBindTexture(uTarget, uName);
        // A kept tile texture needs no alpha: the mesh is opaque.
        UploadBitmap(uTarget, p_bitmap, GL_RGB);
        p_ruTexture = uName;
        ++g_nTexturesAlive;
    }
    return p_ruTexture != 0;
}

void DeleteGLTexture(unsigned& p_ruTexture)
{
    if (p_ruTexture != 0 && HasCurrentGLContext()) {
        const GLuint uName = p_ruTexture;
        glDeleteTextures(1, &uName);
        --g_nTexturesAlive;
    }
    p_ruTexture = 0;
}

int GLTexturesAlive()
{
    return g_nTexturesAlive;
}

bool DrawTexturedQuadStrips(const CTextureBitmap& p_bitmap, bool p_bPowerOfTwo, bool p_bKeepTexture,
                            unsigned& p_ruTexture, const CQuadStripArrays& p_strips)
{
    if (!HasCurrentGLContext())
        return true;
    const unsigned uTarget = GLTextureTarget(p_bPowerOfTwo);
    glEnable(uTarget);
    if (p_bKeepTexture && EnsureGLTexture(p_bitmap, p_bPowerOfTwo, p_ruTexture)) {
        glBindTexture(uTarget, p_ruTexture);
    } else {
        // Binding 0 sends the one-off upload to the default texture object and leaves any kept
        // texture untouched.
        glBindTexture(uTarget, 0);
        UploadBitmap(uTarget, p_bitmap, GL_RGBA);
    }
    // Filters are set on every draw because they belong to whichever texture object is bound.
    glTexParameteri(uTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(uTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, p_strips.m_pVertices);
    glTexCoordPointer(2, GL_FLOAT, 0, p_strips.m_pTexCoords);
    // Strip n starts at n times m_nIndicesPerStrip. Example: with 10 indices a strip, the strips
    // start at 0, 10 and 20.
    for (int nStrip = 0; nStrip < p_strips.m_nStrips; ++nStrip)
        glDrawElements(GL_QUAD_STRIP, p_strips.m_nIndicesPerStrip, GL_UNSIGNED_INT,
                       p_strips.m_pIndices + static_cast<std::size_t>(nStrip) * p_strips.m_nIndicesPerStrip);
    // Arrays and target are switched off again so later drawing does not read these pointers or
    // this texture.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(uTarget);
    return true;
}

namespace {

class CGLTextures : public ITextures {
public:
    bool HasCurrentContext() override { return HasCurrentGLContext(); }
    bool EnsureTexture(const CTextureBitmap& p_bitmap, bool p_bPowerOfTwo, unsigned& p_ruTexture) override
    {
        return EnsureGLTexture(p_bitmap, p_bPowerOfTwo, p_ruTexture);
    }
    void DeleteTexture(unsigned& p_ruTexture) override { DeleteGLTexture(p_ruTexture); }
    bool DrawTexturedQuadStrips(const CTextureBitmap& p_bitmap, bool p_bPowerOfTwo, bool p_bKeepTexture,
                                unsigned& p_ruTexture, const CQuadStripArrays& p_strips) override
    {
        return platform::DrawTexturedQuadStrips(p_bitmap, p_bPowerOfTwo, p_bKeepTexture, p_ruTexture, p_strips);
    }
};

}  // namespace

void UseGLTextures()
{
    // A single static instance serves every context, so repeated calls register the same object.
    static CGLTextures s_textures;
    SetTextures(&s_textures);
}

}  // namespace platform
