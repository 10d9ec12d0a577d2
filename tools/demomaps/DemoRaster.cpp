// The pictures of the raster demo series: tinted, hill-shaded terrain with
// the features drawn over it and the names placed clear of each other. The
// legend draws its samples with the same painters.

#include "DemoRaster.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Names: 11 pixels high with a white halo 2.5 pixels wide.
constexpr int kNamePixels = 11;
// The halo is a stroke of this width centred on the letters' outline, so only half of it reaches
// outside them; PlaceRasterNames grows the letters' box by that half on every side.
constexpr double kHaloWidth = 2.5;
// Between a name and its symbol, and between two names (pixels).
constexpr double kNameGap = 2;
// Each candidate box is grown by half of this on every side, so two placed names, each grown by
// half, stay at least this far apart; the half is taken off again before the box is stored.
constexpr double kNameSpacing = 1;
// A name that finds no room beside its point stands off it, on a leader,
// by up to this many of its heights.
constexpr int kLeaderLines = 3;
// Half the side of the hut's square and of the peak's triangle, and their
// outline's width (pixels).
constexpr double kHutHalfSide = 3;
// The peak's triangle reaches this far up and to either side, but only three quarters of it
// downwards, so this half side bounds it.
constexpr double kPeakHalfSide = 4;
constexpr double kSymbolOutline = 1;

// Every stroked line gets round caps and joins, so line ends and the corners of paths show no
// square spikes.
QPen Pen(QColor p_colour, double p_dWidth, Qt::PenStyle p_eStyle = Qt::SolidLine)
{
    return QPen(p_colour, p_dWidth, p_eStyle, Qt::RoundCap, Qt::RoundJoin);
}

// Each part of the feature becomes a subpath from its first point, and polygon parts are closed.
// Odd-even filling makes a ring lying inside another ring a hole when the path is filled.
QPainterPath PathOf(const SDemoFeature& p_feature, const QTransform& p_toPixels)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const std::vector<SDemoPoint>& v : p_feature.vPaths) {
        if (v.empty())
            continue;
        // Starting a new subpath keeps the feature's separate parts from being joined by a line.
        path.moveTo(p_toPixels.map(QPointF(v[0].nEast, v[0].nNorth)));
        for (size_t i = 1; i < v.size(); ++i)
            path.lineTo(p_toPixels.map(QPointF(v[i].nEast, v[i].nNorth)));
        if (p_feature.bPolygon)
            path.closeSubpath();
    }
    return path;
}

// The size is set in pixels, not points, so that the names' height does not depend on the image's
// resolution; water names are italic.
QFont NameFont(EDemoName p_eKind)
{
    QFont font;
    font.setPixelSize(kNamePixels);
    font.setItalic(IsWaterName(p_eKind));
    return font;
}

QString NameText(const std::string& p_strText)
{
    // One line: a peak's height follows its name.
    QString str = QString::fromUtf8(p_strText.c_str());
    // A tab becomes a space, so "Name\t2345" is drawn as "Name 2345"; addText draws the whole
    // string on one baseline.
    str.replace('\t', ' ');
    return str;
}

// How far the symbol drawn at a hut's or a peak's point reaches from it,
// outline included; 0 for none.
double SymbolHalfSide(unsigned short p_nClass)
{
    // Only huts and peaks have symbols. Half the outline is added because the outline stroke is
    // centred on the symbol's edge: a hut reaches 3 + 0.5 = 3.5 pixels and a peak 4.5.
    const double d = p_nClass == kClassHut ? kHutHalfSide : p_nClass == kClassPeak ? kPeakHalfSide : 0;
    return d > 0 ? d + kSymbolOutline / 2 : 0;
}

// A name kind maps to the class whose symbol it labels, so a hut's or peak's name keeps clear of
// its own symbol; other kinds reach 0.
double SymbolHalfSide(EDemoName p_eKind)
{
    return SymbolHalfSide(p_eKind == EDemoName::kHut ? kClassHut : p_eKind == EDemoName::kPeak ? kClassPeak : 0);
}

}  // namespace

// Heights between two stops are interpolated linearly. For example, 600 m lies halfway between 300
// and 900, so t = 0.5 and the colour is (210 + 0.5·16, 230 − 0.5·6, 178 − 0.5·2) = (218, 227,
// 177).
QColor RasterLandColour(double p_dHeight)
{
    if (p_dHeight < 0)
        return QColor(160, 200, 235);
    struct SStop {
        double h;
        int r, g, b;
    };
    static const SStop s_a[] = {{0, 196, 224, 170},   {300, 210, 230, 178}, {900, 226, 224, 176},
                                {1500, 214, 200, 168}, {2000, 200, 190, 180}, {2600, 246, 246, 246}};
    // Only a height of exactly 0 reaches this case, because negative heights have already returned
    // the sea's colour.
    if (p_dHeight <= s_a[0].h)
        return QColor(s_a[0].r, s_a[0].g, s_a[0].b);
    for (size_t i = 1; i < std::size(s_a); ++i) {
        if (p_dHeight <= s_a[i].h) {
            const double t = (p_dHeight - s_a[i - 1].h) / (s_a[i].h - s_a[i - 1].h);
            return QColor(static_cast<int>(s_a[i - 1].r + t * (s_a[i].r - s_a[i - 1].r)),
                          static_cast<int>(s_a[i - 1].g + t * (s_a[i].g - s_a[i - 1].g)),
                          static_cast<int>(s_a[i - 1].b + t * (s_a[i].b - s_a[i - 1].b)));
        }
    }
    // Above the last stop, 2600 m, the colour stays that stop's white.
    return QColor(s_a[std::size(s_a) - 1].r, s_a[std::size(s_a) - 1].g, s_a[std::size(s_a) - 1].b);
}

int RasterHatch(unsigned short p_nClass)
{
    static const Qt::BrushStyle s_aStyles[] = {Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern,
                                               Qt::DiagCrossPattern, Qt::HorPattern, Qt::VerPattern};
    // The modulo gives every class number one of the six styles, so classes six apart share a
    // hatch; for example, class 14 gives 14 % 6 = 2, the cross pattern.
    return s_aStyles[p_nClass % std::size(s_aStyles)];
}

bool DrawRasterFeature(QPainter& p_painter, const SDemoFeature& p_feature, const QTransform& p_toPixels,
                       bool p_bSmallScale)
{
    QPainter& painter = p_painter;
    const SDemoFeature& f = p_feature;
    // The pen and brush are reset first so that nothing set for the previous feature carries over
    // to this one.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::NoPen);
    switch (f.nClass) {
    case kClassSea:
    case kClassLand: return false;  // land and sea are in the terrain colours
    case kClassCoastline:
        painter.setPen(Pen(QColor(40, 100, 160), 1.2));
        painter.drawPath(PathOf(f, p_toPixels));
        return true;
    case kClassForest: painter.fillPath(PathOf(f, p_toPixels), QColor(90, 160, 80, 70)); return true;
    case kClassScree:
        painter.fillPath(PathOf(f, p_toPixels), QBrush(QColor(120, 110, 100, 120), Qt::Dense6Pattern));
        return true;
    case kClassRocks:
        painter.fillPath(PathOf(f, p_toPixels), QBrush(QColor(90, 80, 70, 140), Qt::Dense5Pattern));
        return true;
    // The fill goes first and the outline is stroked over it, so the shore line stays visible on
    // top of the water.
    case kClassLake: {
        const QPainterPath path = PathOf(f, p_toPixels);
        painter.fillPath(path, QColor(150, 200, 240));
        painter.setPen(Pen(QColor(40, 100, 160), 1));
        painter.drawPath(path);
        return true;
    }
    case kClassContour:
        if (p_bSmallScale)
            return false;
        painter.setPen(Pen(QColor(190, 130, 70), 0.6));
        painter.drawPath(PathOf(f, p_toPixels));
        return true;
    case kClassIndexContour:
        // Index contours stay at small scales but are drawn at the thinner width of the ordinary
        // contours.
        painter.setPen(Pen(QColor(170, 110, 50), p_bSmallScale ? 0.6 : 1.2));
        painter.drawPath(PathOf(f, p_toPixels));
        return true;
    case kClassRiver:
    case kClassStream:
        painter.setPen(Pen(QColor(50, 120, 220), f.nClass == kClassRiver ? 1.8 : 1.0));
        painter.drawPath(PathOf(f, p_toPixels));
        return true;
    case kClassRoad: {
        const QPainterPath path = PathOf(f, p_toPixels);
        painter.setPen(Pen(QColor(60, 30, 20), 3.2));
        painter.drawPath(path);
        painter.setPen(Pen(QColor(230, 80, 50), 2.0));
        painter.drawPath(path);
        return true;
    }
    case kClassTrack:
        if (p_bSmallScale)
            return false;
        painter.setPen(Pen(QColor(40, 40, 40), 1.0, Qt::DashLine));
        painter.drawPath(PathOf(f, p_toPixels));
        return true;
    case kClassHut:
    case kClassPeak: {
        // Only the first point of the first part places a symbol; a hut or peak with no point
        // draws nothing.
        if (f.vPaths.empty() || f.vPaths[0].empty())
            return false;
        const QPointF pt = p_toPixels.map(QPointF(f.vPaths[0][0].nEast, f.vPaths[0][0].nNorth));
        painter.setPen(Pen(QColor(0, 0, 0), kSymbolOutline));
        if (f.nClass == kClassHut) {
            painter.setBrush(QColor(220, 40, 30));
            // The square is 2 × 3 = 6 pixels on a side and centred on the point.
            painter.drawRect(QRectF(pt.x() - kHutHalfSide, pt.y() - kHutHalfSide, 2 * kHutHalfSide, 2 * kHutHalfSide));
        } else {
            painter.setBrush(QColor(0, 0, 0));
            const double d = kPeakHalfSide;
            // The apex is d above the point, and the base is d·3/4, that is 3 pixels, below it,
            // running from d left to d right.
            const QPointF a[3] = {pt + QPointF(0, -d), pt + QPointF(d, d * 3 / 4), pt + QPointF(-d, d * 3 / 4)};
            painter.drawPolygon(a, 3);
        }
        // The brush is cleared again, leaving the painter as the start of this function sets it.
        painter.setBrush(Qt::NoBrush);
        return true;
    }
    default:
        // Names are placed apart (PlaceRasterNames); the other land cover
        // gets a hatch of its own per class.
        if (!f.bPolygon)
            return false;
        {
            // Open lines of classes without a case of their own have already returned; only
            // polygons get the hatch and outline.
            const QPainterPath path = PathOf(f, p_toPixels);
            const auto eHatch = static_cast<Qt::BrushStyle>(RasterHatch(f.nClass));
            painter.fillPath(path, QBrush(QColor(110, 120, 60, 150), eHatch));
            painter.setPen(Pen(QColor(110, 120, 60), 0.8));
            painter.drawPath(path);
        }
        return true;
    }
}

std::vector<SRasterName> PlaceRasterNames(const SDemoWorld& p_world, double p_dMetresPerPixel, bool p_bSmallScale)
{
    // Placement works in ground metres: every size given in pixels is multiplied by m, the metres
    // per pixel.
    const double m = p_dMetresPerPixel;
    CDemoNamePlacer placer;
    // The huts' and peaks' symbols stay uncovered.
    for (const SDemoFeature& f : p_world.vFeatures) {
        // At 10 m per pixel a hut's obstacle reaches 3.5 × 10 = 35 m from its point, a box 70 m
        // square.
        const double d = SymbolHalfSide(f.nClass) * m;
        if (d > 0 && !f.vPaths.empty() && !f.vPaths[0].empty()) {
            const SDemoPoint pt = f.vPaths[0][0];
            placer.AddObstacle(SDemoBox{pt.nEast - d, pt.nNorth - d, pt.nEast + d, pt.nNorth + d});
        }
    }
    std::vector<SRasterName> vNames;
    for (const SDemoName& name : p_world.vNames) {
        // At small scales, hut and peak names are skipped before they are measured, so they take
        // no room from other names.
        if (p_bSmallScale && (name.eKind == EDemoName::kHut || name.eKind == EDemoName::kPeak))
            continue;
        const QString str = NameText(name.strText);
        QPainterPath text;
        // The text is laid out at the origin, so its bounding box is given relative to the start
        // of the first letter's baseline.
        text.addText(QPointF(0, 0), NameFont(name.eKind), str);
        // The letters' box with the halo round them, pixels from the first
        // letter's baseline, y down.
        const QRectF rectInk = text.boundingRect().adjusted(-kHaloWidth / 2, -kHaloWidth / 2, kHaloWidth / 2,
                                                            kHaloWidth / 2);
        const double w = rectInk.width() * m, h = rectInk.height() * m;
        // For a hut with a radius of 0 at 10 m per pixel, this is (3.5 + 2) × 10 = 55 m from the
        // point.
        const double dNear = name.nRadius + (SymbolHalfSide(name.eKind) + kNameGap) * m;
        std::vector<SDemoBox> vCandidates = BoxesAround(name.pt.nEast, name.pt.nNorth, w, h, dNear);
        // The boxes beside the point come first, so any index at or past nNear belongs to a
        // position on a leader.
        const size_t nNear = vCandidates.size();
        // Standing off: one, two, then three of its lines farther out.
        for (int nLines = 1; nLines <= kLeaderLines; ++nLines)
            for (const SDemoBox& box : BoxesAround(name.pt.nEast, name.pt.nNorth, w, h, dNear + nLines * h))
                vCandidates.push_back(box);
        for (SDemoBox& box : vCandidates)
            box = box.Grown(kNameSpacing * m / 2);
        // Names are placed in the world's order, so an earlier name takes room before a later one;
        // a negative index means no candidate fits and the name is left out.
        const int iTaken = placer.Place(vCandidates);
        if (iTaken < 0)
            continue;
        SRasterName placed;
        placed.eKind = name.eKind;
        placed.strText = name.strText;
        // Shrinking by the same half spacing gives back the box of the letters and their halo
        // alone.
        placed.box = vCandidates[static_cast<size_t>(iTaken)].Grown(-kNameSpacing * m / 2);
        // The ink box's left and top are offsets from the baseline origin, with y down. With a top
        // of −10 pixels at 10 m per pixel, the baseline lies 100 m below the box's top.
        placed.dBaselineEast = placed.box.dLeft - rectInk.left() * m;
        placed.dBaselineNorth = placed.box.dTop + rectInk.top() * m;
        placed.bLeader = static_cast<size_t>(iTaken) >= nNear;
        placed.ptNamed = name.pt;
        // The leader starts at the symbol's edge, without the name gap, so it touches the symbol.
        placed.dLeaderFrom = name.nRadius + SymbolHalfSide(name.eKind) * m;
        vNames.push_back(placed);
    }
    return vNames;
}

void DrawRasterName(QPainter& p_painter, const SRasterName& p_name, const QTransform& p_toPixels)
{
    if (p_name.bLeader) {
        // From the edge of what it names to the nearest point of the name.
        const double e = std::clamp(double(p_name.ptNamed.nEast), p_name.box.dLeft, p_name.box.dRight);
        const double n = std::clamp(double(p_name.ptNamed.nNorth), p_name.box.dBottom, p_name.box.dTop);
        const double dx = e - p_name.ptNamed.nEast, dy = n - p_name.ptNamed.nNorth;
        const double d = std::hypot(dx, dy);
        // The leader is drawn only when the box lies beyond its starting distance. t shortens the
        // vector to that distance: with d = 200 m and dLeaderFrom = 50 m, t is 0.25.
        if (d > p_name.dLeaderFrom) {
            const double t = p_name.dLeaderFrom / d;
            p_painter.setPen(Pen(QColor(60, 60, 60), 0.8));
            p_painter.drawLine(p_toPixels.map(QPointF(p_name.ptNamed.nEast + dx * t, p_name.ptNamed.nNorth + dy * t)),
                               p_toPixels.map(QPointF(e, n)));
        }
    }
    QPainterPath text;
    text.addText(p_toPixels.map(QPointF(p_name.dBaselineEast, p_name.dBaselineNorth)), NameFont(p_name.eKind),
                 NameText(p_name.strText));
    // The translucent white halo is stroked before the letters are filled, so the letters lie on
    // top of it.
    p_painter.strokePath(text, QPen(QColor(255, 255, 255, 200), kHaloWidth));
    p_painter.fillPath(text, IsWaterName(p_name.eKind) ? QColor(30, 90, 170) : QColor(20, 20, 20));
}

QImage RenderRasterTile(const CDemoTerrain& p_terrain, const SDemoWorld& p_world,
                        const std::vector<SRasterName>& p_vNames, int p_nLeft, int p_nTop, int p_nRight,
                        int p_nBottom, int p_nPixels, bool p_bSmallScale)
{
    const int n = p_nPixels;
    // These are the ground metres per pixel; the tile's top is north of its bottom, so dy is
    // positive.
    const double dx = double(p_nRight - p_nLeft) / n, dy = double(p_nTop - p_nBottom) / n;
    // Heights are taken at the (n+1)² pixel corners; each pixel then averages its four corners,
    // and neighbouring pixels share corner samples.
    std::vector<double> vCorner(static_cast<size_t>(n + 1) * (n + 1));
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            vCorner[static_cast<size_t>(y) * (n + 1) + x] = p_terrain.Height(p_nLeft + x * dx, p_nTop - y * dy);
    // The format gives three bytes per pixel in red, green, blue order, which is how the rows are
    // filled below.
    QImage image(n, n, QImage::Format_RGB888);
    // The vector's length is about 1 (0.25 + 0.36 + 0.3844 ≈ 0.994). Negative x points west and
    // positive y points north.
    const double lx = -0.5, ly = 0.6, lz = 0.62;  // light from the north-west
    for (int y = 0; y < n; ++y) {
        uchar* pRow = image.scanLine(y);
        for (int x = 0; x < n; ++x) {
            const double a = vCorner[static_cast<size_t>(y) * (n + 1) + x];
            const double b = vCorner[static_cast<size_t>(y) * (n + 1) + x + 1];
            const double c = vCorner[static_cast<size_t>(y + 1) * (n + 1) + x];
            const double d = vCorner[static_cast<size_t>(y + 1) * (n + 1) + x + 1];
            const double h = (a + b + c + d) / 4;
            QColor colour = RasterLandColour(h);
            // Sea pixels, with a negative average height, keep their flat colour without shading.
            if (h >= 0) {
                // a and b are the northern corners, so gy is positive where the ground rises to
                // the north. Each sum holds two differences, so dividing by 2·dx gives their mean
                // slope per metre.
                const double gx = ((b + d) - (a + c)) / (2 * dx), gy = ((a + b) - (c + d)) / (2 * dy);
                const double dLength = std::sqrt(gx * gx + gy * gy + 1);
                // The surface normal (−gx, −gy, 1) is divided by its length and dotted with the
                // light. Flat ground gives 0.62, so its shade is 0.55 + 0.6 × 0.62 ≈ 0.92.
                const double dLight = (-gx * lx - gy * ly + lz) / dLength;
                const double dShade = std::clamp(0.55 + 0.6 * dLight, 0.45, 1.15);
                colour = QColor(std::min(255, static_cast<int>(colour.red() * dShade)),
                                std::min(255, static_cast<int>(colour.green() * dShade)),
                                std::min(255, static_cast<int>(colour.blue() * dShade)));
            }
            pRow[3 * x] = static_cast<uchar>(colour.red());
            pRow[3 * x + 1] = static_cast<uchar>(colour.green());
            pRow[3 * x + 2] = static_cast<uchar>(colour.blue());
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // This maps east to x = (E − left)/dx and north to y = (top − N)/dy, turning the map's
    // north-up ground into the image's y-down pixels.
    const QTransform toPixels(1 / dx, 0, 0, -1 / dy, -p_nLeft / dx, p_nTop / dy);
    const QRectF rectTile(p_nLeft, p_nBottom, p_nRight - p_nLeft, p_nTop - p_nBottom);
    for (const SDemoFeature& f : p_world.vFeatures) {
        QRectF rectFeature;
        for (const std::vector<SDemoPoint>& v : f.vPaths)
            for (const SDemoPoint& pt : v)
                rectFeature |= QRectF(pt.nEast, pt.nNorth, 0.001, 0.001);
        // Only features whose bounds come within 600 m of the tile are drawn; the others are
        // skipped.
        if (rectFeature.adjusted(-600, -600, 600, 600).intersects(rectTile))
            DrawRasterFeature(painter, f, toPixels, p_bSmallScale);
    }
    // Every name that reaches into the tile, whichever tile its point is in:
    // a name across a tile edge is printed whole.
    const SDemoBox boxTile{double(p_nLeft), double(p_nBottom), double(p_nRight), double(p_nTop)};
    for (const SRasterName& name : p_vNames) {
        SDemoBox box = name.box;
        // A name on a leader has its box stretched to the named point, so a tile that holds only
        // part of the leader still draws it.
        if (name.bLeader) {
            box.dLeft = std::min(box.dLeft, double(name.ptNamed.nEast));
            box.dRight = std::max(box.dRight, double(name.ptNamed.nEast));
            box.dBottom = std::min(box.dBottom, double(name.ptNamed.nNorth));
            box.dTop = std::max(box.dTop, double(name.ptNamed.nNorth));
        }
        // The box is grown by two pixels' worth of metres before the overlap test.
        if (box.Grown(2 * dx).Overlaps(boxTile))
            DrawRasterName(painter, name, toPixels);
    }
    // The painter is ended before the image is returned, which finishes all its drawing into the
    // image.
    painter.end();
    return image;
}

}  // namespace demo
