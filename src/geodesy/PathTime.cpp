// Reading a path as a timed, three-dimensional track: altitude and time at a
// position, gradient, rise and fall, elapsed time, time order and speed.
#include "geodesy/WorldPath.h"

#include <algorithm>
#include <cmath>

namespace {

// The windows around a point widen at most this often.
constexpr int kMaxWidenings = 50;
// Squared metres the window ends must lie apart: 100 m for a gradient, 80 m for a mean altitude.
constexpr int64_t kGradientSpanSqrd = 10000;
constexpr int64_t kAltitudeSpanSqrd = 6400;
// Metres per day to kilometres per hour.
constexpr double kMetresPerDayPerKmh = 24000;

}  // namespace

bool TimeGreater(CWorldPoint p_pt1, CWorldPoint p_pt2)
{
    return p_pt2.Time() > p_pt1.Time();
}

void CWorldPath::CalcAltitudeTime(CProjectedPoint& p_pt, double& p_dTime, int& p_nAltitude, int& p_nGradient) const
{
    p_nGradient = 0;
    const size_t n = m_apt.size();
    if (n == 0)
        return;
    int64_t nBest = m_apt[0].ProjectedDistanceSqrd(p_pt);
    size_t iBest = 0;
    p_dTime = m_apt[0].Time();
    p_nAltitude = m_apt[0].Altitude();
    for (size_t i = 1; i < n; ++i) {
        const CWorldPoint& a = m_apt[i - 1];
        const CWorldPoint& b = m_apt[i];
        const pathmath::TProbe probe(a.ProjectedPoint(), b.ProjectedPoint(), p_pt);
        int64_t nCandidate;
        double dTime;
        int nAltitude;
        if (probe.nDot <= 0) {
            nCandidate = a.ProjectedDistanceSqrd(p_pt);
            dTime = a.Time();
            nAltitude = a.Altitude();
        } else {
            const double r = static_cast<double>(probe.r);
            const double x = probe.DotSqrdOverR();
            if (x >= r) {
                nCandidate = b.ProjectedDistanceSqrd(p_pt);
                dTime = b.Time();
                nAltitude = b.Altitude();
            } else {
                nCandidate = static_cast<int64_t>(static_cast<double>(pathmath::LengthSqrd(probe.p)) - x);
                const double f = std::sqrt(x / r);
                dTime = a.Time() + (b.Time() - a.Time()) * f;
                nAltitude = pathmath::Truncate(a.Altitude() + (double(b.Altitude()) - a.Altitude()) * f);
            }
        }
        if (nCandidate < nBest) {
            nBest = nCandidate;
            iBest = i;
            p_dTime = dTime;
            p_nAltitude = nAltitude;
        }
    }
    p_nGradient = AverageGradient(static_cast<int>(iBest));
}

int CWorldPath::AverageGradient(int p_i) const
{
    const int n = Count();
    if (n == 0)
        return 0;
    for (int w = 0; w < kMaxWidenings; ++w) {
        const int lo = std::max(p_i - w, 0);
        const int hi = std::min(lo + 2 * w, n - 1);
        const int64_t nSqrd = Item(lo).ProjectedDistanceSqrd(Item(hi));
        // Far enough is tested first: a window over the whole path still gives a gradient.
        if (nSqrd >= kGradientSpanSqrd) {
            const double dRise = double(Item(hi).Altitude()) - Item(lo).Altitude();
            const double dDegrees = std::atan2(dRise, std::sqrt(static_cast<double>(nSqrd))) * 180 / 3.14159;
            return std::abs(static_cast<int>(dDegrees));
        }
        if (lo == 0 && hi == n - 1)
            return 0;
    }
    return 0;
}

int CWorldPath::AverageAltitude(int p_i) const
{
    const int n = Count();
    const int nAltitude = Item(p_i).Altitude();
    for (int w = 0; w < kMaxWidenings; ++w) {
        const int lo = std::max(p_i - w, 0);
        const int hi = std::min(lo + 2 * w, n - 1);
        if (lo == 0 && hi == n - 1)
            return nAltitude;
        if (Item(lo).ProjectedDistanceSqrd(Item(hi)) >= kAltitudeSpanSqrd) {
            int64_t nSum = 0;
            for (int i = lo; i <= hi; ++i)
                nSum += m_apt[i].Altitude();
            return static_cast<int>(nSum / (hi - lo + 1));
        }
    }
    return nAltitude;
}

void CWorldPath::CalculateRiseAndFall(int& p_nRise, int& p_nFall) const
{
    p_nRise = p_nFall = 0;
    const int n = Count();
    if (n < 2)
        return;
    // Each mean altitude serves two segments.
    int nPrevious = AverageAltitude(0);
    for (int i = 0; i + 1 < n; ++i) {
        const int nNext = AverageAltitude(i + 1);
        const int64_t d = int64_t(nNext) - nPrevious;
        if (d > 0)
            p_nRise = static_cast<int>(p_nRise + d);
        else if (d < 0)
            p_nFall = static_cast<int>(p_nFall - d);
        nPrevious = nNext;
    }
}

void CWorldPath::GetAltitudeBounds(int& p_nLow, int& p_nHigh) const
{
    for (const CWorldPoint& pt : m_apt) {
        p_nLow = std::min(p_nLow, pt.Altitude());
        p_nHigh = std::max(p_nHigh, pt.Altitude());
    }
}

double CWorldPath::Time() const
{
    double dEarliest = 999999999, dLatest = 0;
    for (const CWorldPoint& pt : m_apt) {
        const double t = pt.Time();
        if (IsTime(t)) {
            dEarliest = std::min(dEarliest, t);
            dLatest = std::max(dLatest, t);
        }
    }
    if (dEarliest > 999999998)
        return 0;
    return dLatest - dEarliest;
}

int CWorldPath::TimeSequencing() const
{
    enum { kEqual, kAscending, kDescending };
    const size_t n = m_apt.size();
    if (n == 0)
        return 1;
    if (n == 1)
        return m_apt[0].Time() == 0 ? 1 : 2;
    auto classify = [this](size_t i) {
        const double t0 = m_apt[i].Time(), t1 = m_apt[i + 1].Time();
        return t1 > t0 ? kAscending : (t1 == t0 ? kEqual : kDescending);
    };
    int nState = classify(0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const int nClass = classify(i);
        if ((nClass == kAscending && nState == kDescending) || (nClass == kDescending && nState == kAscending))
            return 0;
        if (nClass != kEqual)
            nState = nClass;
    }
    if (nState == kAscending)
        return 3;
    if (nState == kDescending)
        return 4;
    return m_apt[0].Time() == 0 ? 1 : 2;
}

bool CWorldPath::TimeSequenced() const
{
    const int n = TimeSequencing();
    return n == 3 || n == 4;
}

void CWorldPath::SortAscendingTime()
{
    // A NaN time read from a file would break the ordering the sort relies
    // on; such points go last.
    std::stable_sort(m_apt.begin(), m_apt.end(), [](CWorldPoint const& p_a, CWorldPoint const& p_b) {
        if (std::isnan(p_a.Time()) || std::isnan(p_b.Time()))
            return !std::isnan(p_a.Time()) && std::isnan(p_b.Time());
        return TimeGreater(p_a, p_b);
    });
}

double CWorldPath::SpeedBetween(int p_iFrom, int p_iTo) const
{
    const double dt = std::fabs(m_apt[p_iTo].Time() - m_apt[p_iFrom].Time());
    if (dt == 0)
        return 0;
    return m_apt[p_iFrom].ProjectedDistance(m_apt[p_iTo]) / dt / kMetresPerDayPerKmh;
}

double CWorldPath::HorzSpeed(int p_i) const
{
    const int n = Count();
    const double t = Item(p_i).Time();
    int lo = p_i;
    while (lo > 0 && m_apt[lo].Time() == t)
        --lo;
    int hi = p_i;
    if (lo == 0 && m_apt[0].Time() == t) {
        // The first times are all equal: look forward for the next different one.
        while (hi < n && m_apt[hi].Time() == m_apt[0].Time())
            ++hi;
        if (hi == n)
            return 0;
    }
    return SpeedBetween(lo, hi);
}

std::vector<double> CWorldPath::HorzSpeeds() const
{
    // What HorzSpeed gives at each point, with the runs of equal times walked
    // once: lo is the point before the run (the first point while the run
    // starts the path), a NaN time is a run of its own.
    const int n = Count();
    std::vector<double> ad(static_cast<size_t>(n));
    int iFirstOther = 1;
    while (iFirstOther < n && m_apt[iFirstOther].Time() == m_apt[0].Time())
        ++iFirstOther;
    int iRunStart = 0;
    for (int i = 0; i < n; ++i) {
        const double t = m_apt[i].Time();
        if (i > 0 && !(m_apt[i - 1].Time() == t))
            iRunStart = i;
        int lo = i;
        if (t == t)
            lo = iRunStart > 0 ? iRunStart - 1 : 0;
        int hi = i;
        if (lo == 0 && m_apt[0].Time() == t) {
            if (iFirstOther == n) {
                ad[i] = 0;
                continue;
            }
            hi = std::max(i, iFirstOther);
        }
        ad[i] = SpeedBetween(lo, hi);
    }
    return ad;
}

namespace {

// The mean of the speeds within two points either side, summed in order.
double WindowMean(const std::vector<double>& p_ad, int p_i)
{
    const int n = static_cast<int>(p_ad.size());
    const int lo = std::max(p_i - 2, 0), hi = std::min(p_i + 2, n - 1);
    if (hi < lo)
        return 0;
    double dSum = 0;
    for (int i = lo; i <= hi; ++i)
        dSum += p_ad[static_cast<size_t>(i)];
    return dSum / (hi - lo + 1);
}

}  // namespace

double CWorldPath::AverageSpeed(int p_i) const
{
    const int lo = std::max(p_i - 2, 0), hi = std::min(p_i + 2, Count() - 1);
    if (hi < lo)
        return 0;
    std::vector<double> ad;
    for (int i = lo; i <= hi; ++i)
        ad.push_back(HorzSpeed(i));
    return WindowMean(ad, p_i - lo);
}

std::vector<double> CWorldPath::AverageSpeeds() const
{
    const std::vector<double> adSpeed = HorzSpeeds();
    std::vector<double> ad(adSpeed.size());
    for (size_t i = 0; i < ad.size(); ++i)
        ad[i] = WindowMean(adSpeed, static_cast<int>(i));
    return ad;
}

void CWorldPath::GetHorzSpeedBounds(double& p_dLow, double& p_dHigh) const
{
    for (const double d : HorzSpeeds()) {
        p_dLow = std::min(p_dLow, d);
        p_dHigh = std::max(p_dHigh, d);
    }
}

void CWorldPath::SmoothSpeed(int p_i)
{
    if (p_i < 1 || p_i > Count() - 2)
        return;
    CWorldPoint& pt = m_apt[p_i];
    const double d1 = m_apt[p_i - 1].ProjectedDistance(pt);
    const double d2 = pt.ProjectedDistance(m_apt[p_i + 1]);
    // Three coinciding points give no speed to keep: the time stays.
    if (d1 + d2 == 0)
        return;
    pt.SetTime((m_apt[p_i - 1].Time() * d2 + m_apt[p_i + 1].Time() * d1) / (d1 + d2));
}
