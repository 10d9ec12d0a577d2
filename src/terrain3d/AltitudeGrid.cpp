/*
 * Reads a height grid from a stream and answers heights by interpolating between rows and between
 * samples. The stream starts with a header of north start, end and step, followed by one row per
 * north position; each row has its own east start, end and step, then short samples. Counts
 * promised by the headers are clipped to the bytes the stream still holds, so a truncated file
 * yields fewer rows or samples, and a position outside the held data reads as 0. AvgAltitude
 * averages raw samples in a square window instead of interpolating.
 */
#include "terrain3d/AltitudeGrid.h"

#include "foundation/FileMapper.h"

#include <algorithm>

namespace {

// Every count of the file is worked out in 64 bits: a damaged header must
// neither overflow nor promise more than the file can hold.
int64_t SpanCount(int p_nStart, int p_nEnd, int p_nStep)
{
    // The count includes both ends: start 100, end 130, step 10 gives 30 / 10 + 1 = 4. An end more
    // than one step before the start gives 0 or less.
    return (static_cast<int64_t>(p_nEnd) - p_nStart) / p_nStep + 1;
}

int64_t BytesLeft(IStreamReader* p_pReader)
{
    // Clamped at 0, so a position past the end counts as no bytes left.
    return std::max<int64_t>(0, static_cast<int64_t>(p_pReader->Length()) - p_pReader->Position());
}

constexpr int kRowHeaderBytes = 12;

}  // namespace

void CAltitudeRow::Load(IStreamReader* p_pReader)
{
    m_nEastStart = p_pReader->ReadInteger();
    m_nEastEnd = p_pReader->ReadInteger();
    m_nEastStep = p_pReader->ReadInteger();
    m_nCount = 0;
    m_anSamples.clear();
    // A step below 1 cannot count samples, so the row stays empty; its three header integers have
    // still been consumed.
    if (m_nEastStep < 1)
        return;
    const int64_t nPromised = SpanCount(m_nEastStart, m_nEastEnd, m_nEastStep);
    if (nPromised <= 0)
        return;
    // Samples take two bytes each, so a row promising 1000 samples with 600 bytes left keeps 300.
    const int64_t nHeld = std::min<int64_t>(nPromised, BytesLeft(p_pReader) / 2);
    m_nCount = static_cast<int>(nHeld);
    m_anSamples.resize(static_cast<size_t>(nHeld));
    for (short& n : m_anSamples)
        n = p_pReader->ReadShort();
}

short CAltitudeRow::AltitudeByIndex(int p_i) const
{
    // An index outside the held samples reads as 0.
    return p_i >= 0 && p_i < m_nCount ? m_anSamples[static_cast<size_t>(p_i)] : 0;
}

double CAltitudeRow::Altitude(int p_nLongitude) const
{
    // A row whose step is below 1 holds no samples: 0 everywhere.
    if (p_nLongitude < m_nEastStart || p_nLongitude > m_nEastEnd || m_nEastStep < 1)
        return 0;
    const int64_t d = static_cast<int64_t>(p_nLongitude) - m_nEastStart;
    const int64_t k = d / m_nEastStep;
    // k is the sample at or west of the longitude, and f is the fraction toward the next one.
    // Start 100, step 10 and longitude 125 give k = 2, f = 0.5. A sample past m_nCount counts as
    // 0, so the last held sample blends toward 0.
    const double f = static_cast<double>(d % m_nEastStep) / m_nEastStep;
    const double a0 = k < m_nCount ? m_anSamples[static_cast<size_t>(k)] : 0;
    const double a1 = k + 1 < m_nCount ? m_anSamples[static_cast<size_t>(k + 1)] : 0;
    return a0 + f * (a1 - a0);
}

void CAltitudeGrid::Clear()
{
    m_nNorthStart = m_nNorthEnd = m_nNorthStep = m_nCount = 0;
    m_aRows.clear();
}

void CAltitudeGrid::Load(const char* p_szPath)
{
    CFileMapper file(p_szPath);
    Load(&file);
}

void CAltitudeGrid::Load(IStreamReader* p_pReader)
{
    Clear();
    // An empty stream leaves the grid cleared, so it answers 0 everywhere.
    if (p_pReader->Length() <= 0)
        return;
    const int nStart = p_pReader->ReadInteger();
    const int nEnd = p_pReader->ReadInteger();
    const int nStep = p_pReader->ReadInteger();
    // The row count cannot be worked out: no 3D view on this grid.
    if (nStep < 1)
        return;
    m_nNorthStart = nStart;
    m_nNorthEnd = nEnd;
    m_nNorthStep = nStep;
    const int64_t nPromised = SpanCount(nStart, nEnd, nStep);
    if (nPromised <= 0)
        return;
    // A row the file has no bytes for would read as all zeros: such rows
    // answer 0 just as well by not being there.
    const int64_t nHeld = std::min<int64_t>(nPromised, (BytesLeft(p_pReader) + kRowHeaderBytes - 1) / kRowHeaderBytes);
    // Rounding up keeps a last row whose header is cut short: 25 bytes left allow (25 + 11) / 12 =
    // 3 rows.
    m_nCount = static_cast<int>(nHeld);
    m_aRows.resize(static_cast<size_t>(nHeld));
    for (CAltitudeRow& row : m_aRows)
        row.Load(p_pReader);
}

short CAltitudeGrid::Altitude(int p_nLongitude, int p_nLatitude) const
{
    // The north end is excluded here, unlike the east end of a row. r is the row at or south of
    // the latitude.
    if (m_nCount == 0 || p_nLatitude < m_nNorthStart || p_nLatitude >= m_nNorthEnd)
        return 0;
    const int64_t d = static_cast<int64_t>(p_nLatitude) - m_nNorthStart;
    const int64_t r = d / m_nNorthStep;
    if (r >= m_nCount)
        return 0;
    const double dLower = m_aRows[static_cast<size_t>(r)].Altitude(p_nLongitude);
    const double dUpper = r + 1 < m_nCount ? m_aRows[static_cast<size_t>(r + 1)].Altitude(p_nLongitude) : 0;
    // f is the fraction toward the next row north, and the cast truncates the result: rows of 100
    // and 111 at f = 0.5 give 105.5, returned as 105.
    const double f = static_cast<double>(d - r * m_nNorthStep) / m_nNorthStep;
    return static_cast<short>(dLower + f * (dUpper - dLower));
}

short CAltitudeGrid::AvgAltitude(int p_nLongitude, int p_nLatitude, int p_nSize) const
{
    // An empty grid may have a north step of 0, so this return keeps the divisions below from
    // dividing by zero.
    if (m_nCount == 0)
        return 0;
    const int64_t r0 = (static_cast<int64_t>(p_nLatitude) - m_nNorthStart) / m_nNorthStep;
    // h and w are half the window in steps: size 100 with step 30 gives 100 / 30 / 2 = 1, so rows
    // r0 - 1 to r0 + 1 are used. Clamping to the held data can leave the window empty for a point
    // outside the grid.
    const int64_t h = (p_nSize / m_nNorthStep) / 2;
    const int64_t rFirst = std::max<int64_t>(r0 - h, 0), rLast = std::min<int64_t>(r0 + h, m_nCount - 1);
    int64_t nSum = 0, nSamples = 0;
    for (int64_t r = rFirst; r <= rLast; ++r) {
        const CAltitudeRow& row = m_aRows[static_cast<size_t>(r)];
        if (row.EastStep() < 1)
            continue;
        const int64_t k0 = (static_cast<int64_t>(p_nLongitude) - row.EastStart()) / row.EastStep();
        const int64_t w = (p_nSize / row.EastStep()) / 2;
        const int64_t kFirst = std::max<int64_t>(k0 - w, 0), kLast = std::min<int64_t>(k0 + w, row.Size() - 1);
        for (int64_t k = kFirst; k <= kLast; ++k) {
            nSum += row.AltitudeByIndex(static_cast<int>(k));
            ++nSamples;
        }
    }
    // The mean is an integer division, truncated toward zero; rows with a step below 1 add
    // nothing.
    return nSamples ? static_cast<short>(nSum / nSamples) : 0;
}
