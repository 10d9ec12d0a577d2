#pragma once
// The coarse national altitude grid of the 3D view: rows of latitude, each
// with evenly spaced samples along longitude, read once from the altitude
// grid file. Positions are semicircles, altitudes whole metres. A grid that
// is missing, empty or damaged answers 0 wherever it has no data.

#include <cstddef>
#include <cstdint>
#include <vector>

class IStreamReader;

class CAltitudeRow {
public:
    CAltitudeRow() = default;
    virtual ~CAltitudeRow() = default;

    // East start, end and step, then (end - start) / step + 1 samples when
    // the step is at least 1. No more samples are kept than the stream still
    // holds; the missing ones read as 0.
    void Load(IStreamReader* p_pReader);
    // Linear between the two samples around the longitude (towards 0 past the
    // last sample); 0 outside the row.
    double Altitude(int p_nLongitude) const;
    short AltitudeByIndex(int p_i) const;
    int EastStart() const { return m_nEastStart; }
    int EastEnd() const { return m_nEastEnd; }
    int EastStep() const { return m_nEastStep; }
    int Size() const { return m_nCount; }

private:
    int m_nEastStart = 0;
    int m_nEastEnd = 0;
    int m_nEastStep = 0;
    int m_nCount = 0;
    std::vector<short> m_anSamples;
};

class CAltitudeGrid {
public:
    CAltitudeGrid() = default;
    virtual ~CAltitudeGrid() = default;

    // Replaces the grid with the file's; a missing or empty file, or one
    // whose north step is below 1, leaves it empty.
    void Load(const char* p_szPath);
    // The same from a stream (the fuzz target feeds bytes).
    void Load(IStreamReader* p_pReader);
    void Clear();
    // Bilinear between the four samples around the point; 0 south of the
    // first row and from the north end on.
    short Altitude(int p_nLongitude, int p_nLatitude) const;
    // The mean of the samples in a box of about p_nSize semicircles around the
    // point; 0 when none falls in it.
    short AvgAltitude(int p_nLongitude, int p_nLatitude, int p_nSize) const;
    int Size() const { return m_nCount; }
    const CAltitudeRow& Row(int p_i) const { return m_aRows[static_cast<size_t>(p_i)]; }
    int NorthStart() const { return m_nNorthStart; }
    int NorthEnd() const { return m_nNorthEnd; }
    int NorthStep() const { return m_nNorthStep; }

private:
    int m_nNorthStart = 0;
    int m_nNorthEnd = 0;
    std::vector<CAltitudeRow> m_aRows;
    int m_nNorthStep = 0;
    int m_nCount = 0;
};
