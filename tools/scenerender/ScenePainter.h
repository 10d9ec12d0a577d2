#pragma once
// Draws 3D scenes of a map series off screen (EGL), the way the 3D view
// draws its current scene but without lights, and hands the picture back as
// pixels or a PNG file. Used by the scenerender tool, the picture tests and
// the drawing benchmark.

#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "terrain3d/3DOrografViewPort.h"
#include "terrain3d/3DVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class COrografObjectManager;
class CSourceMap;

namespace platform {
class COffscreenGLContext;
}

namespace scenerender {

// The camera of one picture: the look-at point on the ground, the clearance
// above it and the direction from it towards the eye.
struct SCamera {
    CProjectedPoint ptLookAt;
    short nClearance = 3000;
    C3DVector vDirectionToEye{0, 400, -500, 1};
};

// The series of that name from the Series table of the resources, rooted at
// the map root; null with a reason when there is none.
std::unique_ptr<CSourceMap> LoadSeries(const char* p_szMapRoot, const char* p_szName, std::string& p_strError);

// A scene of the camera on the view (whose rectangle must be set), its base
// altitude that of the coarse grid under the look-at point. The caller owns it.
C3DScene* BuildScene(C3DOrografViewPort& p_view, const SCamera& p_camera);

// The user features of a feature store shown on a view's tiles: the store,
// a summary table of their ids and bounds (what the tiles read) and options
// that show features on screen. Outlives the view it serves.
class CSceneFeatures {
public:
    CSceneFeatures();
    ~CSceneFeatures();
    CSceneFeatures(const CSceneFeatures&) = delete;
    CSceneFeatures& operator=(const CSceneFeatures&) = delete;

    // Opens the store of the folder (it must hold one) and hands the view
    // the store, the summary of every feature and the options; false with a
    // reason otherwise.
    bool Open(const char* p_szFolder, C3DOrografViewPort& p_view, std::string& p_strError);
    int Count() const { return m_table.Count(); }

private:
    std::unique_ptr<COrografObjectManager> m_pManager;
    CMemoryTable m_table{"User features"};
    COrografOptions m_options;
};

class CScenePainter {
public:
    // An off-screen context of the size; null with a reason when EGL has none.
    static std::unique_ptr<CScenePainter> Create(int p_nWidth, int p_nHeight, std::string& p_strError);
    ~CScenePainter();
    CScenePainter(const CScenePainter&) = delete;
    CScenePainter& operator=(const CScenePainter&) = delete;

    // Clears to the view's grey and draws the scene's tiles (waiting for
    // each to load) through its camera; with p_bKeepTextures the tiles keep
    // their textures for the next frame, else each frame uploads them.
    void DrawScene(C3DScene& p_scene, bool p_bKeepTextures);
    // A frame of one textured quad filling the view with a bitmap of that
    // size: what a frame costs without terrain.
    void DrawTexturedQuad(const std::vector<uint8_t>& p_abyBGRA, int p_nWidth, int p_nHeight);
    // A red dot of 5 pixels at a world point (east, altitude, north) through
    // the scene's camera, over everything.
    void DrawMarker(C3DScene& p_scene, const C3DVector& p_vWorld);
    // Waits until drawing is done.
    void Finish();

    // The picture as RGBA rows from the top.
    std::vector<uint8_t> Pixels() const;
    bool SavePNG(const std::string& p_strPath) const;
    int Width() const;
    int Height() const;

private:
    CScenePainter() = default;
    std::unique_ptr<platform::COffscreenGLContext> m_pContext;
    unsigned m_uQuadTexture = 0;
};

// The RGBA picture as a PNG file.
bool SaveRGBAasPNG(const std::vector<uint8_t>& p_abyRGBA, int p_nWidth, int p_nHeight, const std::string& p_strPath);

}  // namespace scenerender
