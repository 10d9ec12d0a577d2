// A printed page of the 3D view, read back from the PDF: the page's size,
// a lossless picture that is the off-screen 3D view of the same camera at
// that size (the camera of the checked-in 3D pictures), the margin box over
// it; and the error when the 3D view has no viewport to print from.
#include "PrintTestSupport.h"

#include "mapdata/SourceMap.h"
#include "platform/gl/OffscreenGLContext.h"
#include "printing/PrintedMapView.h"
#include "printing/PrintingWiring.h"
#include "terrain3d/3DOrografBitmapViewPort.h"

#include <QImage>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>

using namespace printtest;

namespace {

int DifferingPixels(const QImage& p_a, const QImage& p_b)
{
    const QImage a = p_a.convertToFormat(QImage::Format_RGBX8888), b = p_b.convertToFormat(QImage::Format_RGBX8888);
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += std::memcmp(a.constScanLine(y) + x * 4, b.constScanLine(y) + x * 4, 3) != 0;
    return n;
}

}  // namespace

TEST(Printed3DPage, APdfPageIsTheOffscreenViewOfTheSameCameraLossless)
{
    std::string strWhyNot;
    if (!platform::COffscreenGLContext::Create(1, 1, &strWhyNot))
        GTEST_SKIP() << "no off-screen OpenGL: " << strWhyNot;
    CPrintRun r({"Topo50"});
    // A page of the 3D pictures' view, 320 x 240 points.
    r.Printers().Add("Card", "Card", {{320, 240}, platform::CRect2D(0, 0, 320, 240)});
    r.Options().SetMapPrinterName("Card");
    r.Options().SetMapPrinterPaperSize("Card");
    CSourceMap* pSeries = r.View().ViewPort()->SourceMap();
    C3DOrografViewPort screen(pSeries, false);
    screen.SetCGViewPort(platform::CRect2D(0, 0, 320, 240));
    screen.SetOptions(&r.Options());
    C3DVector vOblique(-0.4, 0.35, -0.8, 1);
    screen.SetInitialScene(CProjectedPoint(1690000, 5652000), 2000, &vOblique, nullptr);

    C3DRunning view3D;
    SViewCompanions companions = r.View().Companions();
    companions.p3D = &view3D;
    r.View().SetCompanions(companions);
    RegisterPrinting3DPages();
    testsupport::CTempFolder folder;
    const std::string strPdf = folder.File("3d.pdf");

    // The 3D view without a viewport: nothing to print, and said so.
    r.run.System().alerts.Expect(0);
    EXPECT_FALSE(r.pPrint->SaveToPDF(strPdf));
    ASSERT_EQ(r.run.Alerts().size(), 1u);
    EXPECT_EQ(r.run.Alerts()[0].strMessage, "A page of the 3D view cannot be printed.");

    view3D.pViewPort = &screen;
    view3D.ptCenter = screen.LookAtLast();
    const bool bSaved = r.pPrint->SaveToPDF(strPdf);
    PrintedMapView::Set3DPageMaker({});
    companions.p3D = nullptr;
    r.View().SetCompanions(companions);
    ASSERT_TRUE(bSaved);
    EXPECT_EQ(r.run.Alerts().size(), 1u);
    KeepForLooking(strPdf, "3d-page.pdf");

    const std::string strInfo = ToolOutput("pdfinfo", {strPdf});
    EXPECT_NE(strInfo.find(" 320 x 240 pts\n"), std::string::npos) << strInfo;
    const std::string strImages = ToolOutput("pdfimages", {"-list", strPdf});
    EXPECT_EQ(strImages.find("jpeg"), std::string::npos) << strImages;
    // 300 dots to the inch: 320 x 240 points are 1333 x 1000 pixels.
    EXPECT_TRUE(QRegularExpression("\\s1333\\s+1000\\s").match(QString::fromStdString(strImages)).hasMatch())
        << strImages;

    // The same camera and size rendered off screen directly.
    C3DOrografBitmapViewPort reference(pSeries, false);
    reference.SetPrinterViewPort(true);
    reference.SetCGViewPort(platform::CRect2D(0, 0, 320, 240));
    reference.SetBitmapScale(25.0 / 6.0);
    reference.SetOptions(&r.Options());
    reference.SetCacheSegments(true);
    reference.SetViewHiddenFeatures(false);
    C3DVector vDirection = screen.DirectionToEyeLast();
    reference.SetInitialScene(screen.LookAtLast(), screen.ClearanceLast(), &vDirection, nullptr);
    ASSERT_TRUE(reference.DrawBitmap());
    const QImage expected(reference.Pixels().data(), reference.ImageWidth(), reference.ImageHeight(),
                          reference.ImageWidth() * 4, QImage::Format_RGB32);

    ToolOutput("pdfimages", {"-png", strPdf, folder.File("img")});
    const QImage picture(QString::fromStdString(folder.File("img-000.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(DifferingPixels(picture, expected), 0);

    // The page as a reader sees it: the picture, the margin text over it.
    const QImage page = RenderPage(strPdf, 300, folder.File("page"));
    ASSERT_EQ(page.height(), 1000);
    EXPECT_NE(page.pixel(50, 900), page.pixel(page.width() - 50, 900));
    // The margin box, white, at the top centre.
    EXPECT_EQ(page.pixel(page.width() / 2, 2), qRgb(255, 255, 255));
    const std::string strText = ToolOutput("pdftotext", {"-layout", strPdf, "-"});
    EXPECT_NE(strText.find("Scale 1:50000"), std::string::npos) << strText;
}
