#pragma once
// What a map view needs of the user's features, declared here because the
// feature library lies above the views: the features loaded for the view,
// the object manager that loads them, and one feature (the last one found
// under the pointer). The feature library implements these.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "geodesy/Projection.h"
#include "geodesy/WorldPath.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/Symbology.h"

#include <cstdint>
#include <vector>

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

    // What the label manager places a name from; a feature that gives no
    // name (null) gets no label.
    virtual char const* Name() { return nullptr; }
    // The stored size of the name, in metres at 1:50 000 (any value: files
    // and old options bring 0 and worse).
    virtual int FontSize() const { return 0; }
    // 0xTTBBGGRR.
    virtual uint32_t FontColor() const { return 0; }
    // The opacity of the symbol and name, 0..255.
    virtual int Alpha() const { return 255; }
    // Where the user wants the name beside the symbol: 0 right level, 1 right
    // up, 2 right down, 3 centre up, 4 centre down, 5 left level, 6 left up,
    // 7 left down; any other value as stored.
    virtual int LabelLayout() const { return 0; }
    // A point feature's position; the first point of a line.
    virtual CWorldPoint Root() const { return CWorldPoint(); }
    // A line's points (a navigation route's through its route points); null
    // for none.
    virtual CWorldPath* Path() { return nullptr; }
    // Metres between the symbol and its name on a layer.
    virtual int GetMargin(EDrawLayer) const { return 0; }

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
    // Holds exactly these ids, in this order, as AddDefinition adds them to
    // an empty collection; a collection may keep what it holds loaded where
    // a load would give the same. Returns the indexes of the elements that
    // are not loaded.
    virtual std::vector<int> Hold(std::vector<uint32_t> const& p_anIds)
    {
        Clear();
        for (uint32_t nId : p_anIds)
            AddDefinition(nId);
        std::vector<int> ai(static_cast<size_t>(Count()));
        for (int i = 0; i < Count(); ++i)
            ai[static_cast<size_t>(i)] = i;
        return ai;
    }
    // The id of an element (loaded or not).
    virtual uint32_t IdAt(int p_i)
    {
        IViewportFeature* pFeature = Feature(p_i);
        return pFeature ? pFeature->Id() : 0;
    }
    // Unloads the elements whose objects a load would no longer give (the
    // ids stay); returns the indexes of the elements not loaded. A
    // collection holding its features itself has nothing to unload.
    virtual std::vector<int> Refresh() { return {}; }
};

// Loads and caches the user's features.
class IViewportObjectManager {
public:
    // A new empty collection of user features served by this manager.
    virtual IViewportFeatureCollection* NewViewportFeatureCollection() = 0;

protected:
    virtual ~IViewportObjectManager() = default;
};
