#pragma once
// The windows beside the main view that it tells about changes: the 3D
// view, the print preview and its navigator, and the status bar. Each is a
// small interface; the view works without any.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "platform/geometry/Rect2D.h"

#include <string>

class CBaseOrografViewPort;
class CUserFeature;
namespace platform {
class CGraphicsContext;
}

class I3DViewCompanion {
public:
    virtual ~I3DViewCompanion() = default;
    // The 3D view runs and has its viewport.
    virtual bool Running() const = 0;
    virtual bool CanDo3D() const = 0;
    // Its viewport flies along a feature.
    virtual bool Flying() const = 0;
    // A feature's area changed, in projected metres of the 2D series.
    virtual void InvalidateFeatureRect(const CProjectedRect& p_rect) = 0;
    virtual void RefreshAllSegments() = 0;

    // The 3D viewport: its camera, picking and flights (map points in the
    // 2D series' metres, view points y up). Nothing by default.
    virtual void Move(int /*p_nDx*/, int /*p_nDy*/) {}
    virtual CProjectedPoint Center() const { return {}; }
    // p_nClearance 0 keeps the clearance.
    virtual void SetCenter(CProjectedPoint /*p_pt*/, short /*p_nClearance*/, bool /*p_bMark*/) {}
    virtual void ChangePitch(int /*p_nDx*/, int /*p_nDy*/) {}
    virtual void Rotate(platform::CPoint2D /*p_ptFrom*/, platform::CPoint2D /*p_ptTo*/) {}
    virtual void MoveEyeDistance(int /*p_n*/) {}
    // Stops a flight and clears pending actions.
    virtual void Cancel() {}
    virtual void FinishMovingMap() {}
    // A feature id, 0 for none.
    virtual int HitTest(platform::CPoint2D /*p_pt*/) { return 0; }
    // False when the point shows no ground.
    virtual bool ClientToProjected(platform::CPoint2D /*p_pt*/, CProjectedPoint& /*p_ptOut*/) { return false; }
    virtual bool ProjectedToClient(CProjectedPoint /*p_pt*/, platform::CPoint2D& /*p_ptOut*/) { return false; }
    virtual void FlyFeature(CUserFeature* /*p_pFeature*/, int /*p_nFrom*/, int /*p_nTo*/) {}
    virtual void FlyToPoint(CProjectedPoint /*p_pt*/) {}
    virtual void ReloadUserFeatures() {}
    // Whether its viewport draws the user features, and the hidden ones.
    virtual void SetViewUserFeatures(bool /*p_b*/) {}
    virtual void SetViewHiddenFeatures(bool /*p_b*/) {}
    // Its viewport, the source of printed 3D pages; null when it has none.
    virtual CBaseOrografViewPort* ViewPort3D() const { return nullptr; }

    // Starts the 3D view in the 2D view's place over the 2D centre; false
    // (nothing changed) when it cannot run.
    virtual bool Start3D() { return false; }
    // Why the last Start3D failed, a sentence for the user; empty when it
    // did not fail or no reason is known.
    virtual std::string Start3DFailure() const { return {}; }
    // Saves the camera ("3DState"), centres the 2D map where the middle of
    // the 3D view meets the ground and gives the place back to the 2D view.
    virtual void Stop3D() {}
    // Writes the camera into the state "3DState" and its file.
    virtual void SaveState() {}
    // Asks again whether 3D can run (the series or the display changed).
    virtual void RefreshCanDo3D() {}
    // The marks over the 3D picture: the north arrow, and the position the
    // scene marks (east 0 for none).
    virtual void PaintDirection3D(platform::CGraphicsContext* /*p_pContext*/) {}
    virtual CProjectedPoint PositionPoint() const { return {}; }
    // What the view draws over the 3D picture (its spot) changed: the 3D
    // view draws it with its next frame.
    virtual void MarksChanged() {}
};

class IPrintPreviewCompanion {
public:
    virtual ~IPrintPreviewCompanion() = default;
    virtual bool PreviewOpen() const = 0;
    virtual void RebuildPreview() = 0;
    virtual bool NavigatorOpen() const = 0;
    virtual void RebuildNavigator() = 0;
    virtual void SetNavigatorScale(int p_nStep) = 0;
    // Moves the open window's map to a centre of the 2D series.
    virtual void SetPreviewCenter(CProjectedPoint /*p_pt*/) {}
    virtual void SetNavigatorCenter(CProjectedPoint /*p_pt*/) {}
    // Closes the preview windows (both previews and the navigator).
    virtual void ClosePreviewWindows() {}

    // The print commands of the main view: print the page around the
    // centre with the print panel, save it as a PDF through a save panel,
    // mail it as a PDF. Nothing without the printing library.
    virtual void PrintMap() {}
    virtual void SaveMap() {}
    virtual void EmailMap() {}
    // Writes the page around the centre into a one-page PDF; false (after
    // an "Error" alert) when nothing was written.
    virtual bool SaveToPDF(const std::string& /*p_strPath*/) { return false; }
    // The 3D scene stopped changing: an open 3D preview renders again.
    virtual void Refresh3DPreview() {}
};

struct SViewCompanions {
    I3DViewCompanion* p3D = nullptr;
    IPrintPreviewCompanion* pPrint = nullptr;
};
