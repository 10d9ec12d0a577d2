// Any path of lines and curves (width, caps, joins, miter limit, transform,
// clip rectangle, alpha and points, NaN, infinities and huge numbers
// included), stroked, with a fill by either rule first and a shadow when
// asked, draws into a small image in bounded time without undefined
// behaviour, and nothing lands outside the clip rectangle.
#include "FuzzNumbers.h"
#include "platform/graphics/BitmapContext.h"

#include <QImage>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    using namespace platform;
    constexpr int kWidth = 48, kHeight = 40;
    fuzzsupport::CReader in(p_data, p_nSize);
    const uint8_t nFlags = in.Byte();
    CBitmapContext context(kWidth, kHeight, nFlags & 1 ? EPixelFormat::kRGBX : EPixelFormat::kPremultipliedARGB);
    context.SetFillColor({1, 1, 1, 1});
    context.FillRect({0, 0, kWidth, kHeight});
    // A clip of whole pixels (y up), when asked for.
    const bool bClip = nFlags & 2;
    const int nClipX = in.Byte() % kWidth, nClipY = in.Byte() % kHeight;
    const int nClipW = 1 + in.Byte() % (kWidth - nClipX), nClipH = 1 + in.Byte() % (kHeight - nClipY);
    if (bClip)
        context.ClipToRect({static_cast<double>(nClipX), static_cast<double>(nClipY), static_cast<double>(nClipW),
                            static_cast<double>(nClipH)});
    const double dScale = in.Number();
    context.ScaleCTM(dScale, dScale);
    context.RotateCTM(in.Number());
    context.TranslateCTM(in.Number(), in.Number());
    context.SetLineWidth(in.Number());
    context.SetLineCap(static_cast<ELineCap>(in.Byte() % 3));
    context.SetLineJoin(static_cast<ELineJoin>(in.Byte() % 3));
    context.SetMiterLimit(in.Number());
    context.SetAlpha((in.Byte() % 5) / 4.0);
    context.SetStrokeColor({0, 0, 0, (in.Byte() % 3) / 2.0});
    context.SetFillColor({0.2, 0.4, 0.6, 1});
    if (nFlags & 16) {
        const double dX = in.Byte() % 9 - 4.0, dY = in.Byte() % 9 - 4.0;
        context.SetShadowWithColor({dX, dY}, in.Byte() % 6, CColor{0, 0, 0, 0.5});
    }
    for (int nOps = 0; in.More() && nOps < 200; ++nOps) {
        switch (in.Byte() % 5) {
        case 0: context.MoveToPoint(in.Number(), in.Number()); break;
        case 3: context.ClosePath(); break;
        case 4: {
            const double x1 = in.Number(), y1 = in.Number(), x2 = in.Number(), y2 = in.Number();
            context.AddCurveToPoint(x1, y1, x2, y2, in.Number(), in.Number());
            break;
        }
        default: context.AddLineToPoint(in.Number(), in.Number()); break;
        }
    }
    context.DrawPath(!(nFlags & 4) ? EPathDrawingMode::kStroke
                     : nFlags & 8  ? EPathDrawingMode::kEvenOddFillStroke
                                   : EPathDrawingMode::kFillStroke);
    if (bClip) {
        const QImage image = context.Image().Qt();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int yUp = kHeight - 1 - y;
                const bool bInside = x >= nClipX && x < nClipX + nClipW && yUp >= nClipY && yUp < nClipY + nClipH;
                if (!bInside && (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    abort();
            }
    }
    return 0;
}
