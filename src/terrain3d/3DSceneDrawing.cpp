/*
 * Sets up and restores an OpenGL projection matching a scene's camera, and draws the scene's
 * tiles. Push3DSceneCamera pushes the projection stack, so each call needs a matching
 * Pop3DSceneCamera on the same thread and context. Draw3DSceneTiles runs between the two and may
 * wait for, or itself perform, tile loads through the scene.
 */
#include "terrain3d/3DSceneDrawing.h"

#include "mapdata/MapSegment.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "terrain3d/3DScene.h"
#include "terrain3d/3DSegmentData.h"

#include <algorithm>
#include <cmath>

namespace {

// Radians to degrees as the camera has always turned them.
constexpr double kDegreesPerRadian = 180 / 3.1415926535;

// The classic symmetric perspective of a vertical field of view in degrees.
void MultPerspective(double p_dFovY, double p_dAspect, double p_dNear, double p_dFar)
{
    const double dRadians = p_dFovY / 2 * M_PI / 180;
    const double dDepth = p_dFar - p_dNear;
    const double dSine = std::sin(dRadians);
    // A zero depth, half angle or aspect would divide by zero; the current matrix is then left
    // unchanged.
    if (dDepth == 0 || dSine == 0 || p_dAspect == 0)
        return;
    // The array is column-major, as glMultMatrixd reads it, so m[11] = -1 copies -z into w. A 30
    // degree field gives a 15 degree half angle and dCot of about 3.732.
    const double dCot = std::cos(dRadians) / dSine;
    GLdouble m[16] = {};
    m[0] = dCot / p_dAspect;
    m[5] = dCot;
    m[10] = -(p_dFar + p_dNear) / dDepth;
    m[11] = -1;
    m[14] = -2 * p_dNear * p_dFar / dDepth;
    glMultMatrixd(m);
}

}  // namespace

void Push3DSceneCamera(C3DScene& p_scene, double p_dViewWidth, double p_dViewHeight)
{
    if (!platform::HasCurrentGLContext())
        return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The eye's distance along the line of sight: a scaled clearance of 1000 at a pitch of 30
    // degrees gives 2000, so the near plane is 666 and the far plane 10000.
    const double d = p_scene.ScaledClearance() / std::sin(p_scene.PitchAngle());
    MultPerspective(p_scene.FOV() * kDegreesPerRadian, p_dViewWidth / p_dViewHeight,
                    C3DScene::NearPlaneFor(static_cast<int>(d)), d * 5);
    glRotated(p_scene.PitchAngle() * kDegreesPerRadian, 1, 0, 0);
    glRotated(p_scene.YawAngle() * kDegreesPerRadian, 0, 1, 0);
    const C3DVector direction = p_scene.DirectionToEye();
    // Scales the direction so that its vertical part equals the clearance, which puts the eye
    // exactly that high above the base altitude.
    const double t = p_scene.ScaledClearance() / direction.Y();
    const CProjectedPoint ptLookAt = p_scene.ProjectedLookAt();
    const double dEyeX = ptLookAt.East() + direction.X() * t;
    const double dEyeY = p_scene.BaseAltitude() + p_scene.ScaledClearance();
    const double dEyeZ = -(ptLookAt.North() + direction.Z() * t);
    glTranslated(-dEyeX, -dEyeY, -dEyeZ);
}

void Pop3DSceneCamera()
{
    if (!platform::HasCurrentGLContext())
        return;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

void Draw3DSceneTiles(C3DScene& p_scene, unsigned p_uTextureFormat, bool p_bKeepTextures)
{
    if (!platform::HasCurrentGLContext())
        return;
    const int nCount = p_scene.Count();
    for (int i = 0; i < nCount; ++i) {
        C3DSegmentData* pData = p_scene.FetchLoadedSegment(i);
        CMapSegment* pSegment = pData ? pData->MapSegment() : nullptr;
        if (!pSegment)
            break;
        if (!pSegment->Blank())
            pSegment->RenderOGL(p_uTextureFormat, p_bKeepTextures);
    }
}
