#include "mapdata/MapSegment.h"

#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "foundation/SystemUtilities.h"
#include "mapdata/DecodedTiles.h"
#include "mapdata/DrawOrder.h"
#include "mapdata/JPEGFile.h"
#include "mapdata/Scaling.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Jpeg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace {

// Vector bitmaps are square, their side the requested width held in this range.
constexpr int kMinVectorSide = 128;
constexpr int kMaxVectorSide = 8192;

// How many times its series' pixels (each way) a raster tile file may hold:
// the JPEG decoder reduces by 1/2, 1/4 or 1/8 while decoding.
constexpr double kDensestTileFile = 8;

// The grid lines' colour.
constexpr platform::CColor kGridColour{0.3, 0.3, 0.3, 0.6};

// Vector tiles always searched in this record format, whatever the series uses.
constexpr int kSearchRecordFormat = 1;
// Points a tile may make beyond one a payload byte (real points cost two
// bytes or more; repeated ones none).
constexpr int64_t kPointsBeyondPayloadBytes = 1 << 20;

// The smallest power of two not below the value (held below 2^30).
int RoundUpToPowerOfTwo(int p_n)
{
    int n = 1;
    while (n < p_n && n < (1 << 30))
        n *= 2;
    return n;
}

// A tile's compressed block, decompressed, position 0: from the series'
// database for a database series, else from the tile file. False, with an
// empty payload, when there is no block or it does not decompress.
bool ReadTilePayload(CSourceMap* p_pSeries, const char* p_szName, CByteStream& p_payload)
{
    p_payload.Clear();
    if (!p_pSeries || !p_szName)
        return false;
    CByteStream block;
    if (p_pSeries->IsSQLite()) {
        p_pSeries->OpenDatabase();
        p_pSeries->GetMapData(p_szName, &block);
    } else {
        block.LoadFromFile(p_szName);
    }
    if (!block.Uncompress(&p_payload)) {
        p_payload.Clear();
        return false;
    }
    p_payload.SetPosition(0);
    return p_payload.GetSize() > 0;
}

// Opens the reader on a raster tile: the database record of the key for a
// database series, else the file. False when the file cannot be read.
bool OpenRasterTile(CSourceMap* p_pSeries, const char* p_szName, CJPEGFile& p_reader)
{
    if (!p_pSeries->IsSQLite())
        return p_reader.Open(p_szName, p_pSeries->Is3D());
    CByteStream stream;
    p_pSeries->OpenDatabase();
    p_pSeries->GetMapData(p_szName, &stream);
    stream.SetPosition(0);
    return p_reader.Open(&stream, p_pSeries->Is3D());
}

// The reader's picture (see platform::DecodeJpeg for the sizes), or only the
// part given of it; null for damaged or cut-off data, which must not show as
// a half-decoded map.
platform::CImage DecodedTile(CJPEGFile& p_reader, int p_nMaxSide, int p_nMinWidth, int p_nMinHeight,
                             const platform::SJpegPart* p_pPart = nullptr)
{
    if (!p_reader.Data() || p_reader.JpegSize() <= 0)
        return platform::CImage();
    const auto nSize = static_cast<size_t>(p_reader.JpegSize());
    platform::CImage image;
    const bool bDecoded =
        p_pPart ? platform::DecodeJpegPart(p_reader.Data(), nSize, *p_pPart, image, nullptr, p_nMaxSide)
                : platform::DecodeJpeg(p_reader.Data(), nSize, image, nullptr, p_nMaxSide, p_nMinWidth, p_nMinHeight);
    return bDecoded ? image : platform::CImage();
}

// Reads the record count and the records after it, handing each feature to
// p_take (which owns it from then on and returns false to stop). A damaged
// count cannot make more features than the payload holds: reading ends where
// the payload does, or where a record reads nothing. Nor can records whose
// points repeat without costing bytes make more points than a tile of that
// size holds several times over: reading ends there too.
template <typename TTake>
void ReadFeatureRecords(CByteStream& p_payload, int p_nFormat, TTake p_take)
{
    const int64_t nPointBudget = static_cast<int64_t>(p_payload.Length()) + kPointsBeyondPayloadBytes;
    int64_t nPoints = 0;
    const int nCount = p_payload.ReadInteger();
    for (int i = 0; i < nCount && p_payload.Position() < p_payload.Length(); ++i) {
        const int nStart = p_payload.Position();
        auto pFeature = std::make_unique<CDigitalMapFeature>();
        if (!pFeature->LoadFromStream(&p_payload, p_nFormat) || p_payload.Position() <= nStart)
            return;
        for (int k = 0; k < pFeature->PathCount(); ++k)
            nPoints += pFeature->Path(k)->Count();
        if (nPoints > nPointBudget)
            return;
        if (!p_take(pFeature.release()))
            return;
    }
}

// Puts the feature at the head of its class's chain, so a chain runs from the
// class's last record in the tile to its first.
void AddToClassList(CMapWordToPtr& p_map, CDigitalMapFeature* p_pFeature)
{
    const auto nClass = static_cast<unsigned short>(p_pFeature->Class());
    p_pFeature->SetNext(p_map.Find(nClass));
    p_map.SetAt(nClass, p_pFeature);
}

}  // namespace

// ------------------------------------------------------------------ companions

CDigitalMapFeature* CMapWordToPtr::Find(unsigned short p_nClass) const
{
    const auto it = m_map.find(p_nClass);
    return it == m_map.end() ? nullptr : it->second;
}

bool HasMMX()
{
    return false;
}

// ------------------------------------------------------------------ life

int CMapSegment::m_anGammaR[256];
int CMapSegment::m_anGammaG[256];
int CMapSegment::m_anGammaB[256];
int CMapSegment::m_anNoGammaR[256];
int CMapSegment::m_anNoGammaG[256];
int CMapSegment::m_anNoGammaB[256];

CMapSegment::CMapSegment()
    : m_dTimeLastAccessed(0), m_dTimeLoaded(0), m_bLoaded(false), m_bAltitudeDataLoaded(false), m_bBlank(false),
      m_bPrinting(false), m_bAddGrid(false), m_bAddOverlay(false), m_pSourceMap(nullptr), m_dTop(0), m_dLeft(0),
      m_dRight(0), m_dBottom(0), m_bPinned(false), m_bUserFeaturesDrawn(false), m_nAltitudeColumns(0),
      m_nAltitudeRows(0), m_nRefCount(0), m_bPowerOfTwo(false), m_eDrawLayer(kDrawLayer0), m_bForTexture(false)
{
}

CMapSegment::~CMapSegment()
{
    // A 3D tile's texture object lives in the view's context, which its
    // owner makes current while tiles go.
    UnbindTexture();
    Cleanup();
}

void CMapSegment::Init(int p_nRow, int p_nColumn, CSize p_sizeRequested, bool p_bPrinting, EDrawLayer p_eLayer)
{
    m_bBlank = false;
    m_nRow = p_nRow;
    m_nColumn = p_nColumn;
    m_bPrinting = p_bPrinting;
    m_size = m_sizeRequested = p_sizeRequested;
    m_eDrawLayer = p_eLayer;
    m_strRecordKey = "";
    m_strOverlayPath = "";
    if (!m_pSourceMap) {
        m_bBlank = true;
        m_bAddOverlay = false;
        return;
    }
    if (m_pSourceMap->IsSQLite()) {
        m_strRecordKey = SegmentRecordKey(p_nRow, p_nColumn);
        m_strFilePath = m_pSourceMap->SourcePath();
    } else {
        m_strFilePath = SegmentFileName(m_pSourceMap, p_nRow, p_nColumn);
    }
    if (!FileExists(m_strFilePath))
        m_bBlank = true;
    if (m_bAddOverlay && !CAsciiString(m_pSourceMap->OverlayDirectory()).IsEmpty()) {
        m_strOverlayPath = OverlayFileName(m_pSourceMap, p_nRow, p_nColumn);
        if (!FileExists(m_strOverlayPath))
            m_strOverlayPath = "";
    }
    if (m_strOverlayPath.IsEmpty())
        m_bAddOverlay = false;
}

void CMapSegment::Load(bool p_bForTexture, bool p_bPowerOfTwo)
{
    m_bForTexture = p_bForTexture;
    if (p_bForTexture && p_bPowerOfTwo) {
        m_bPowerOfTwo = true;
        m_size = CSize(RoundUpToPowerOfTwo(m_size.cx), RoundUpToPowerOfTwo(m_size.cy));
    }
    if (!m_bBlank && m_pSourceMap) {
        if (m_bLoaded)
            CleanupImage();
        const char* szName = m_pSourceMap->IsSQLite() ? m_strRecordKey : m_strFilePath;
        if (m_pSourceMap->Digital())
            LoadDigital(szName, m_size);
        else
            LoadRaster(szName, m_size);
        if (m_bAddGrid || m_bAddOverlay)
            AddOverlays(m_bAddOverlay ? static_cast<const char*>(m_strOverlayPath) : nullptr, m_bAddGrid);
    }
    m_dTimeLoaded = GetTickCount();
    m_bLoaded = true;
    m_bUserFeaturesDrawn = false;
}

void CMapSegment::Cleanup()
{
    CleanupImage();
    m_anAltitude.clear();
    m_nAltitudeColumns = m_nAltitudeRows = 0;
    DeleteKeptNames();
    m_apNameFeatures.clear();
    DeleteFeatures(m_mapClasses);
    DeleteFeatures(m_mapOverlayClasses);
    m_nFeatureBytes = 0;
}

void CMapSegment::DeleteKeptNames()
{
    if (!m_bOnlyNamesKept)
        return;
    for (CDigitalMapFeature* pFeature : m_apNameFeatures)
        delete pFeature;
    m_apNameFeatures.clear();
    m_bOnlyNamesKept = false;
}

void CMapSegment::KeepOnlyNameFeatures()
{
    if (m_bOnlyNamesKept)
        return;
    const std::unordered_set<CDigitalMapFeature*> setNames(m_apNameFeatures.begin(), m_apNameFeatures.end());
    m_nFeatureBytes = 0;
    for (const auto& entry : m_mapClasses.Entries()) {
        for (CDigitalMapFeature* pFeature = entry.second; pFeature;) {
            CDigitalMapFeature* pNext = pFeature->Next();
            if (setNames.contains(pFeature)) {
                // Its chain is gone.
                pFeature->SetNext(nullptr);
                m_nFeatureBytes += pFeature->MemoryHeld();
            } else {
                delete pFeature;
            }
            pFeature = pNext;
        }
    }
    m_mapClasses.Clear();
    m_bOnlyNamesKept = true;
}

void CMapSegment::CleanupImage()
{
    m_image = platform::CImage();
    m_pBitmapContext.reset();
}

void CMapSegment::DeleteFeatures(CMapWordToPtr& p_map)
{
    for (const auto& entry : p_map.Entries()) {
        for (CDigitalMapFeature* pFeature = entry.second; pFeature;) {
            CDigitalMapFeature* pNext = pFeature->Next();
            delete pFeature;
            pFeature = pNext;
        }
    }
    p_map.Clear();
}

void CMapSegment::AddRef()
{
    CLocker lock(&m_csTile);
    ++m_nRefCount;
}

void CMapSegment::Release()
{
    CLocker lock(&m_csTile);
    --m_nRefCount;
}

int CMapSegment::RefCount()
{
    CLocker lock(&m_csTile);
    return m_nRefCount;
}

// ------------------------------------------------------------------ raster tiles

void CMapSegment::LoadRaster(const char* p_szName, CSize p_sizeRequested)
{
    CJPEGFile reader(m_pSourceMap->Encrypted());
    const bool bOpened = OpenRasterTile(m_pSourceMap, p_szName, reader);
    m_bPartPicture = false;
    // A tile's picture is its series' tile size; the series' deepest zoom
    // draws it that many times larger, and a file kept denser for paper is
    // decoded down for the screen by at most kDensestTileFile. A picture
    // larger still holds pixels nothing shows, and is refused before
    // decoding as damage (a series of unknown tile size: the picture budget
    // alone).
    const CSize sizeSeries = m_pSourceMap->SourceSegmentPixelSize();
    const int nSeriesSide = sizeSeries.cx;
    const double dLargest = std::max(kDensestTileFile, ScalingAsDouble(m_pSourceMap->MaxScale()));
    const int nMaxSide = nSeriesSide > 0 ? static_cast<int>(std::ceil(dLargest * nSeriesSide)) : 0;
    // Damaged JPEG data gives no picture; of data cut off, only the rows
    // decoded whole (PictureOfUnreadableTile). On screen a tile is kept at
    // the size it is shown at, so that drawing it is a copy, resampled
    // smoothly, each pixel the mean of those it stands for (drawn scaled
    // without interpolation, every n-th pixel alone would break thin lines
    // and letters). The decoder's own reduction (1/2, 1/4, 1/8) blurs thin
    // coloured lines beyond their pixels, so it is used only down to twice
    // the shown size, the averaging after it hiding that. Paper and textures
    // keep every pixel.
    const bool bShownSize = !m_bForTexture && !m_bPrinting && p_sizeRequested.cx > 0 && p_sizeRequested.cy > 0;
    // Shown larger than its series' tiles: the tile is enlarged with its
    // neighbours' pixels along its edges, interpolated as if the tiles were
    // joined first and enlarged as one picture, so that lines run on across
    // tile edges. Each picture is decoded whole once for itself and its
    // neighbours; of a neighbour not yet decoded, only its row or column
    // next to the tile.
    const bool bEnlarged = bShownSize && sizeSeries.cx > 0 && sizeSeries.cy > 0 &&
                           (p_sizeRequested.cx > sizeSeries.cx || p_sizeRequested.cy > sizeSeries.cy);
    const int nMinWidth = bShownSize ? 2 * p_sizeRequested.cx : 0;
    const int nMinHeight = bShownSize ? 2 * p_sizeRequested.cy : 0;
    platform::CImage image;
    if (bEnlarged)
        image = m_pSourceMap->DecodedTiles().Picture(p_szName, [&] { return DecodedTile(reader, nMaxSide, 0, 0); });
    else
        image = DecodedTile(reader, nMaxSide, nMinWidth, nMinHeight);
    if (image.IsNull())
        image = PictureOfUnreadableTile(reader, bOpened, nMaxSide, bShownSize ? p_sizeRequested : CSize(0, 0));
    if (m_bPartPicture)
        ;  // at its size already
    else if (bEnlarged && !image.IsNull() &&
             (image.Width() < p_sizeRequested.cx || image.Height() < p_sizeRequested.cy))
        image = image.WithBorder(NeighbourEdges(image.Width(), image.Height(), nMaxSide))
                    .Resampled(p_sizeRequested.cx, p_sizeRequested.cy, 1);
    else if (bShownSize && !image.IsNull())
        image = image.Resampled(p_sizeRequested.cx, p_sizeRequested.cy);
    // Drawn at (about) its own size: a tile smoothed again at its edges
    // would show a seam against its neighbour.
    image.SetShouldInterpolate(false);
    LoadAltitudeData(&reader);
    m_size = p_sizeRequested;
    if (!m_bForTexture) {
        m_image = image;
        return;
    }
    if (image.IsNull())
        return;
    int nWidth = image.Width(), nHeight = image.Height();
    if (m_bPowerOfTwo) {
        nWidth = RoundUpToPowerOfTwo(nWidth);
        nHeight = RoundUpToPowerOfTwo(nHeight);
    }
    m_size = CSize(nWidth, nHeight);
    m_pBitmapContext =
        std::make_unique<platform::CBitmapContext>(nWidth, nHeight, platform::EPixelFormat::kPremultipliedARGB);
    m_pBitmapContext->SetInterpolationQuality(platform::EInterpolation::kHigh);
    m_pBitmapContext->SetShouldAntialias(true);
    m_pBitmapContext->DrawImage(platform::CRect2D(0, 0, nWidth, nHeight), image);
}

platform::CImage CMapSegment::PictureOfUnreadableTile(CJPEGFile& p_reader, bool p_bOpened, int p_nMaxSide,
                                                       CSize p_sizeShown)
{
    const bool bRecord = m_pSourceMap->IsSQLite();
    // A series kept in a database covers what it has records for: a tile
    // without one is ground, as a tile file that is not there.
    if (bRecord && p_reader.JpegSize() <= 0 && !m_pSourceMap->DatabaseRecordExists(m_strRecordKey))
        return platform::CImage();
    const std::string strTile =
        bRecord ? std::string(m_strFilePath) + ", tile " + static_cast<const char*>(m_strRecordKey)
                : std::string(m_strFilePath);
    if (!p_bOpened) {
        const std::string strWhy = bRecord ? std::string() : FileReadFailure(m_strFilePath);
        m_pSourceMap->NoteUnreadableTile(strTile.c_str(), bRecord          ? "its record cannot be read"
                                                          : strWhy.empty() ? "cannot be read"
                                                                           : ("cannot be read: " + strWhy).c_str());
        return platform::CImage();
    }
    // The rows before the data ended, over a clear rest: the ground shows
    // there as where a tile is missing. A neighbour's enlarged edge takes
    // nothing of it (the decoded tiles keep it as without a picture).
    platform::CImage rows;
    platform::SJpegRows counts;
    if (!p_reader.Data() || p_reader.JpegSize() <= 0 ||
        !platform::DecodeJpegRows(p_reader.Data(), static_cast<size_t>(p_reader.JpegSize()), rows, counts, nullptr,
                                  p_nMaxSide, 2 * p_sizeShown.cx, 2 * p_sizeShown.cy) ||
        counts.nHeight < 1) {
        m_pSourceMap->NoteUnreadableTile(strTile.c_str(), "damaged: not a whole JPEG picture");
        return platform::CImage();
    }
    m_pSourceMap->NoteUnreadableTile(strTile.c_str(), "incomplete: its picture ends early");
    m_bPartPicture = true;
    // Resampled whole, so that its rows are those of the whole file.
    const platform::CImage picture = rows.AtTopOfClear(rows.Width(), counts.nHeight);
    if (p_sizeShown.cx <= 0 || p_sizeShown.cy <= 0)
        return picture;
    return picture.Resampled(p_sizeShown.cx, p_sizeShown.cy);
}

std::array<platform::CImage, 8> CMapSegment::NeighbourEdges(int p_nWidth, int p_nHeight, int p_nMaxSide)
{
    std::array<platform::CImage, 8> aAround;
    const int64_t g = m_pSourceMap->AddressUnit();
    if (g <= 0)
        return aAround;
    // Rows count southward, so the tile above has the smaller row. Those
    // above and below (the corners too) give their row next to the tile,
    // which tiles side by side share; those beside it their column.
    static constexpr int kOffsets[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < aAround.size(); ++i) {
        const int nRowStep = kOffsets[i][0], nColumnStep = kOffsets[i][1];
        const int64_t nRow = m_nRow + nRowStep * g, nColumn = m_nColumn + nColumnStep * g;
        if (nRow < INT_MIN || nRow > INT_MAX || nColumn < INT_MIN || nColumn > INT_MAX)
            continue;
        const CAsciiString strName =
            m_pSourceMap->IsSQLite()
                ? SegmentRecordKey(static_cast<int>(nRow), static_cast<int>(nColumn))
                : SegmentFileName(m_pSourceMap, static_cast<int>(nRow), static_cast<int>(nColumn));
        const std::string strWhole(static_cast<const char*>(strName));
        if (std::optional<platform::CImage> whole = m_pSourceMap->DecodedTiles().Kept(strWhole)) {
            aAround[i] = *whole;
            continue;
        }
        // A series' edge: no file beyond it.
        if (!m_pSourceMap->IsSQLite() && !FileExists(strName))
            continue;
        platform::SJpegPart part{0, 0, p_nWidth, p_nHeight, p_nWidth, p_nHeight};
        const char* szEdge = "";
        if (nRowStep != 0) {
            part.nTop = nRowStep < 0 ? p_nHeight - 1 : 0;
            part.nHeight = 1;
            szEdge = nRowStep < 0 ? "#last row" : "#first row";
        } else {
            part.nLeft = nColumnStep < 0 ? p_nWidth - 1 : 0;
            part.nWidth = 1;
            szEdge = nColumnStep < 0 ? "#last column" : "#first column";
        }
        aAround[i] = m_pSourceMap->DecodedTiles().Picture(strWhole + szEdge, [&] {
            CJPEGFile reader(m_pSourceMap->Encrypted());
            OpenRasterTile(m_pSourceMap, strName, reader);
            return DecodedTile(reader, p_nMaxSide, 0, 0, &part);
        });
    }
    return aAround;
}

void CMapSegment::Draw(platform::CGraphicsContext* p_pContext, const platform::CRect2D& p_rect)
{
    if (!m_bBlank)
        DrawRaster(p_pContext, p_rect);
}

void CMapSegment::DrawRaster(platform::CGraphicsContext* p_pContext, const platform::CRect2D& p_rect)
{
    if (p_pContext && !m_image.IsNull())
        p_pContext->DrawImage(p_rect, m_image);
}

// ------------------------------------------------------------------ vector tiles

void CMapSegment::ReadDigital(const char* p_szName)
{
    CByteStream payload;
    if (!ReadTilePayload(m_pSourceMap, p_szName, payload)) {
        m_bBlank = true;
        m_bAltitudeDataLoaded = true;
        return;
    }
    m_nFeatureBytes = 0;
    ReadFeatureRecords(payload, m_pSourceMap->DigitalFormat(), [&](CDigitalMapFeature* p_pFeature) {
        AddToClassList(m_mapClasses, p_pFeature);
        if (p_pFeature->IsSQLiteTextFeature())
            m_apNameFeatures.push_back(p_pFeature);
        m_nFeatureBytes += p_pFeature->MemoryHeld();
        return true;
    });
    LoadAltitudeData(&payload);
}

void CMapSegment::LoadDigital(const char* p_szName, CSize p_sizeRequested)
{
    // A reload draws again from the features it kept; those let go after
    // the first drawing are read again.
    if (!m_bLoaded || m_bOnlyNamesKept) {
        DeleteKeptNames();
        ReadDigital(p_szName);
    }
    const int nSide = std::clamp(p_sizeRequested.cx, kMinVectorSide, kMaxVectorSide);
    m_size = CSize(nSide, nSide);
    // A blank tile is never drawn: it needs no bitmap.
    if (m_bBlank)
        return;
    auto pContext = std::make_unique<platform::CBitmapContext>(nSide, nSide, platform::EPixelFormat::kPremultipliedARGB);
    const CRect rect(0, 0, nSide, nSide);
    const double dScaleX = nSide / (m_dRight - m_dLeft), dScaleY = nSide / (m_dTop - m_dBottom);
    if (m_pSourceMap->IsSQLite())
        DrawVectorDigital(pContext.get(), rect, m_dLeft, m_dBottom, dScaleX, dScaleY);
    else
        DrawDigital(pContext.get(), rect, m_dLeft, m_dBottom, dScaleX, dScaleY);
    if (m_bForTexture) {
        m_pBitmapContext = std::move(pContext);
        return;
    }
    m_image = pContext->TakeImage();
    // Shown smaller than the least bitmap side (zoomed far out), a screen
    // tile keeps its picture at the size it is shown at, each pixel the
    // mean of those it stands for, and no more of its features than the
    // label placer reads: thousands of such tiles fill a window, and each
    // needs only its few pixels. Paper keeps every pixel.
    const int nWidth = p_sizeRequested.cx, nHeight = p_sizeRequested.cy;
    if (!m_bPrinting && nWidth > 0 && nHeight > 0 && nWidth < nSide && nHeight < nSide) {
        m_image = m_image.Resampled(nWidth, nHeight);
        m_image.SetShouldInterpolate(false);
        m_size = CSize(nWidth, nHeight);
        KeepOnlyNameFeatures();
    }
}

void CMapSegment::DrawVectorDigital(platform::CGraphicsContext* p_pContext, CRect p_rect, double p_dWest,
                                    double p_dSouth, double p_dScaleX, double p_dScaleY)
{
    DrawOrder(p_pContext, p_rect, p_dWest, p_dSouth, p_dScaleX, p_dScaleY, true);
}

void CMapSegment::DrawDigital(platform::CGraphicsContext* p_pContext, CRect p_rect, double p_dWest, double p_dSouth,
                              double p_dScaleX, double p_dScaleY)
{
    DrawOrder(p_pContext, p_rect, p_dWest, p_dSouth, p_dScaleX, p_dScaleY, false);
}

void CMapSegment::DrawOrder(platform::CGraphicsContext* p_pContext, CRect p_rect, double p_dWest, double p_dSouth,
                            double p_dScaleX, double p_dScaleY, bool p_bDatabaseOrder)
{
    if (!p_pContext || !m_pSourceMap)
        return;
    p_pContext->SetFillColor(platform::CColor::FromBGR(static_cast<uint32_t>(kVectorBackgroundRed)
                                                       | (static_cast<uint32_t>(kVectorBackgroundGreen) << 8)
                                                       | (static_cast<uint32_t>(kVectorBackgroundBlue) << 16)));
    p_pContext->FillRect(platform::CRect2D(0, 0, p_rect.Width(), p_rect.Height()));
    p_pContext->SaveGState();
    p_pContext->SetInterpolationQuality(platform::EInterpolation::kHigh);
    p_pContext->SetShouldAntialias(true);
    p_pContext->ScaleCTM(p_dScaleX, p_dScaleY);
    p_pContext->TranslateCTM(-p_dWest, -p_dSouth);
    const unsigned nBit =
        p_bDatabaseOrder ? DrawLayerBit(m_eDrawLayer) : FileScaleBit(m_pSourceMap->RealScale());
    RunDrawOrder(
        p_bDatabaseOrder ? DatabaseDrawOrder() : FileDrawOrder(), nBit, m_bPrinting,
        [&](unsigned short p_nClass, int p_nVariant) { DrawLayer(p_nClass, p_pContext, p_nVariant); },
        [&] {
            if (m_pSourceMap->HasGrid())
                DrawMapGrid(p_pContext, p_dWest, p_dSouth);
        });
    p_pContext->RestoreGState();
}

void CMapSegment::DrawDigitalOverlay(platform::CGraphicsContext* p_pContext)
{
    if (!p_pContext)
        return;
    for (const SDrawCall& call : OverlayDrawOrder())
        DrawChain(m_mapOverlayClasses, call.nClass, p_pContext, call.nVariant, m_eDrawLayer);
}

void CMapSegment::DrawLayer(unsigned short p_nClass, platform::CGraphicsContext* p_pContext, int p_nVariant)
{
    DrawChain(m_mapClasses, p_nClass, p_pContext, p_nVariant, m_eDrawLayer);
}

void CMapSegment::DrawChain(const CMapWordToPtr& p_map, unsigned short p_nClass,
                            platform::CGraphicsContext* p_pContext, int p_nVariant, EDrawLayer p_eLayer)
{
    if (!p_pContext)
        return;
    p_pContext->SaveGState();
    for (CDigitalMapFeature* pFeature = p_map.Find(p_nClass); pFeature; pFeature = pFeature->Next())
        ::Draw(pFeature, p_pContext, p_nVariant, p_eLayer);
    p_pContext->RestoreGState();
}

// ------------------------------------------------------------------ grid and overlay

void CMapSegment::AddOverlays(const char* p_szOverlayPath, bool p_bAddGrid)
{
    // Without a picture there is nothing to draw over: the tile stays empty
    // rather than becoming grid lines on black.
    if (m_image.IsNull() || m_size.cx < 1 || m_size.cy < 1)
        return;
    const int nWidth = m_size.cx, nHeight = m_size.cy;
    // A picture of a file cut off stays clear below its rows.
    platform::CBitmapContext context(nWidth, nHeight,
                                     m_bPartPicture ? platform::EPixelFormat::kPremultipliedARGB
                                                    : platform::EPixelFormat::kRGBX);
    context.DrawImage(platform::CRect2D(0, 0, nWidth, nHeight), m_image);
    context.ScaleCTM(nWidth / (m_dRight - m_dLeft), nHeight / (m_dTop - m_dBottom));
    context.TranslateCTM(-m_dLeft, -m_dBottom);
    if (p_bAddGrid)
        DrawMapGrid(&context, m_dLeft, m_dBottom);
    if (p_szOverlayPath && m_pSourceMap) {
        // The overlay's features stay apart from the tile's own, replacing
        // those of the overlay drawn before.
        DeleteFeatures(m_mapOverlayClasses);
        CByteStream payload;
        CByteStream block;
        block.LoadFromFile(p_szOverlayPath);
        if (block.Uncompress(&payload)) {
            payload.SetPosition(0);
            ReadFeatureRecords(payload, m_pSourceMap->DigitalFormat(), [&](CDigitalMapFeature* p_pFeature) {
                AddToClassList(m_mapOverlayClasses, p_pFeature);
                return true;
            });
            DrawDigitalOverlay(&context);
        }
    }
    m_image = context.TakeImage();
}

void CMapSegment::DrawMapGrid(platform::CGraphicsContext* p_pContext, double p_dWest, double p_dSouth)
{
    if (!p_pContext || !m_pSourceMap)
        return;
    int nWidth = 8, nMultiplier = 1;
    if (m_pSourceMap->IsSQLite()) {
        switch (m_eDrawLayer) {
        case kDrawLayer0: nWidth = 40, nMultiplier = 10; break;
        case kDrawLayer1: nWidth = 20, nMultiplier = 4; break;
        case kDrawLayer2: nWidth = 8; break;
        case kDrawLayer3: nWidth = 5; break;
        case kDrawLayer4: nWidth = 2; break;
        }
    } else {
        switch (m_pSourceMap->RealScale()) {
        case 10000: nWidth = 2; break;
        case 20000: nWidth = 5; break;
        case 25000: nWidth = 4; break;
        case 250000: nWidth = 35; break;
        case 500000: nWidth = 60; break;
        case 1000000: nWidth = 100; break;
        case 2000000: nWidth = 200; break;
        default: nWidth = 8; break;
        }
    }
    const CProjectedSize grid = m_pSourceMap->GridSize(), segment = m_pSourceMap->SourceSegmentSize();
    // A series without a proper spacing has no grid to draw (and would never
    // reach the tile's far edge).
    if (grid.X() <= 0 || grid.Y() <= 0)
        return;
    const float fGridX = static_cast<float>(nMultiplier) * static_cast<float>(grid.X());
    const float fGridY = static_cast<float>(nMultiplier) * static_cast<float>(grid.Y());
    const float fWest = static_cast<float>(p_dWest), fSouth = static_cast<float>(p_dSouth);
    const float fSizeX = static_cast<float>(segment.X()), fSizeY = static_cast<float>(segment.Y());
    const float fHalfWidth = static_cast<float>(nWidth / 2);

    p_pContext->SetStrokeColor(kGridColour);
    p_pContext->SetLineWidth(nWidth);

    const double dEastBound = static_cast<double>(fWest + fSizeX) + 0.01;
    for (float x = std::round(fWest / fGridX) * fGridX + fHalfWidth; dEastBound >= x; x += fGridX) {
        p_pContext->MoveToPoint(x, fSouth);
        p_pContext->AddLineToPoint(x, fSouth + fSizeY);
        if (x + fGridX <= x)
            break;
    }
    p_pContext->StrokePath();

    const double dNorthBound = static_cast<double>(fSouth + fSizeY) - 0.01;
    for (float y = std::round(fSouth / fGridY) * fGridY + fHalfWidth; dNorthBound >= y; y += fGridY) {
        p_pContext->MoveToPoint(fWest, y);
        p_pContext->AddLineToPoint(fWest + fSizeX, y);
        if (y + fGridY <= y)
            break;
    }
    p_pContext->StrokePath();
}

bool CMapSegment::HasOverlay()
{
    return m_pSourceMap && !CAsciiString(m_pSourceMap->OverlayDirectory()).IsEmpty();
}

int CMapSegment::ApproxMemoryUsed()
{
    if (m_bBlank || !m_bLoaded)
        return 0;
    const int64_t n = static_cast<int64_t>(m_size.cx) * m_size.cy * 3;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(std::max<int64_t>(n, 0));
}

// ------------------------------------------------------------------ altitude

void CMapSegment::ReadAltitudeGrid(CByteStream& p_payload, int p_nColumns, int p_nRows)
{
    m_anAltitude.clear();
    m_nAltitudeColumns = m_nAltitudeRows = 0;
    // Fewer than one column or row is no grid.
    if (p_nColumns < 1 || p_nRows < 1)
        return;
    m_nAltitudeColumns = p_nColumns;
    m_nAltitudeRows = p_nRows;
    const int64_t nSamples = static_cast<int64_t>(p_nColumns) * p_nRows;
    const int64_t nStored = std::min<int64_t>(nSamples, (p_payload.Length() - p_payload.Position()) / 2);
    m_anAltitude.reserve(static_cast<size_t>(std::max<int64_t>(nStored, 0)));
    for (int64_t i = 0; i < nStored; ++i)
        m_anAltitude.push_back(p_payload.ReadShort());
}

void CMapSegment::LoadAltitudeData(CJPEGFile* p_pReader)
{
    if (!m_bAltitudeDataLoaded && p_pReader && p_pReader->JpegSize() < p_pReader->FileSize()) {
        CByteStream block, payload;
        p_pReader->CopyJpeg(&block);
        if (block.Uncompress(&payload)) {
            payload.SetPosition(0);
            const int nColumns = payload.ReadUnsignedShort();
            const int nRows = payload.ReadUnsignedShort();
            ReadAltitudeGrid(payload, nColumns, nRows);
        }
    }
    m_bAltitudeDataLoaded = true;
}

void CMapSegment::LoadAltitudeData(CByteStream* p_pPayload)
{
    if (p_pPayload && p_pPayload->Position() < p_pPayload->Length()) {
        const int nColumns = p_pPayload->ReadShort();
        const int nRows = p_pPayload->ReadShort();
        ReadAltitudeGrid(*p_pPayload, nColumns, nRows);
    }
    m_bAltitudeDataLoaded = true;
}

void CMapSegment::LoadAltitudeData()
{
    if (!m_pSourceMap || m_pSourceMap->Digital())
        return;
    // For a database series the tile's record, not the database file, holds the trailer.
    CJPEGFile reader(m_pSourceMap->Encrypted());
    if (OpenRasterTile(m_pSourceMap, m_pSourceMap->IsSQLite() ? m_strRecordKey : m_strFilePath, reader))
        LoadAltitudeData(&reader);
}

short CMapSegment::Altitude(int p_nColumn, int p_nRow)
{
    if (m_nAltitudeColumns < 1 || m_nAltitudeRows < 1)
        return 0;
    const int nColumn = std::clamp(p_nColumn, 0, m_nAltitudeColumns - 1);
    const int nRow = std::clamp(p_nRow, 0, m_nAltitudeRows - 1);
    const size_t i = static_cast<size_t>(nColumn) + static_cast<size_t>(nRow) * static_cast<size_t>(m_nAltitudeColumns);
    return i < m_anAltitude.size() ? m_anAltitude[i] : 0;
}

short CMapSegment::Altitude(CProjectedPoint& p_pt)
{
    if (!m_bAltitudeDataLoaded)
        LoadAltitudeData();
    if (!HasAltitudeGrid())
        return 0;
    const double dEast = p_pt.East(), dNorth = p_pt.North();
    // A single column or row has no spacing: that axis is not interpolated.
    const double dx = m_nAltitudeColumns > 1 ? (m_dRight - m_dLeft) / (m_nAltitudeColumns - 1) : 0;
    const double dy = m_nAltitudeRows > 1 ? (m_dTop - m_dBottom) / (m_nAltitudeRows - 1) : 0;
    const int c = dx != 0 ? TruncatedInt((dEast - m_dLeft) / dx) : 0;
    const int r = dy != 0 ? TruncatedInt((dNorth - m_dBottom) / dy) : 0;
    const int c1 = c < 0x7FFFFFFF ? c + 1 : c, r1 = r < 0x7FFFFFFF ? r + 1 : r;
    const double a = Altitude(c, r), b = Altitude(c1, r), d = Altitude(c, r1), e = Altitude(c1, r1);
    const double fx = dEast - (m_dLeft + c * dx), fy = dNorth - (m_dBottom + r * dy);
    const double dSouthRow = dx != 0 ? (a * (dx - fx) + b * fx) / dx : a;
    const double dNorthRow = dx != 0 ? (d * (dx - fx) + e * fx) / dx : d;
    const double dResult = dy != 0 ? (dSouthRow * (dy - fy) + dNorthRow * fy) / dy : dSouthRow;
    return static_cast<short>(TruncatedInt(dResult));
}

bool CMapSegment::ContainsPoint(CProjectedPoint& p_pt)
{
    const double dEast = p_pt.East(), dNorth = p_pt.North();
    return m_dLeft <= dEast && dEast < m_dRight && m_dBottom < dNorth && dNorth <= m_dTop;
}

// ------------------------------------------------------------------ look-ups

CDigitalMapFeature* CMapSegment::FindDigitalMapFeature(const char* p_szName, CProjectedPoint& p_pt,
                                                       CSourceMap* p_pSeries)
{
    CByteStream payload;
    if (!ReadTilePayload(p_pSeries, p_szName, payload))
        return nullptr;
    CDigitalMapFeature* pFound = nullptr;
    ReadFeatureRecords(payload, kSearchRecordFormat, [&](CDigitalMapFeature* p_pFeature) {
        if (p_pFeature->Id() != 0 && p_pFeature->HitTest(p_pt)) {
            pFound = p_pFeature;
            return false;
        }
        delete p_pFeature;
        return true;
    });
    return pFound;
}

CDigitalMapFeatureArray* CMapSegment::FindDigitalMapFeaturesById(const char* p_szName, int p_nId,
                                                                 CSourceMap* p_pSeries)
{
    auto* pArray = new CDigitalMapFeatureArray;
    CByteStream payload;
    if (!ReadTilePayload(p_pSeries, p_szName, payload))
        return pArray;
    ReadFeatureRecords(payload, kSearchRecordFormat, [&](CDigitalMapFeature* p_pFeature) {
        if (p_pFeature->Id() == p_nId && p_pFeature->Selectable())
            pArray->Add(p_pFeature);
        else
            delete p_pFeature;
        return true;
    });
    return pArray;
}

// ------------------------------------------------------------------ names and gamma

CAsciiString CMapSegment::SegmentRecordKey(int p_nRow, int p_nColumn)
{
    return ::SegmentRecordKey(p_nRow, p_nColumn);
}

CAsciiString CMapSegment::SegmentFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn)
{
    return ::SegmentFileName(p_pSeries, p_nRow, p_nColumn);
}

CAsciiString CMapSegment::OverlayFileName(const CSourceMap* p_pSeries, int p_nRow, int p_nColumn)
{
    return ::OverlayFileName(p_pSeries, p_nRow, p_nColumn);
}

void CMapSegment::SetupGamma(int p_nGamma)
{
    const double dExponent = 100.0 / (p_nGamma + 100.0);
    for (int i = 0; i < 256; ++i) {
        const double d = 255.0 * std::pow(i / 255.0, dExponent) + 0.5;
        const int c = d >= 255 ? 255 : d >= 0 ? static_cast<int>(d) : 0;
        m_anGammaR[i] = c;
        m_anGammaG[i] = c << 8;
        m_anGammaB[i] = c << 16;
        m_anNoGammaR[i] = i;
        m_anNoGammaG[i] = i << 8;
        m_anNoGammaB[i] = i << 16;
    }
}
