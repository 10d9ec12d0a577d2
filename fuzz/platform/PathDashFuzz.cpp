// Any path, dash pattern and phase (NaN, infinities and huge numbers
// included) flattens and dashes in bounded time without undefined behaviour,
// and the dashes stay within the path's bounds.
#include "FuzzNumbers.h"
#include "platform/geometry/Path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    using namespace platform;
    fuzzsupport::CReader in(p_data, p_nSize);
    std::vector<double> adDash;
    for (int n = in.Byte() % 5; n > 0; --n)
        adDash.push_back(in.Number());
    const double dPhase = in.Number();
    CPath path;
    for (int nOps = 0; in.More() && nOps < 64; ++nOps) {
        switch (in.Byte() % 7) {
        case 0: path.MoveTo(in.Number(), in.Number()); break;
        case 1: path.LineTo(in.Number(), in.Number()); break;
        case 2: {
            const double a = in.Number(), b = in.Number(), c = in.Number(), d = in.Number();
            path.CurveTo(a, b, c, d, in.Number(), in.Number());
            break;
        }
        case 3: {
            const double x = in.Number(), y = in.Number(), r = in.Number(), s = in.Number();
            path.AddArc(x, y, r, s, in.Number(), in.Byte() & 1);
            break;
        }
        case 4: path.AddRect({in.Number(), in.Number(), in.Number(), in.Number()}); break;
        case 5: path.AddEllipse({in.Number(), in.Number(), in.Number(), in.Number()}); break;
        default: path.Close(); break;
        }
    }
    const CPath dashed = DashPath(path, adDash, dPhase, 0.25);
    const CRect2D bounds = path.Bounds();
    bool bFinite = std::isfinite(bounds.MinX()) && std::isfinite(bounds.MaxX()) && std::isfinite(bounds.MinY()) &&
                   std::isfinite(bounds.MaxY());
    for (const CPoint2D& p : path.Points())
        bFinite = bFinite && std::isfinite(p.x) && std::isfinite(p.y);
    if (bFinite && !dashed.IsEmpty()) {
        // Dashes lie on the flattened path, so within the bounds of its points (with rounding room).
        const double dSlack = 1e-6 * (1 + std::fabs(bounds.MinX()) + std::fabs(bounds.MaxX()) +
                                      std::fabs(bounds.MinY()) + std::fabs(bounds.MaxY()));
        const CRect2D b = dashed.Bounds();
        if (b.MinX() < bounds.MinX() - dSlack || b.MaxX() > bounds.MaxX() + dSlack ||
            b.MinY() < bounds.MinY() - dSlack || b.MaxY() > bounds.MaxY() + dSlack)
            abort();
    }
    (void)path.Flatten(0.25);
    return 0;
}
