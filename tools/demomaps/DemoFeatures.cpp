/*
 * Turns demo map features into compact binary records and cuts them to rectangular tiles.
 * WriteFeatureRecord writes a feature's header, its capped attribute lists, its text and its
 * paths. After the first point of each path, it stores the points as byte deltas, short deltas or
 * full integers, whichever PointEncoding finds wide enough for every step. ClipFeatureToTile
 * copies a feature and keeps only its paths inside a tile: single points by a half-open test,
 * polygon rings through ClipRing, and lines through ClipLine, which clips each segment with
 * ClipSegment and may split one line into several paths.
 */
#include "DemoMaps.h"

#include "foundation/ByteStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace demo {

// ------------------------------------------------------------------ records

namespace {

// Picks one encoding for a whole path from its widest step: 0 when every step fits a signed byte,
// 1 when every step fits a short, 2 for absolute points. Steps are computed in long long, so
// subtracting two ints cannot overflow. For example, a step of (100, -50) keeps 0, a step of (200,
// 0) gives 1, and a step of (40000, 0) returns 2 at once.
int PointEncoding(const std::vector<SDemoPoint>& p_vPath)
{
    int nEncoding = 0;
    for (size_t i = 1; i < p_vPath.size(); ++i) {
        const long long dx = static_cast<long long>(p_vPath[i].nEast) - p_vPath[i - 1].nEast;
        const long long dy = static_cast<long long>(p_vPath[i].nNorth) - p_vPath[i - 1].nNorth;
        const long long d = std::max(std::llabs(dx), std::llabs(dy));
        if (d > 32767 || dx < -32768 || dy < -32768)
            return 2;
        if (dx < -128 || dx > 127 || dy < -128 || dy > 127)
            nEncoding = 1;
    }
    return nEncoding;
}

}  // namespace

// The field order is the record format: id, class, two flags, the numeric and text counts, the
// attributes, the text block, then the paths.
void WriteFeatureRecord(CByteStream& p_stream, const SDemoFeature& p_feature)
{
    p_stream.WriteInteger(p_feature.nId);
    p_stream.WriteShort(static_cast<short>(p_feature.nClass));
    p_stream.WriteBool(p_feature.bPolygon);
    p_stream.WriteBool(p_feature.bSelectable);
    // Each count is one byte, so a longer list is cut to 255 entries. The loops below stop at the
    // same limit, so the count and the entries agree.
    p_stream.WriteChar(static_cast<char>(std::min<size_t>(p_feature.vNumeric.size(), 255)));
    p_stream.WriteChar(static_cast<char>(std::min<size_t>(p_feature.vText.size(), 255)));
    for (size_t i = 0; i < p_feature.vNumeric.size() && i < 255; ++i) {
        p_stream.WriteShort(p_feature.vNumeric[i].first);
        const float f = p_feature.vNumeric[i].second;
        // The float goes out as its four raw bytes in host byte order.
        p_stream.Write(&f, 4);
    }
    for (size_t i = 0; i < p_feature.vText.size() && i < 255; ++i) {
        p_stream.WriteShort(p_feature.vText[i].first);
        p_stream.WriteRawMBSString(p_feature.vText[i].second.c_str());
    }
    p_stream.WriteRawMBSString(p_feature.strTextBlock.c_str());
    p_stream.WriteShort(static_cast<short>(p_feature.vPaths.size()));
    for (const std::vector<SDemoPoint>& vPath : p_feature.vPaths) {
        // An empty path is written as just its zero count, with no encoding byte and no points.
        p_stream.WriteShort(static_cast<short>(vPath.size()));
        if (vPath.empty())
            continue;
        const int nEncoding = PointEncoding(vPath);
        p_stream.WriteChar(static_cast<char>(nEncoding));
        p_stream.WriteInteger(vPath[0].nEast);
        p_stream.WriteInteger(vPath[0].nNorth);
        for (size_t i = 1; i < vPath.size(); ++i) {
            // The narrowing casts below keep each step exact because PointEncoding has checked
            // every step against the chosen width.
            const int dx = vPath[i].nEast - vPath[i - 1].nEast, dy = vPath[i].nNorth - vPath[i - 1].nNorth;
            if (nEncoding == 0) {
                p_stream.WriteChar(static_cast<char>(dx));
                p_stream.WriteChar(static_cast<char>(dy));
            } else if (nEncoding == 1) {
                p_stream.WriteShort(static_cast<short>(dx));
                p_stream.WriteShort(static_cast<short>(dy));
            } else {
                // Encoding 2 stores each point whole instead of as a delta.
                p_stream.WriteInteger(vPath[i].nEast);
                p_stream.WriteInteger(vPath[i].nNorth);
            }
        }
    }
}

// ------------------------------------------------------------------ clipping

namespace {

// The rectangle is north up, so b lies below t.
struct SRect {
    double l, b, r, t;
};

SDemoPoint Rounded(double x, double y)
{
    return SDemoPoint{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

// Skips a point equal to the previous one, which rounding clipped points can produce.
void AppendPoint(std::vector<SDemoPoint>& p_v, SDemoPoint p_pt)
{
    if (p_v.empty() || !(p_v.back() == p_pt))
        p_v.push_back(p_pt);
}

// Liang-Barsky: the part of a segment inside the rectangle, as parameters.
bool ClipSegment(double x0, double y0, double x1, double y1, const SRect& p_rect, double& t0, double& t1)
{
    // t0 and t1 are fractions along the segment; each edge raises t0 where the segment enters or
    // lowers t1 where it leaves. Example: x from -10 to 10 at y 5, against l 0, r 20, b 0, t 10.
    // The left edge gives t0 = -10 / -20 = 0.5. The right edge gives 30 / 20 = 1.5, which leaves
    // t1 at 1. The bottom and top edges have p 0 and q 5, so they pass.
    t0 = 0;
    t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - p_rect.l, p_rect.r - x0, y0 - p_rect.b, p_rect.t - y0};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge and outside it can never enter.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    // The test is strict, so a segment that only touches the rectangle at one point is dropped.
    return t0 < t1;
}

// Appends each run of two or more connected clipped points to p_vOut without clearing it, so the
// caller's paths gain one entry per run.
void ClipLine(const std::vector<SDemoPoint>& p_v, const SRect& p_rect, std::vector<std::vector<SDemoPoint>>& p_vOut)
{
    std::vector<SDemoPoint> vRun;
    for (size_t i = 1; i < p_v.size(); ++i) {
        const double x0 = p_v[i - 1].nEast, y0 = p_v[i - 1].nNorth, x1 = p_v[i].nEast, y1 = p_v[i].nNorth;
        double t0 = 0, t1 = 0;
        if (!ClipSegment(x0, y0, x1, y1, p_rect, t0, t1)) {
            if (vRun.size() >= 2)
                p_vOut.push_back(vRun);
            vRun.clear();
            continue;
        }
        const SDemoPoint a = Rounded(x0 + (x1 - x0) * t0, y0 + (y1 - y0) * t0);
        const SDemoPoint b = Rounded(x0 + (x1 - x0) * t1, y0 + (y1 - y0) * t1);
        // A clipped start that differs from the run's last point means the line re-entered
        // elsewhere, so the old run is closed first.
        if (!vRun.empty() && !(vRun.back() == a)) {
            if (vRun.size() >= 2)
                p_vOut.push_back(vRun);
            vRun.clear();
        }
        AppendPoint(vRun, a);
        AppendPoint(vRun, b);
        // A t1 below 1 means the segment leaves the rectangle here, so the run ends at the exit
        // point.
        if (t1 < 1) {
            if (vRun.size() >= 2)
                p_vOut.push_back(vRun);
            vRun.clear();
        }
    }
    if (vRun.size() >= 2)
        p_vOut.push_back(vRun);
}

// Sutherland-Hodgman against one edge of the rectangle at a time.
std::vector<SDemoPoint> ClipRing(const std::vector<SDemoPoint>& p_v, const SRect& p_rect)
{
    // Works in doubles so that crossing points are rounded only once, at the end.
    std::vector<std::pair<double, double>> v;
    for (const SDemoPoint& pt : p_v)
        v.emplace_back(pt.nEast, pt.nNorth);
    for (int nEdge = 0; nEdge < 4 && !v.empty(); ++nEdge) {
        auto inside = [&](const std::pair<double, double>& p) {
            switch (nEdge) {
            case 0: return p.first >= p_rect.l;
            case 1: return p.first <= p_rect.r;
            case 2: return p.second >= p_rect.b;
            default: return p.second <= p_rect.t;
            }
        };
        auto cross = [&](const std::pair<double, double>& a, const std::pair<double, double>& b) {
            double t = 0;
            switch (nEdge) {
            // This is only reached when prev and cur lie on opposite sides of the edge, so the
            // divisor is never zero.
            case 0: t = (p_rect.l - a.first) / (b.first - a.first); break;
            case 1: t = (p_rect.r - a.first) / (b.first - a.first); break;
            case 2: t = (p_rect.b - a.second) / (b.second - a.second); break;
            default: t = (p_rect.t - a.second) / (b.second - a.second); break;
            }
            return std::make_pair(a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t);
        };
        std::vector<std::pair<double, double>> vOut;
        for (size_t i = 0; i < v.size(); ++i) {
            const auto& cur = v[i];
            // For index 0 the predecessor is the last vertex, which treats the ring as closed
            // whether or not it repeats its first point.
            const auto& prev = v[(i + v.size() - 1) % v.size()];
            if (inside(cur)) {
                if (!inside(prev))
                    vOut.push_back(cross(prev, cur));
                vOut.push_back(cur);
            } else if (inside(prev)) {
                vOut.push_back(cross(prev, cur));
            }
        }
        v.swap(vOut);
    }
    std::vector<SDemoPoint> vResult;
    for (const auto& p : v)
        AppendPoint(vResult, Rounded(p.first, p.second));
    // Removes repeated closing points; a ring with fewer than three distinct points has no area
    // and comes back empty.
    while (vResult.size() > 1 && vResult.front() == vResult.back())
        vResult.pop_back();
    if (vResult.size() < 3)
        vResult.clear();
    return vResult;
}

}  // namespace

bool ClipFeatureToTile(const SDemoFeature& p_feature, int p_nLeft, int p_nTop, int p_nRight, int p_nBottom,
                       SDemoFeature& p_piece)
{
    p_piece = p_feature;
    p_piece.vPaths.clear();
    const SRect rect{double(p_nLeft), double(p_nBottom), double(p_nRight), double(p_nTop)};
    for (size_t iPath = 0; iPath < p_feature.vPaths.size(); ++iPath) {
        const std::vector<SDemoPoint>& v = p_feature.vPaths[iPath];
        // A single point belongs to a tile that includes its west and north edges but not its east
        // and south ones, so a point on an edge shared by two tiles lands in one of them.
        if (v.size() == 1) {
            const SDemoPoint& pt = v[0];
            if (pt.nEast >= p_nLeft && pt.nEast < p_nRight && pt.nNorth > p_nBottom && pt.nNorth <= p_nTop)
                p_piece.vPaths.push_back(v);
        } else if (p_feature.bPolygon) {
            std::vector<SDemoPoint> vRing = ClipRing(v, rect);
            if (!vRing.empty())
                p_piece.vPaths.push_back(std::move(vRing));
            else if (iPath == 0)
                return false;  // the outer ring misses the tile, so its holes do too
        } else {
            // A line may come back as several paths or as none.
            ClipLine(v, rect, p_piece.vPaths);
        }
    }
    return !p_piece.vPaths.empty();
}

}  // namespace demo
