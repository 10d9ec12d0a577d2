#pragma once
// COrografViewPort: the view of a series whose tiles are pictures. A paint
// walks the tiles under the dirty rectangle, takes them from the tile cache
// or makes them, loads the missing ones on up to four worker threads while
// the calling thread draws each tile as soon as it is ready, then draws the
// user's features over the map.

#include "display/BaseOrografViewPort.h"

#include <deque>
#include <functional>
#include <unordered_set>

class CPosixEvent;

class COrografViewPort : public CBaseOrografViewPort {
public:
    // Starts a detached thread running the body with the argument; false
    // when no thread could be started. Tests count and refuse starts.
    using ThreadStarter = std::function<bool(void* (*)(void*), void*)>;
    static constexpr int kMaxLoaders = 4;

    explicit COrografViewPort(CSourceMap* p_pSourceMap);
    // Returns only once no loader thread can touch the view any more.
    ~COrografViewPort() override;

    using CBaseOrografViewPort::HitTest;
    // Returns when every tile under the dirty rectangle is drawn and every
    // loader thread of this paint has ended.
    void Draw(platform::CGraphicsContext* p_pContext, bool p_bUnused, platform::CRect2D p_rectDirty) override;
    void Move(int p_nDX, int p_nDY) override;
    // A click within 3 points of the last hit gives that feature again
    // without a search.
    unsigned HitTest(platform::CPoint2D& p_pt) override;

    // Into the loaded list when the tile is loaded already, else into the
    // load queue; false when it is already queued or loaded for this paint.
    bool QueueSegment(CMapSegment* p_pSegment);
    // Whether a paint that has asked for p_nAsked loaders asks for another,
    // with p_nQueued tiles still waiting: one whenever a tile waits, each
    // further one while more tiles wait than loaders were asked for and the
    // processors outnumber them, never more than kMaxLoaders. Nothing when
    // every tile is loaded (a pan's strip, a repaint from the cache):
    // starting a thread would cost more than drawing.
    static bool WantsAnotherLoader(int p_nAsked, size_t p_nQueued, int p_nProcessors);
    // Starts one loader; when no thread can be started the queue is loaded
    // on the calling thread. True when a thread was started.
    bool StartSegmentLoadThread();
    // The loader body: loads queued tiles until the queue is empty.
    static void* LoadSegments(void* p_pViewPort);
    // The next loaded tile of the current paint (waiting for one when some
    // are still loading), or null when the paint has nothing left.
    CMapSegment* GetLoadedSegment();

    void SetThreadStarter(ThreadStarter p_starter) { m_startThread = std::move(p_starter); }
    // Loader threads the last paint started.
    int LoadersStarted() const { return m_nLoadersStarted; }
    // Tiles the last paint read and decoded (those it took from the cache
    // loaded, and those without a file, not counted).
    int SegmentsLoaded() const { return m_nSegmentsLoaded; }
    // Where the tile of that ground is drawn: between the whole points
    // nearest its edges (halves up, also left of and below the view), so
    // that it stays on the ground the features and readouts compute,
    // whatever the rounding of its pixel size.
    platform::CRect2D SegmentDrawRect(const CProjectedRect& p_rectGround);

protected:
    // Waits until every loader thread started has left the view.
    void WaitForLoadersToExit();
    // Holds the series' decoded pictures while the view shows its tiles
    // enlarged, and lets them go when it no longer does.
    void HoldDecodedTiles(bool p_bEnlarged);

    // Guarded by the queue lock: the first four, and the live loaders.
    std::deque<CMapSegment*> m_apLoadQueue;
    std::deque<CMapSegment*> m_apLoadedList;
    // The tiles in the two lists: a tile met twice is queued once.
    std::unordered_set<CMapSegment*> m_setQueued;
    int m_nLoadsRunning;
    CCriticalSection m_csQueue;
    // Exists only during Draw; auto-reset.
    CPosixEvent* m_pLoadEvent;
    // Loader loops started and not yet past their last touch of the view.
    int m_nLiveLoaders;
    int m_nLoadersStarted;
    int m_nSegmentsLoaded = 0;
    ThreadStarter m_startThread;
    bool m_bHoldsDecodedTiles = false;
};
