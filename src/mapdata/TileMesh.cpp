/*
 * Builds terrain meshes from a grid of 16-bit altitudes and repacks bitmaps for use as their
 * textures. BuildTileMesh first empties the CTileMesh with Clear, then fills it with one vertex
 * per sampled altitude, texture coordinates and index pairs row by row, and finally records the
 * cell counts. The remaining functions compute a triangle normal, shift and scale a point, and
 * rewrite 4-byte pixels either in place or into a vertically flipped target.
 */
#include "mapdata/TileMesh.h"

#include <cmath>
#include <cstddef>

void CTileMesh::Clear()
{
    m_afVertices.clear();
    m_afTexCoords.clear();
    m_auIndices.clear();
    m_nColumns = 0;
    m_nRows = 0;
}

bool BuildTileMesh(const short* p_pnAltitudes, int p_nColumns, int p_nRows, double p_dLeft, double p_dTop,
                   double p_dRight, double p_dBottom, int p_nStep, bool p_bPowerOfTwo, int p_nBitmapWidth,
                   int p_nBitmapHeight, CTileMesh& p_rMesh)
{
    p_rMesh.Clear();
    if (!p_pnAltitudes || p_nStep < 1 || p_nColumns < 2 || p_nRows < 2)
        return false;
    // Example: 257 columns with step 4 give 64 cells and 65 vertex columns, sampling altitude
    // columns 0, 4, … 256. With 258 columns, the last altitude column is never read.
    const int nMeshColumns = (p_nColumns - 1) / p_nStep;
    const int nMeshRows = (p_nRows - 1) / p_nStep;
    if (nMeshColumns == 0 || nMeshRows == 0)
        return false;

    // Sizes and indices in size_t / uint32_t: a 16-bit altitude grid can hold
    // more vertices than a 16-bit index or an int product reaches.
    const size_t nVertexColumns = static_cast<size_t>(nMeshColumns) + 1;
    const size_t nVertexRows = static_cast<size_t>(nMeshRows) + 1;
    p_rMesh.m_afVertices.resize(nVertexColumns * nVertexRows * 3);
    p_rMesh.m_afTexCoords.resize(nVertexColumns * nVertexRows * 2);
    const double dWidth = p_dRight - p_dLeft;
    const double dHeight = p_dTop - p_dBottom;
    // With a power of two, texture coordinates run 0 … 1; otherwise they run 0 … bitmap width and
    // height in pixels.
    const double dScaleU = p_bPowerOfTwo ? 1.0 : p_nBitmapWidth;
    const double dScaleV = p_bPowerOfTwo ? 1.0 : p_nBitmapHeight;
    for (size_t i = 0; i < nVertexRows; ++i) {
        const double dNorth = p_dTop - dHeight / nMeshRows * static_cast<double>(i);
        // Mesh rows run from the north edge, altitude rows from the south.
        const size_t nAltitudeRow = static_cast<size_t>(p_nRows) - static_cast<size_t>(p_nStep) * i - 1;
        const short* pnRow = p_pnAltitudes + nAltitudeRow * static_cast<size_t>(p_nColumns);
        for (size_t j = 0; j < nVertexColumns; ++j) {
            const double dEast = p_dLeft + dWidth / nMeshColumns * static_cast<double>(j);
            const size_t n = nVertexColumns * i + j;
            float* pfVertex = &p_rMesh.m_afVertices[n * 3];
            pfVertex[0] = static_cast<float>(dEast);
            pfVertex[1] = static_cast<float>(pnRow[static_cast<size_t>(p_nStep) * j]);
            // x is east, y is the altitude and z is minus north, so north lies along negative z.
            pfVertex[2] = static_cast<float>(-dNorth);
            float* pfTexCoord = &p_rMesh.m_afTexCoords[n * 2];
            pfTexCoord[0] = static_cast<float>((dEast - p_dLeft) / dWidth * dScaleU);
            pfTexCoord[1] = static_cast<float>((p_dTop - dNorth) / dHeight * dScaleV);
        }
    }

    p_rMesh.m_auIndices.reserve(static_cast<size_t>(nMeshRows) * nVertexColumns * 2);
    for (size_t i = 0; i < static_cast<size_t>(nMeshRows); ++i)
        for (size_t j = 0; j < nVertexColumns; ++j) {
            // Each mesh row adds 2 × (columns + 1) indices, alternating its north and south vertex
            // in each column, so row i starts at index offset i × 2 × (columns + 1). No joining
            // indices sit between rows.
            p_rMesh.m_auIndices.push_back(static_cast<uint32_t>(j + i * nVertexColumns));
            p_rMesh.m_auIndices.push_back(static_cast<uint32_t>(j + (i + 1) * nVertexColumns));
        }
    p_rMesh.m_nColumns = nMeshColumns;
    p_rMesh.m_nRows = nMeshRows;
    return true;
}

void MeshNormalVector(const float* p_pfA, const float* p_pfB, const float* p_pfC, float* p_pfNormal)
{
    const float u[3] = {p_pfC[0] - p_pfA[0], p_pfC[1] - p_pfA[1], p_pfC[2] - p_pfA[2]};
    const float v[3] = {p_pfC[0] - p_pfB[0], p_pfC[1] - p_pfB[1], p_pfC[2] - p_pfB[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float fLengthSquared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // For a nearly degenerate triangle the fixed factor 1e8 replaces division by a tiny length, so
    // its normal is not of unit length.
    const float fFactor = fLengthSquared < 1e-8f ? 1e8f : 1.0f / std::sqrt(fLengthSquared);
    for (int k = 0; k < 3; ++k)
        p_pfNormal[k] = n[k] * fFactor;
}

void TranslateAndScalePoint(const double* p_pdIn, double* p_pdOut, const double* p_pdOrigin, double p_dFactor)
{
    for (int k = 0; k < 3; ++k)
        p_pdOut[k] = (p_pdIn[k] - p_pdOrigin[k]) * p_dFactor;
}

bool ConvertBitmapToOpenGLFormat(uint8_t* p_pbyPixels, int p_nWidth, int p_nHeight, int p_nBytesPerRow)
{
    // An empty bitmap succeeds with nothing done; otherwise each row must hold at least four bytes
    // per pixel.
    if (p_nWidth < 1 || p_nHeight < 1)
        return true;
    if (!p_pbyPixels || p_nBytesPerRow < p_nWidth * 4)
        return false;
    // Dense rows are never longer than the source rows, so writing in place
    // from the front never overtakes the reading.
    uint8_t* pbyOut = p_pbyPixels;
    for (int y = 0; y < p_nHeight; ++y) {
        const uint8_t* pbyIn = p_pbyPixels + static_cast<size_t>(y) * p_nBytesPerRow;
        for (int x = 0; x < p_nWidth; ++x, pbyIn += 4, pbyOut += 4) {
            const uint8_t by0 = pbyIn[0];
            const uint8_t by1 = pbyIn[1];
            const uint8_t by2 = pbyIn[2];
            // Swaps the first and third byte of each pixel, sets the fourth to 255 and packs the
            // rows densely, dropping any row padding.
            pbyOut[0] = by2;
            pbyOut[1] = by1;
            pbyOut[2] = by0;
            pbyOut[3] = 255;
        }
    }
    return true;
}

bool CopyBitmapToVectorTexture(const uint8_t* p_pbySource, int p_nWidth, int p_nHeight, int p_nBytesPerRow,
                               uint8_t* p_pbyTarget)
{
    if (p_nWidth < 1 || p_nHeight < 1)
        return true;
    if (!p_pbySource || !p_pbyTarget || p_nBytesPerRow < p_nWidth * 4)
        return false;
    for (int y = 0; y < p_nHeight; ++y) {
        // Source rows are read bottom to top, so the target comes out flipped vertically; target
        // rows are dense, width × 4 bytes.
        const uint8_t* pbyIn = p_pbySource + static_cast<size_t>(p_nHeight - 1 - y) * p_nBytesPerRow;
        uint8_t* pbyOut = p_pbyTarget + static_cast<size_t>(y) * p_nWidth * 4;
        for (int x = 0; x < p_nWidth; ++x, pbyIn += 4, pbyOut += 4) {
            pbyOut[0] = pbyIn[0];
            pbyOut[1] = pbyIn[1];
            // Only three bytes per pixel are copied; the fourth byte of each target pixel keeps
            // whatever it held.
            pbyOut[2] = pbyIn[2];
        }
    }
    return true;
}
