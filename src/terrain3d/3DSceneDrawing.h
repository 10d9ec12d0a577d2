#pragma once
// Drawing a scene with OpenGL on the thread whose context is current: the
// camera that matches the scene's matrices, and its loaded tiles. OpenGL's
// world is (east, altitude, -north), the tile meshes are built that way.

class C3DScene;

// Pushes the projection matrix and sets it to the scene's camera for a view
// of that size in points: the perspective, then pitch, yaw and the eye's
// translation. The model-view matrix is left alone; the caller pops the
// projection matrix when the frame is drawn. Nothing without a context.
void Push3DSceneCamera(C3DScene& p_scene, double p_dViewWidth, double p_dViewHeight);
void Pop3DSceneCamera();

// Each tile in order, waiting until it is loaded; stops at the first tile
// without a map tile and skips blank ones. Texture format GL_BGRA or
// GL_RGBA; with p_bKeepTextures the tiles keep texture objects.
void Draw3DSceneTiles(C3DScene& p_scene, unsigned p_uTextureFormat, bool p_bKeepTextures);
