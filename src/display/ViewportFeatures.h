#pragma once
// What a map view needs of the user's features, declared here because the
// feature library lies above the views: the features loaded for the view,
// the object manager that loads them, and one feature (the last one found
// under the pointer). The feature library implements these.

// One user feature as a view sees it.
class IViewportFeature {
public:
    // The feature's stored id; 0 for one never stored.
    virtual unsigned Id() const = 0;

protected:
    virtual ~IViewportFeature() = default;
};

// The features loaded for a view's visible area; the view owns it and
// deletes it through this interface.
class IViewportFeatureCollection {
public:
    virtual ~IViewportFeatureCollection() = default;
};

// Loads and caches the user's features; the view only keeps it.
class IViewportObjectManager {
protected:
    virtual ~IViewportObjectManager() = default;
};
