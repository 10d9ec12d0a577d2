#pragma once
// CMapSegment: one tile of a map series: where its bytes lie (tile file or
// database record), its decoded raster picture or rendered vector bitmap, its
// vector features by class code, its altitude grid, and the grid lines and
// overlay drawn over it. Made by the series, loaded on a loader thread, drawn
// on the main thread.

#include "foundation/AsciiString.h"
#include "foundation/Locks.h"
#include "geodesy/ProjectedPoint.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/Symbology.h"
#include "mapdata/TileMesh.h"
#include "platform/geometry/Rect2D.h"
#include "platform/graphics/Image.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

class CByteStream;
class CJPEGFile;
class CSourceMap;

namespace platform {
class CBitmapContext;
class CGraphicsContext;
}  // namespace platform

// An integer pixel rectangle.
class CRect {
public:
    CRect() : left(0), top(0), right(0), bottom(0) {}
    CRect(int p_nLeft, int p_nTop, int p_nRight, int p_nBottom)
        : left(p_nLeft), top(p_nTop), right(p_nRight), bottom(p_nBottom) {}
    void Set(int p_nLeft, int p_nTop, int p_nRight, int p_nBottom)
    {
        left = p_nLeft;
        top = p_nTop;
        right = p_nRight;
        bottom = p_nBottom;
    }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }

    int left;
    int top;
    int right;
    int bottom;
};

// Class code to the first feature of that class; the features of one class
// are chained through their next links. The map does not own the features.
class CMapWordToPtr {
public:
    CDigitalMapFeature* Find(unsigned short p_nClass) const;
    int Count() const { return static_cast<int>(m_map.size()); }
    void Clear() { m_map.clear(); }
    void SetAt(unsigned short p_nClass, CDigitalMapFeature* p_pFirst) { m_map[p_nClass] = p_pFirst; }
    const std::map<unsigned short, CDigitalMapFeature*>& Entries() const { return m_map; }

private:
    std::map<unsigned short, CDigitalMapFeature*> m_map;
};

// The MMX paths of old never apply.
bool HasMMX();

// What the 3D texture code needs of a collection of user features (the
// feature store implements it): how many there are.
class IUserFeatureCollection {
public:
    virtual int Count() const = 0;

protected:
    virtual ~IUserFeatureCollection() = default;
};

class CMapSegment {
public:
    CMapSegment();
    virtual ~CMapSegment();
    CMapSegment(const CMapSegment&) = delete;
    CMapSegment& operator=(const CMapSegment&) = delete;

    // Fixes the tile's identity and files; the tile is blank when its file
    // (or its series' tile database) is missing. Called after SetSourceMap,
    // SetAddGrid, SetAddOverlay and SetBounds.
    void Init(int p_nRow, int p_nColumn, CSize p_sizeRequested, bool p_bPrinting, EDrawLayer p_eLayer);
    // Loads the picture (and, the first time, a vector tile's features and the
    // altitude grid), then adds grid and overlay when asked for. Bad tile data
    // gives a tile that draws nothing, never a failure.
    void Load(bool p_bForTexture, bool p_bPowerOfTwo);
    // Frees the picture, the altitude grid and every feature.
    void Cleanup();
    // Frees the picture only.
    void CleanupImage();

    void AddRef();
    void Release();
    int RefCount();

    // Drawing, on the main thread.
    void Draw(platform::CGraphicsContext* p_pContext, const platform::CRect2D& p_rect);
    void DrawRaster(platform::CGraphicsContext* p_pContext, const platform::CRect2D& p_rect);
    // The series' grid lines over one tile; the context draws in projected metres.
    void DrawMapGrid(platform::CGraphicsContext* p_pContext, double p_dWest, double p_dSouth);
    // Replaces the picture with itself plus grid lines and the overlay tile
    // (null: none).
    void AddOverlays(const char* p_szOverlayPath, bool p_bAddGrid);
    // The draw orders: background, then the classes of the database or the
    // file series' list, with the context scaled to projected metres.
    void DrawVectorDigital(platform::CGraphicsContext* p_pContext, CRect p_rect, double p_dWest, double p_dSouth,
                           double p_dScaleX, double p_dScaleY);
    void DrawDigital(platform::CGraphicsContext* p_pContext, CRect p_rect, double p_dWest, double p_dSouth,
                     double p_dScaleX, double p_dScaleY);
    // The overlay list, into a context the caller has already scaled.
    void DrawDigitalOverlay(platform::CGraphicsContext* p_pContext);
    // Every feature of the class, in chain order, inside one saved graphics state.
    void DrawLayer(unsigned short p_nClass, platform::CGraphicsContext* p_pContext, int p_nVariant);
    void DrawOptionalMapGrid() {}
    int GetColor(int, int) { return 0; }

    // West and north edges belong to the tile, east and south edges not.
    bool ContainsPoint(CProjectedPoint& p_pt);
    // The sample, with column and row held inside the grid; 0 without a grid.
    short Altitude(int p_nColumn, int p_nRow);
    // Interpolated between the four samples around the point; 0 without a grid.
    short Altitude(CProjectedPoint& p_pt);
    // Whether the tile has altitude samples (asked once its grid was read).
    bool HasAltitudeGrid() const { return m_nAltitudeColumns >= 1 && m_nAltitudeRows >= 1; }
    // The memory the altitude grid holds.
    size_t AltitudeGridBytes() const { return m_anAltitude.capacity() * sizeof(short); }
    // Reads the grid of a raster tile from its altitude trailer.
    void LoadAltitudeData();
    // The grid behind a vector tile's features, from the payload's position.
    void LoadAltitudeData(CByteStream* p_pPayload);
    // The grid in the reader's altitude trailer, when it has one.
    void LoadAltitudeData(CJPEGFile* p_pReader);
    // Bytes the cache counts for the tile: 3 a pixel once loaded.
    int ApproxMemoryUsed();
    // The memory the tile's decoded features hold (the overlay's apart).
    size_t FeatureBytes() const { return m_nFeatureBytes; }
    bool HasOverlay();

    // Searches a tile afresh (the tile key of a database series, else the tile
    // path), reading records as format 1. The caller owns the results.
    static CDigitalMapFeature* FindDigitalMapFeature(const char* p_szName, CProjectedPoint& p_pt,
                                                     CSourceMap* p_pSeries);
    static CDigitalMapFeatureArray* FindDigitalMapFeaturesById(const char* p_szName, int p_nId,
                                                               CSourceMap* p_pSeries);

    // Tile keys and file names of a series.
    static CAsciiString SegmentRecordKey(int p_nRow, int p_nColumn);
    static CAsciiString SegmentFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn);
    static CAsciiString OverlayFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn);

    // Channel tables placing a value at its byte of a 0x00BBGGRR colour, with
    // and without the gamma correction.
    static void SetupGamma(int p_nGamma);
    static int m_anGammaR[256];
    static int m_anGammaG[256];
    static int m_anGammaB[256];
    static int m_anNoGammaR[256];
    static int m_anNoGammaG[256];
    static int m_anNoGammaB[256];

    double TimeLastAccessed() const { return m_dTimeLastAccessed; }
    void SetTimeLastAccessed(double p_d) { m_dTimeLastAccessed = p_d; }
    double TimeLoaded() const { return m_dTimeLoaded; }
    CSize Size() const { return m_size; }
    CSize RequestedSize() const { return m_sizeRequested; }
    // The address the series made the tile for (pixel offsets from its origin).
    int Row() const { return m_nRow; }
    int Column() const { return m_nColumn; }
    bool Loaded() const { return m_bLoaded; }
    bool AltitudeDataLoaded() const { return m_bAltitudeDataLoaded; }
    bool Blank() const { return m_bBlank; }
    void SetAddGrid(bool p_b) { m_bAddGrid = p_b; }
    void SetAddOverlay(bool p_b) { m_bAddOverlay = p_b; }
    void SetSourceMap(CSourceMap* p_pSeries) { m_pSourceMap = p_pSeries; }
    void SetBounds(double p_dLeft, double p_dTop, double p_dRight, double p_dBottom)
    {
        m_dLeft = p_dLeft;
        m_dTop = p_dTop;
        m_dRight = p_dRight;
        m_dBottom = p_dBottom;
    }
    double Top() const { return m_dTop; }
    double Left() const { return m_dLeft; }
    double Right() const { return m_dRight; }
    double Bottom() const { return m_dBottom; }
    const char* RecordKey() const { return m_strRecordKey; }
    const char* FilePath() const { return m_strFilePath; }
    const char* OverlayPath() const { return m_strOverlayPath; }
    bool Pinned() const { return m_bPinned; }
    void SetPinned(bool p_b) { m_bPinned = p_b; }
    void SetNextDrawRect(const platform::CRect2D& p_rect) { m_rectNextDraw = p_rect; }
    const platform::CRect2D& NextDrawRect() const { return m_rectNextDraw; }
    bool HasUserFeatures() const { return m_bUserFeaturesDrawn; }
    // The bitmap a texture tile keeps; null otherwise.
    platform::CBitmapContext* BitmapContext() { return m_pBitmapContext.get(); }
    // The picture the tile draws; null when there is none.
    const platform::CImage& Image() const { return m_image; }
    // Its picture holds only the rows read before its file ended: below
    // them it is clear, and the ground is drawn under it.
    bool PartPicture() const { return m_bPartPicture; }
    // The tile's text features for the label placer, in tile order; not owned.
    std::vector<CDigitalMapFeature*>& FeatureList() { return m_apNameFeatures; }
    // The tile's own features by class.
    const CMapWordToPtr& ClassLists() const { return m_mapClasses; }
    EDrawLayer DrawLayerOfTile() const { return m_eDrawLayer; }

    // The 3D view: a tile loaded as a texture over its terrain mesh, its
    // bitmap with power-of-two sides when p_bPowerOfTwo (a GL without
    // rectangle textures). Load3D and BuildMesh make no OpenGL call
    // (scene-loading thread); the others need the 3D view's context current
    // and do nothing without one.
    void Load3D(int p_nStep, bool p_bPowerOfTwo);
    void BuildMesh(int p_nStep);
    // Keeps the picture in a texture object, made again when the picture
    // changed since (PictureChanged).
    bool BindTexture(unsigned p_uFormat);
    void UnbindTexture();
    // Something was drawn onto the picture (names, features) or it was
    // loaded again: a texture object made from it before is out of date.
    void PictureChanged() { ++m_nPictureChanges; }
    bool RenderOGL(unsigned p_uFormat, bool p_bKeepTexture);
    static void NormalVector(float* p_pfA, float* p_pfB, float* p_pfC, float* p_pfNormal);
    static void TranslateAndScale(double* p_pdIn, double* p_pdOut, double* p_pdOrigin, double p_dFactor);
    void ConvertToOpenGLFormat();
    void Refresh3DVectorTexture(unsigned char* p_pbyTarget);
    void Refresh3DVectorTextureFromBitmap() {}
    // Marks the texture as carrying user features when there are any; draws nothing.
    void DrawUserFeaturesToTexture(const IUserFeatureCollection* p_pFeatures);
    const CTileMesh& Mesh() const { return m_mesh; }

private:
    void LoadRaster(const char* p_szName, CSize p_sizeRequested);
    // What platform::CImage::WithBorder takes of the eight tiles around a
    // raster tile of p_nWidth x p_nHeight pixels, in its order, through the
    // series' shared pictures: a neighbour's whole picture when it is kept
    // there, else its row or column next to the tile alone, decoded from
    // its file (at most p_nMaxSide a side); null where there is no tile.
    std::array<platform::CImage, 8> NeighbourEdges(int p_nWidth, int p_nHeight, int p_nMaxSide);
    // For a raster tile whose picture did not decode: notes it with its
    // series, and gives what can be drawn of it (the rows of a picture cut
    // off, at the size shown when one is given; else null).
    platform::CImage PictureOfUnreadableTile(CJPEGFile& p_reader, bool p_bOpened, int p_nMaxSide, CSize p_sizeShown);
    void LoadDigital(const char* p_szName, CSize p_sizeRequested);
    // Steps of a draw order into the tile's scaled context.
    void DrawOrder(platform::CGraphicsContext* p_pContext, CRect p_rect, double p_dWest, double p_dSouth,
                   double p_dScaleX, double p_dScaleY, bool p_bDatabaseOrder);
    static void DrawChain(const CMapWordToPtr& p_map, unsigned short p_nClass, platform::CGraphicsContext* p_pContext,
                          int p_nVariant, EDrawLayer p_eLayer);
    static void DeleteFeatures(CMapWordToPtr& p_map);
    // Reads the features of a vector tile (and its altitude grid); blank
    // when there is no payload.
    void ReadDigital(const char* p_szName);
    // Lets every feature go but the names the label placer reads.
    void KeepOnlyNameFeatures();
    // The names the tile owns itself, once its other features have gone.
    void DeleteKeptNames();
    void ReadAltitudeGrid(CByteStream& p_payload, int p_nColumns, int p_nRows);
    // Deletes a texture object older than the picture (context current).
    void ForgetStaleTexture();

    double m_dTimeLastAccessed;
    double m_dTimeLoaded;
    // The tile's address, as Init was given it.
    int m_nRow = 0;
    int m_nColumn = 0;
    CSize m_size;
    CSize m_sizeRequested;
    bool m_bLoaded;
    bool m_bAltitudeDataLoaded;
    bool m_bBlank;
    bool m_bPrinting;
    bool m_bAddGrid;
    bool m_bAddOverlay;
    CSourceMap* m_pSourceMap;
    double m_dTop;
    double m_dLeft;
    double m_dRight;
    double m_dBottom;
    platform::CImage m_image;
    bool m_bPartPicture = false;
    CMapWordToPtr m_mapClasses;
    // The features of the overlay tile last drawn over the picture; owned
    // like the tile's own, apart from them.
    CMapWordToPtr m_mapOverlayClasses;
    CAsciiString m_strFilePath;
    CAsciiString m_strOverlayPath;
    CAsciiString m_strRecordKey;
    bool m_bPinned;
    platform::CRect2D m_rectNextDraw;
    bool m_bUserFeaturesDrawn;
    // Samples as read, row by row from the south; samples the tile did not
    // hold read as 0.
    std::vector<short> m_anAltitude;
    int m_nAltitudeColumns;
    int m_nAltitudeRows;
    int m_nRefCount;
    CCriticalSection m_csTile;
    std::unique_ptr<platform::CBitmapContext> m_pBitmapContext;
    bool m_bPowerOfTwo;
    EDrawLayer m_eDrawLayer;
    std::vector<CDigitalMapFeature*> m_apNameFeatures;
    // The features went once drawn (all but the names): the tile owns the
    // name features itself, and a reload reads the features again.
    bool m_bOnlyNamesKept = false;
    size_t m_nFeatureBytes = 0;
    bool m_bForTexture;
    CTileMesh m_mesh;
    unsigned m_uTextureName = 0;
    // Changes of the picture, and the count when the texture was made.
    std::atomic<unsigned> m_nPictureChanges{0};
    unsigned m_nTextureChanges = 0;
};
