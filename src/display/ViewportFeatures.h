#pragma once
// What a map view needs of the user's features, declared here because the
// feature library lies above the views: the features loaded for the view,
// the object manager that loads them, and one feature (the last one found
// under the pointer). The feature library implements these.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "geodesy/Projection.h"

#include <cstdint>

class CBaseOrografViewPort;

namespace platform {
class CGraphicsContext;
}

// One user feature as a view sees it.
class IViewportFeature {
public:
    // The feature's stored id; 0 for one never stored.
    virtual unsigned Id() const = 0;
    // A track, route or navigation route (drawn in the first pass).
    virtual bool IsTrackOrNavRoute() const = 0;
    virtual bool HideOnScreen() const = 0;
    virtual bool HideOnPrintout() const = 0;
    virtual bool DontShowNameOnMap() const = 0;
    // Brings the feature into the projection, under the feature's own lock,
    // so that two views' threads never convert one feature at once.
    virtual void MatchProjection(EProjection p_proj) = 0;
    // Ground metres covering the symbol or line and the name.
    virtual void GetDrawingBounds(CProjectedRect& p_rect, CBaseOrografViewPort* p_pPort) = 0;
    virtual CProjectedRect GetNameProjectedRect(CBaseOrografViewPort* p_pPort) = 0;
    // Weighted square metres from the point (lines and routes count more).
    virtual int64_t ProjectedDistanceSqrd(CProjectedPoint p_pt) = 0;
    virtual void Draw(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext) = 0;

protected:
    virtual ~IViewportFeature() = default;
};

// The features loaded for a view's visible area; the view owns it and
// deletes it through this interface.
class IViewportFeatureCollection {
public:
    virtual ~IViewportFeatureCollection() = default;
    virtual int Count() const = 0;
    // The loaded feature of an element, or null (never stored, or deleted).
    virtual IViewportFeature* Feature(int p_i) = 0;
    virtual void Clear() = 0;
    // An unloaded element by id (an id already present is not added again).
    virtual void AddDefinition(uint32_t p_nId) = 0;
    // The first element bearing the id, or -1.
    virtual int IndexOf(uint32_t p_nId) const = 0;
    // Loads every element through the collection's object manager.
    virtual void LoadAll() = 0;
};

// Loads and caches the user's features.
class IViewportObjectManager {
public:
    // A new empty collection of user features served by this manager.
    virtual IViewportFeatureCollection* NewViewportFeatureCollection() = 0;

protected:
    virtual ~IViewportObjectManager() = default;
};
