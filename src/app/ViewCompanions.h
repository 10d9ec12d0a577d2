#pragma once
// The windows beside the main view that it tells about changes: the 3D
// view, the print preview and its navigator, the status bar and the
// position history. Each is a small interface; the view works without any.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"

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
};

class IPrintPreviewCompanion {
public:
    virtual ~IPrintPreviewCompanion() = default;
    virtual bool PreviewOpen() const = 0;
    virtual void RebuildPreview() = 0;
    virtual bool NavigatorOpen() const = 0;
    virtual void RebuildNavigator() = 0;
    virtual void SetNavigatorScale(int p_nStep) = 0;
};

class IStatusBarCompanion {
public:
    virtual ~IStatusBarCompanion() = default;
    virtual void UpdateStatusBar() = 0;
};

class IPositionCompanion {
public:
    virtual ~IPositionCompanion() = default;
    // Moves the map to the point, remembering where it was.
    virtual void Goto(CProjectedPoint p_pt) = 0;
};

struct SViewCompanions {
    I3DViewCompanion* p3D = nullptr;
    IPrintPreviewCompanion* pPrint = nullptr;
    IStatusBarCompanion* pStatusBar = nullptr;
    IPositionCompanion* pPosition = nullptr;
};
