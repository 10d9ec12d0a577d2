#pragma once
// Drawing a bitmap draped over a mesh with the fixed-function pipeline: the
// bitmap as a texture (kept in a texture object or uploaded for one draw)
// and the mesh as indexed quad strips with vertex and texture-coordinate
// arrays. Every function does nothing without a current context.

#include "platform/graphics/Textures.h"

#include <cstdint>

namespace platform {

// GL_TEXTURE_2D for a bitmap with power-of-two sides (coordinates 0..1),
// else GL_TEXTURE_RECTANGLE (coordinates in pixels).
unsigned GLTextureTarget(bool p_bPowerOfTwo);

// Keeps the bitmap in a texture object: when p_ruTexture is 0, makes one
// holding the bitmap (RGB, no mipmaps) and stores its name there. Returns
// whether there is a texture; without a current context nothing is made.
bool EnsureGLTexture(const CTextureBitmap& p_bitmap, bool p_bPowerOfTwo, unsigned& p_ruTexture);

// Deletes the texture when a context is current; the name becomes 0 anyway.
void DeleteGLTexture(unsigned& p_ruTexture);

// Texture objects EnsureGLTexture made that DeleteGLTexture has not deleted
// (a name dropped without a current context stays counted: it leaked).
int GLTexturesAlive();

// Draws the strips with the bitmap as a decal texture, linearly filtered.
// With p_bKeepTexture the bitmap goes through EnsureGLTexture into
// p_ruTexture; otherwise (or when that fails) it is uploaded for this draw.
// True when there is no current context (nothing to do).
bool DrawTexturedQuadStrips(const CTextureBitmap& p_bitmap, bool p_bPowerOfTwo, bool p_bKeepTexture,
                            unsigned& p_ruTexture, const CQuadStripArrays& p_strips);

// Fills the graphics layer's texture seam (platform/graphics/Textures.h) with
// the functions above; every maker of a context calls it.
void UseGLTextures();

}  // namespace platform
