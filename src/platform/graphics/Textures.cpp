/*
 * Holds the process-wide textures seam: SetTextures stores an atomic pointer and Textures reads
 * it, falling back to a do-nothing implementation while it is null.
 */
#include "platform/graphics/Textures.h"

#include <atomic>

namespace platform {

namespace {

// No context, ever: nothing is made or drawn, names are dropped.
class CNoTextures : public ITextures {
public:
    bool HasCurrentContext() override { return false; }
    // Succeeds only for a texture name already held, so a caller without one sees failure.
    bool EnsureTexture(const CTextureBitmap&, bool, unsigned& p_ruTexture) override { return p_ruTexture != 0; }
    void DeleteTexture(unsigned& p_ruTexture) override { p_ruTexture = 0; }
    bool DrawTexturedQuadStrips(const CTextureBitmap&, bool, bool, unsigned&, const CQuadStripArrays&) override
    {
        return true;
    }
};

CNoTextures g_noTextures;
std::atomic<ITextures*> g_pTextures{nullptr};

}  // namespace

ITextures& Textures()
{
    ITextures* pTextures = g_pTextures.load();
    return pTextures ? *pTextures : g_noTextures;
}

void SetTextures(ITextures* p_pTextures)
{
    g_pTextures.store(p_pTextures);
}

}  // namespace platform
