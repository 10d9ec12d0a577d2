/*
 * Builds the fill patterns used inside map area features. A table pairs each pattern name with a
 * function that draws one square cell. Pattern wraps that function in a repeating, scaled platform
 * pattern, and FillPolygonWithImage shifts it to the map's origin before filling a feature's
 * closed rings with the even-odd rule. Cell drawers that scatter figures get their numbers from
 * TakeRandomNumbers; during a pattern drawing that uses a per-thread generator reseeded for each
 * drawing, so every copy of a cell is identical, and otherwise it uses drand48 under a lock.
 * PatternName and PatternIndex convert between table positions and names.
 */
#include "mapdata/PatternFills.h"

#include "foundation/Locks.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/FeatureDrawing.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using platform::CColor;
using platform::CGraphicsContext;

namespace {

constexpr double kPi = 3.14159265359;

// Red goes in the low byte and blue in the third, the order FromBGR reads. For example, Rgb(128,
// 192, 24) gives 0x18C080.
CColor Rgb(unsigned p_nRed, unsigned p_nGreen, unsigned p_nBlue)
{
    return CColor::FromBGR(p_nRed | (p_nGreen << 8) | (p_nBlue << 16));
}

// The random numbers of the pattern cell being drawn on this thread, if any:
// drand48's generator with a state of the cell's own, started afresh from
// the pattern's own seed at every drawing. Every drawing of a cell is alike
// (its wrapped copies, every cell of every fill, in every tile and every
// run), so fills meet without a seam at cell and tile edges.
struct SCellNumbers {
    // Only the low 48 bits are used; each step masks the rest away.
    uint64_t nState;
};
// Points at the numbers of the cell being drawn only while a pattern's draw runs on this thread,
// and is null otherwise.
thread_local SCellNumbers* t_pCellNumbers = nullptr;

// drand48 keeps one state for the process and is not safe to call from two
// threads at once; tile loaders fill patterns concurrently, so every cell
// drawn outside a pattern takes all its numbers in one go under this lock.
std::vector<double> TakeRandomNumbers(int p_nCount)
{
    std::vector<double> ad(static_cast<size_t>(p_nCount));
    if (SCellNumbers* pCell = t_pCellNumbers) {
        // The drand48 step, state = a * state + c modulo 2^48. The product may wrap modulo 2^64,
        // but 2^48 divides 2^64, so the masked result is still exact.
        constexpr uint64_t kMultiplier = 0x5DEECE66Dull, kIncrement = 0xB, kMask = (uint64_t{1} << 48) - 1;
        for (double& d : ad) {
            pCell->nState = (kMultiplier * pCell->nState + kIncrement) & kMask;
            // Scaling by 2^-48 gives a value in [0, 1), as drand48 returns.
            d = std::ldexp(static_cast<double>(pCell->nState), -48);
        }
        return ad;
    }
    // The function-local static is built once, on first use, and C++ makes that construction
    // thread-safe.
    static CCriticalSection s_lock;
    CLocker locker(&s_lock);
    for (double& d : ad)
        d = drand48();
    return ad;
}

void FillDisc(CGraphicsContext* p_pContext, double p_dX, double p_dY, double p_dRadius)
{
    p_pContext->BeginPath();
    // Angles run from 0 to kFullCircle, so one closed disc is filled with the nonzero rule.
    p_pContext->AddArc(p_dX, p_dY, p_dRadius, 0, kFullCircle, true);
    p_pContext->FillPath(platform::EFillRule::kNonZero);
}

void FillBackground(CGraphicsContext* p_pContext, const CColor& p_colour)
{
    p_pContext->SetFillColor(p_colour);
    // Covers the whole cell before any figures are drawn over it.
    p_pContext->FillRect(platform::CRect2D(0, 0, kPatternCellSize, kPatternCellSize));
}

// Scattered random dots of two alternating diameters.
void DrawRandomDots(CGraphicsContext* p_pContext, const CColor& p_colour, int p_nCount, double p_dEven,
                    double p_dOdd)
{
    p_pContext->SetFillColor(p_colour);
    // Each dot takes two numbers, x then y. Each is spread over 0 to 256 and the dot's diameter is
    // halved to a radius. DrawSand, for example, gives 100 dots of diameter 6 and 100 of diameter
    // 4.
    const std::vector<double> ad = TakeRandomNumbers(2 * p_nCount);
    for (int i = 0; i < p_nCount; ++i) {
        const double x = 256 * ad[2 * i];
        const double y = 256 * ad[2 * i + 1];
        FillDisc(p_pContext, x, y, (i % 2 == 0 ? p_dEven : p_dOdd) / 2);
    }
}

// Fixed dot centres, so scree uses no random numbers. DrawScree cycles their diameters through 16,
// 12 and 9.
const float scree_points[60][2] = {
    {49, 209}, {90, 208}, {45, 38}, {229, 81}, {226, 231}, {166, 109}, {153, 243}, {18, 36}, {75, 33}, {196, 161},
    {202, 212}, {51, 129}, {14, 160}, {101, 82}, {118, 146}, {8, 59}, {158, 21}, {142, 7}, {25, 195}, {241, 12},
    {18, 3}, {15, 246}, {100, 127}, {101, 48}, {175, 203}, {79, 35}, {142, 45}, {214, 178}, {67, 122}, {93, 107},
    {8, 43}, {250, 235}, {229, 102}, {37, 158}, {98, 31}, {154, 71}, {76, 136}, {59, 151}, {239, 95}, {75, 182},
    {239, 162}, {121, 196}, {188, 7}, {34, 102}, {202, 114}, {208, 80}, {93, 87}, {198, 225}, {18, 67}, {164, 95},
    {144, 31}, {135, 91}, {222, 165}, {23, 205}, {214, 131}, {127, 10}, {177, 25}, {85, 215}, {66, 83}, {52, 126},
};

// Line offsets of one swamp figure, relative to a centre that DrawSwamp picks.
const float swamp_points1[2][2] = {{-25, 0}, {25, 0}};
const float swamp_points2[2][2] = {{-20, -10}, {20, -10}};
const float swamp_points3[6][2] = {{-15, 20}, {-10, 15}, {-10, 0}, {10, 0}, {10, 15}, {15, 20}};
const float swamp_points4[6][2] = {{-15, 35}, {-5, 25}, {-5, 0}, {5, 0}, {5, 25}, {15, 35}};

// Horizontal strokes: x1, x2, y.
const int s_aSwampWater[11][3] = {
    {-20, 10, -60}, {-30, 60, -50}, {-60, -25, -45}, {25, 55, -30}, {-50, -20, -15}, {30, 60, -15},
    {-65, -30, 20}, {25, 55, 25},   {-20, 5, 30},    {-40, -10, 40}, {15, 45, 40},
};

// Each row is x1, x2, y, relative to a centre on the 128-unit grid. The circles below are centres
// of rings of radius 12.
const int s_aMangroveStrokes[7][3] = {
    {-94, -74, -124}, {-124, -104, -99}, {-114, -94, -79}, {-34, -14, -79},
    {-29, -9, -39},   {-84, -64, -34},   {-49, -29, -4},
};
const int s_aMangroveCircles[4][2] = {{-94, -112}, {-114, -67}, {-29, -27}, {-49, 8}};

// The ten vertices of one tree outline, relative to its anchor. DrawExotic closes the outline and
// fills it.
const int s_aExoticTree[10][2] = {
    {0, 10}, {-2, 20}, {-10, 20}, {-4, 30}, {-8, 30}, {0, 50}, {8, 30}, {4, 30}, {10, 20}, {2, 20},
};

// Centre x, y; start and end angle in degrees.
const int s_aScrubArcs[7][4] = {
    {42, 52, 10, 190},   {178, 100, -20, 160}, {100, 100, 70, 250}, {50, 168, 90, 270},
    {145, 140, 170, 350}, {190, 40, 100, 280}, {160, 210, -100, 80},
};

// N comes from the array's extent. The first point starts the path and each later one adds a
// segment, so a single stroke draws the whole polyline.
template <size_t N>
void StrokePolyline(CGraphicsContext* p_pContext, const float (&p_afPoints)[N][2], double p_dX, double p_dY)
{
    p_pContext->BeginPath();
    p_pContext->MoveToPoint(p_afPoints[0][0] + p_dX, p_afPoints[0][1] + p_dY);
    for (size_t i = 1; i < N; ++i)
        p_pContext->AddLineToPoint(p_afPoints[i][0] + p_dX, p_afPoints[i][1] + p_dY);
    p_pContext->StrokePath();
}

struct SPatternEntry {
    char const* szName;
    // The draw functions ignore the void* argument and draw into the context given.
    void (*pfnDraw)(void*, CGraphicsContext*);
};

// The position in this table is the pattern index. It is also the source of each pattern's seed,
// so reordering entries changes both which index names a pattern and how its random figures fall.
const SPatternEntry s_aPatterns[kPatternCount] = {
    {"Exotic", DrawExotic},       {"Orchard", DrawOrchard}, {"ScatteredScrub", DrawScatteredScrub},
    {"Shingle", DrawShingle},     {"Swamp", DrawSwamp},     {"Sand", DrawSand},
    {"Scree", DrawScree},         {"Moraine", DrawMoraine}, {"Cemetery", DrawCemetery},
    {"Mud", DrawMud},             {"Mangroves", DrawMangroves}, {"Rocks", DrawRocks},
    {"GravelPit", DrawGravelPit}, {"MoraineWall", DrawMoraineWall},
};

}  // namespace

std::shared_ptr<const platform::CPattern> Pattern(int p_nIndex, double p_dScale)
{
    // Out-of-range indices give null, which FillPolygonWithImage treats as nothing to fill.
    if (p_nIndex < 0 || p_nIndex >= kPatternCount)
        return nullptr;
    auto pPattern = std::make_shared<platform::CPattern>();
    pPattern->bounds = platform::CRect2D(0, 0, kPatternCellSize, kPatternCellSize);
    // Steps equal to the cell size make copies abut, with neither gaps nor overlap. The scale
    // applies to cell and step alike.
    pPattern->dXStep = kPatternCellSize;
    pPattern->dYStep = kPatternCellSize;
    pPattern->matrix = platform::CAffineTransform::MakeScale(p_dScale, p_dScale);
    void (*pfnDraw)(void*, CGraphicsContext*) = s_aPatterns[p_nIndex].pfnDraw;
    // Every drawing of the pattern's cell takes the same random numbers, from
    // the pattern's own seed (as srand48 would set it): the cells of a fill,
    // and of the fills in neighbouring tiles, are alike, and a cell wrapping
    // around (figures reach past its edges: stones, tufts, dots near a side)
    // meets its neighbours without a seam.
    const uint64_t nSeed = (static_cast<uint64_t>(p_nIndex + 1) << 16) | 0x330E;
    // The capture is by value and a fresh state is made on each call, so every drawing starts from
    // the same seed.
    pPattern->draw = [pfnDraw, nSeed](CGraphicsContext& p_context) {
        SCellNumbers numbers{nSeed};
        // Saves any outer cell's pointer, so a drawing nested inside another gets the outer
        // pointer back when it ends.
        SCellNumbers* pOuter = std::exchange(t_pCellNumbers, &numbers);
        pfnDraw(nullptr, &p_context);
        t_pCellNumbers = pOuter;
    };
    return pPattern;
}

void FillPolygonWithImage(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext, int p_nIndex,
                          double p_dScale)
{
    std::shared_ptr<const platform::CPattern> pPattern = Pattern(p_nIndex, p_dScale);
    if (!pPattern)
        return;
    // The cells are laid from the map's origin, not from the device's
    // corner: a tile drawn into a bitmap of its own puts every cell where
    // the tile beside it does, so the fill runs on across the edge between
    // them. Only the device position of the origin modulo a cell counts.
    const platform::CAffineTransform& ctm = p_pContext->CTM();
    // The absolute value keeps the cell length positive under a negative scale.
    const double dCell = kPatternCellSize * std::abs(p_dScale);
    // For example, with a cell of 128 device units and a translation of 1000, the offset is 104.
    // fmod keeps the sign of the translation.
    const double dX = std::fmod(ctm.tx, dCell), dY = std::fmod(ctm.ty, dCell);
    // A zero scale makes fmod's divisor zero and the result not finite. The pattern then stays
    // unanchored rather than taking NaN offsets.
    if (std::isfinite(dX) && std::isfinite(dY)) {
        // The pointer is to a const pattern, so the shifted matrix goes on a copy.
        auto pAnchored = std::make_shared<platform::CPattern>(*pPattern);
        pAnchored->matrix = pPattern->matrix.Concat(platform::CAffineTransform::MakeTranslation(dX, dY));
        pPattern = std::move(pAnchored);
    }
    p_pContext->SetFillPattern(std::move(pPattern));
    p_pContext->BeginPath();
    p_pContext->AddPath(ClosedRings(p_pFeature));
    // Even-odd keeps holes formed by inner rings unfilled.
    p_pContext->FillPath(platform::EFillRule::kEvenOdd);
}

// Patterns are built on each call and freed by their shared pointers, so there is nothing to
// release.
void DestroyImages()
{
}

char const* PatternName(int p_nIndex)
{
    return p_nIndex >= 0 && p_nIndex < kPatternCount ? s_aPatterns[p_nIndex].szName : nullptr;
}

int PatternIndex(char const* p_szName)
{
    // A null name skips the loop and gives -1. Otherwise the first exact, case-sensitive match
    // wins.
    for (int i = 0; p_szName && i < kPatternCount; ++i)
        if (strcmp(s_aPatterns[i].szName, p_szName) == 0)
            return i;
    return -1;
}

void DrawScree(void*, CGraphicsContext* p_pContext)
{
    p_pContext->SetFillColor(Rgb(64, 64, 64));
    static const double s_adDiameter[3] = {16, 12, 9};
    for (int i = 0; i < 60; ++i)
        FillDisc(p_pContext, scree_points[i][0], scree_points[i][1], s_adDiameter[i % 3] / 2);
}

void DrawShingle(void*, CGraphicsContext* p_pContext)
{
    p_pContext->SetFillColor(Rgb(64, 64, 64));
    // Three numbers per stone, taken in the order x, y, size. Changing that order or the count
    // changes every cell. A 9 by 9 grid at a pitch of 28 is jittered by up to one pitch, and about
    // 30% of stones get diameter 16.
    const std::vector<double> R = TakeRandomNumbers(9 * 9 * 3);
    size_t k = 0;
    for (int i = 0; i <= 8; ++i) {
        for (int j = 0; j <= 8; ++j) {
            const double x = 28 * i + 28 * R[k++];
            const double y = 28 * j + 28 * R[k++];
            const double dDiameter = R[k++] < 0.3 ? 16 : 12;
            FillDisc(p_pContext, x, y, dDiameter / 2);
        }
    }
}

void DrawMoraineWall(void*, CGraphicsContext* p_pContext)
{
    p_pContext->SetFillColor(Rgb(64, 64, 64));
    const std::vector<double> R = TakeRandomNumbers(8 * 11 * 2);
    size_t k = 0;
    for (int i = 0; i <= 7; ++i) {
        for (int j = 0; j <= 10; ++j) {
            // Columns are 35 apart, shifted by 12 plus up to 5 of jitter. Truncation snaps centres
            // to whole units, and every stone has radius 9.
            const double x = std::trunc(35 * i + 5 * R[k++] + 12);
            const double y = std::trunc(24 * j + 24 * R[k++]);
            FillDisc(p_pContext, x, y, 9);
        }
    }
}

void DrawMoraine(void*, CGraphicsContext* p_pContext)
{
    p_pContext->SetFillColor(Rgb(32, 32, 32));
    const std::vector<double> R = TakeRandomNumbers(8 * 8 * 3);
    size_t k = 0;
    for (int i = 0; i <= 7; ++i) {
        for (int j = 0; j <= 7; ++j) {
            // Rounding 3R gives 0 for R below 1/6, 1 below 1/2, 2 below 5/6 and 3 above. Kinds 2
            // and 3 both get diameter 14; for example, R = 0.6 gives 2.3, so kind 2.
            const int nKind = static_cast<int>(3 * R[k++] + 0.5);
            const double dDiameter = nKind == 0 ? 10 : nKind == 1 ? 8 : 14;
            const double x = 32 * i + 21 * R[k++];
            const double y = 33 * j + 21 * R[k++] - 4;
            FillDisc(p_pContext, x, y, dDiameter / 2);
        }
    }
}

void DrawSand(void*, CGraphicsContext* p_pContext)
{
    DrawRandomDots(p_pContext, Rgb(50, 50, 50), 200, 6, 4);
}

void DrawGravelPit(void*, CGraphicsContext* p_pContext)
{
    DrawRandomDots(p_pContext, Rgb(0, 0, 0), 100, 15, 10);
}

void DrawMud(void*, CGraphicsContext* p_pContext)
{
    DrawRandomDots(p_pContext, Rgb(100, 150, 30), 300, 10, 7);
}

void DrawScatteredScrub(void*, CGraphicsContext* p_pContext)
{
    p_pContext->SetStrokeColor(Rgb(128, 192, 24));
    p_pContext->SetLineWidth(12);
    for (const int* pArc : s_aScrubArcs) {
        p_pContext->BeginPath();
        // Each arc spans 180 degrees with radius 20. Degrees are converted to radians here.
        p_pContext->AddArc(pArc[0], pArc[1], 20, pArc[2] * kPi / 180, pArc[3] * kPi / 180, true);
        p_pContext->StrokePath();
    }
}

void DrawOrchard(void*, CGraphicsContext* p_pContext)
{
    FillBackground(p_pContext, Rgb(224, 232, 192));
    p_pContext->SetFillColor(Rgb(128, 192, 24));
    p_pContext->SetStrokeColor(CColor::FromBGR(128 | (192 << 8) | (24 << 16), 0.5));
    // A 5 by 5 grid of discs with radius 15, 50 apart from 25.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j)
            FillDisc(p_pContext, 25 + 50 * i, 25 + 50 * j, 15);
}

void DrawRocks(void*, CGraphicsContext* p_pContext)
{
    FillBackground(p_pContext, Rgb(190, 173, 180));
    p_pContext->SetFillColor(Rgb(150, 133, 140));
    const std::vector<double> R = TakeRandomNumbers(5 * 5 * 3);
    size_t k = 0;
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            // Centres lie up to 39 units either side of the 50-unit grid. With i = 5, x runs from
            // 225 to 289, so rocks may cross the cell's edge.
            const double x = 50 * i + 64 * R[k++] - 25;
            const double y = 50 * j + 64 * R[k++] - 25;
            // Each kind takes about a third of R: a cluster of four discs, one large disc, or one
            // smaller one shifted left.
            const int nKind = static_cast<int>(3 * R[k++]);
            if (nKind == 0) {
                FillDisc(p_pContext, x, y, 15);
                FillDisc(p_pContext, x + 9, y + 11, 18);
                FillDisc(p_pContext, x + 7, y - 7, 15);
                FillDisc(p_pContext, x - 18, y, 15);
            } else if (nKind == 1) {
                FillDisc(p_pContext, x + 9, y + 11, 22);
            } else {
                FillDisc(p_pContext, x - 9, y + 3, 15);
            }
        }
    }
}

void DrawCemetery(void*, CGraphicsContext* p_pContext)
{
    p_pContext->SetStrokeColor(Rgb(0, 0, 0));
    p_pContext->SetLineWidth(10);
    for (int i = 0; i <= 3; ++i) {
        for (int j = 0; j <= 3; ++j) {
            // A 4 by 4 grid of crosses, 63 apart from 35, each arm reaching 20 either way. Each
            // line is stroked on its own.
            const double x = 35 + 63 * i;
            const double y = 35 + 63 * j;
            p_pContext->BeginPath();
            p_pContext->MoveToPoint(x - 20, y);
            p_pContext->AddLineToPoint(x + 20, y);
            p_pContext->StrokePath();
            p_pContext->BeginPath();
            p_pContext->MoveToPoint(x, y - 20);
            p_pContext->AddLineToPoint(x, y + 20);
            p_pContext->StrokePath();
        }
    }
}

void DrawSwamp(void*, CGraphicsContext* p_pContext)
{
    FillBackground(p_pContext, Rgb(230, 250, 255));
    p_pContext->SetStrokeColor(Rgb(130, 200, 230));
    p_pContext->SetLineWidth(5);
    const std::vector<double> R = TakeRandomNumbers(3 * 3 * 2);
    size_t k = 0;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            // Centres sit on a 128-unit grid, shifted back by 64, with up to 50 of jitter,
            // truncated to whole units.
            const double cx = std::trunc(128 * i + 50 * R[k++] - 64);
            const double cy = std::trunc(128 * j + 50 * R[k++] - 64);
            StrokePolyline(p_pContext, swamp_points1, cx, cy);
            StrokePolyline(p_pContext, swamp_points2, cx, cy);
            StrokePolyline(p_pContext, swamp_points3, cx, cy);
            StrokePolyline(p_pContext, swamp_points4, cx, cy);
            // All eleven water strokes of a figure go into one path and are stroked together.
            p_pContext->BeginPath();
            for (const int* pStroke : s_aSwampWater) {
                p_pContext->MoveToPoint(cx + pStroke[0], cy + pStroke[2]);
                p_pContext->AddLineToPoint(cx + pStroke[1], cy + pStroke[2]);
            }
            p_pContext->StrokePath();
        }
    }
}

void DrawMangroves(void*, CGraphicsContext* p_pContext)
{
    FillBackground(p_pContext, Rgb(230, 250, 255));
    p_pContext->SetStrokeColor(Rgb(192, 224, 144));
    p_pContext->SetLineWidth(4);
    // Fixed positions at multiples of 128 use no random numbers, so mangroves look the same
    // whatever the seed.
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const double X = 128 * i;
            const double Y = 128 * j;
            p_pContext->BeginPath();
            for (const int* pStroke : s_aMangroveStrokes) {
                p_pContext->MoveToPoint(X + pStroke[0], Y + pStroke[2]);
                p_pContext->AddLineToPoint(X + pStroke[1], Y + pStroke[2]);
            }
            p_pContext->StrokePath();
            for (const int* pCircle : s_aMangroveCircles) {
                p_pContext->BeginPath();
                p_pContext->AddArc(X + pCircle[0], Y + pCircle[1], 12, 0, kFullCircle, true);
                p_pContext->StrokePath();
            }
        }
    }
}

void DrawExotic(void*, CGraphicsContext* p_pContext)
{
    FillBackground(p_pContext, Rgb(224, 232, 192));
    p_pContext->SetFillColor(Rgb(128, 192, 24));
    // A 4 by 4 grid of trees 64 apart. Columns are offset by 32 and rows start at 0.
    for (int i = 0; i <= 3; ++i) {
        for (int j = 0; j <= 3; ++j) {
            const double X = 64 * i + 32;
            const double Y = 64 * j;
            p_pContext->BeginPath();
            p_pContext->MoveToPoint(X + s_aExoticTree[0][0], Y + s_aExoticTree[0][1]);
            for (int k = 1; k < 10; ++k)
                p_pContext->AddLineToPoint(X + s_aExoticTree[k][0], Y + s_aExoticTree[k][1]);
            p_pContext->ClosePath();
            p_pContext->FillPath(platform::EFillRule::kNonZero);
        }
    }
}
