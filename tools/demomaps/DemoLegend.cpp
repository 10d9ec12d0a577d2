// The legend of the demo maps: the styles the demo tiles use, each drawn as
// a sample of its class and named, stored as the tiles of a small series.

#include "DemoMaps.h"

#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"
#include "mapdata/Symbology.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/PainterContext.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace demo {

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 940;
constexpr int kColumns = 2;
constexpr int kTitleHeight = 60;
constexpr int kRowHeight = 125;
constexpr int kSample = 100;
// The samples are drawn on a square of this many metres, as style sheets show them.
constexpr double kSampleSide = 512;

struct SEntry {
    int nClass;
    const char* szName;
};

// The classes of the demo tiles (DemoWorld.cpp), in the legend's order.
constexpr SEntry kaEntries[] = {
    {303, "Sea"},       {110, "Coastline"}, {330, "Lake"},           {29, "River"},  {24, "Stream"},
    {7, "Index contour"}, {23, "Contour"},  {173, "Track"},          {324, "Forest"},
    {340, "Scree"},     {336, "Rocks"},     {105, "Hut"},            {12, "Peak"},
};

}  // namespace

QImage DemoLegendPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        // Y up from the bottom-left, as tiles are drawn.
        platform::CPainterContext context(image);
        for (int i = 0; i < static_cast<int>(std::size(kaEntries)); ++i) {
            const int nLeft = (i % kColumns) * (kWidth / kColumns) + 10;
            const int nTop = kTitleHeight + (i / kColumns) * kRowHeight + 10;
            context.SaveGState();
            context.TranslateCTM(nLeft, kHeight - nTop - kSample);
            context.ClipToRect(platform::CRect2D(0, 0, kSample, kSample));
            context.ScaleCTM(kSample / kSampleSide, kSample / kSampleSide);
            DrawStyleSample(&context, kaEntries[i].nClass, 0, 0, static_cast<EDrawLayer>(2), kSampleSide, nullptr);
            context.RestoreGState();
        }
        context.Flush();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, kWidth, kTitleHeight), Qt::AlignCenter, "Legend");
    font.setPixelSize(18);
    font.setBold(false);
    painter.setFont(font);
    for (int i = 0; i < static_cast<int>(std::size(kaEntries)); ++i) {
        const int nLeft = (i % kColumns) * (kWidth / kColumns) + 10;
        const int nTop = kTitleHeight + (i / kColumns) * kRowHeight + 10;
        painter.setPen(QPen(Qt::gray, 1));
        painter.drawRect(QRect(nLeft, nTop, kSample, kSample));
        painter.setPen(Qt::black);
        painter.drawText(QRect(nLeft + kSample + 10, nTop, kWidth / kColumns - kSample - 25, kSample),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, kaEntries[i].szName);
    }
    painter.end();
    return image;
}

bool WriteDemoLegends(const char* p_szResourceFolder, std::string& p_strError)
{
    const std::string strSeriesPath = std::string(p_szResourceFolder) + "/Series.dat";
    CMemoryTable table("Series");
    if (!table.LoadFromBinFile(strSeriesPath.c_str(), nullptr)) {
        p_strError = "cannot read " + strSeriesPath;
        return false;
    }
    const QImage picture = DemoLegendPicture();
    for (int iRow = 0; iRow < table.Count(); ++iRow) {
        CSourceMap series;
        series.LoadFromMemoryTable(&table, iRow);
        if (CAsciiString(series.SeriesId()).CompareNoCase("Legend") != 0)
            continue;
        series.SetPath(p_szResourceFolder);
        const int nPixels = series.SourceSegmentPixelSize().cx;
        const int g = series.AddressUnit();
        if (nPixels <= 0 || nPixels > 4096 || g <= 0 || series.Digital() || series.Encrypted()) {
            p_strError = std::string("legend ") + series.SeriesName() + " is no plain raster series";
            return false;
        }
        for (int j = 0; j * nPixels < picture.height(); ++j) {
            QImage tile(nPixels, nPixels, QImage::Format_RGB888);
            tile.fill(Qt::white);
            QPainter painter(&tile);
            painter.drawImage(0, -j * nPixels, picture);
            painter.end();
            std::vector<unsigned char> vJpeg;
            if (!EncodeJpeg(tile, vJpeg)) {
                p_strError = "cannot encode a legend tile";
                return false;
            }
            const std::string strPath = std::string(series.SourcePath()) +
                                        static_cast<const char*>(SegmentRelativeName(j * g, 0, ".jpg"));
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(strPath).parent_path(), ec);
            std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(vJpeg.data()), static_cast<std::streamsize>(vJpeg.size()));
            if (ec || !out.flush()) {
                p_strError = "cannot write " + strPath;
                return false;
            }
        }
    }
    return true;
}

}  // namespace demo
