#pragma once
// The terrain mesh and texture bitmap that the 3D view makes from a map tile:
// a grid of vertices over the tile's altitude samples, drawn as one quad
// strip per mesh row with the tile's bitmap draped over it. Plain data only;
// the drawing itself is done by the OpenGL layer.

#include <cstdint>
#include <vector>

// Vertices in projected metres with x east, y the altitude and z = -north,
// so that north runs along -z. Vertex (i, j), i counted from the north edge
// and j from the west edge, is at index (m_nColumns + 1) * i + j.
struct CTileMesh {
    std::vector<float> m_afVertices;     // 3 floats a vertex
    std::vector<float> m_afTexCoords;    // 2 floats a vertex
    std::vector<uint32_t> m_auIndices;   // m_nRows strips of IndicesPerStrip()
    int m_nColumns = 0;                  // cells across; 0 = no mesh
    int m_nRows = 0;                     // cells down; 0 = no mesh

    bool Empty() const { return m_nColumns == 0 || m_nRows == 0; }
    int IndicesPerStrip() const { return (m_nColumns + 1) * 2; }
    void Clear();
};

// Builds the mesh over an altitude grid of p_nColumns x p_nRows samples
// (rows from the south edge, each from west to east), taking every p_nStep-th
// sample. Texture coordinates are 0..1 for a power-of-two bitmap, else pixels
// of a p_nBitmapWidth x p_nBitmapHeight bitmap. Returns false and leaves the
// mesh empty when the grid is too small for one cell at that step or the
// step is below 1.
bool BuildTileMesh(const short* p_pnAltitudes, int p_nColumns, int p_nRows, double p_dLeft, double p_dTop,
                   double p_dRight, double p_dBottom, int p_nStep, bool p_bPowerOfTwo, int p_nBitmapWidth,
                   int p_nBitmapHeight, CTileMesh& p_rMesh);

// The unit normal of the triangle a, b, c: (c - a) x (c - b) over its length,
// or, for a nearly degenerate triangle (squared length below 1e-8), that
// cross product times 1e8.
void MeshNormalVector(const float* p_pfA, const float* p_pfB, const float* p_pfC, float* p_pfNormal);

// p_pdOut = (p_pdIn - p_pdOrigin) * p_dFactor, for three coordinates.
void TranslateAndScalePoint(const double* p_pdIn, double* p_pdOut, const double* p_pdOrigin, double p_dFactor);

// Rewrites a bitmap of 4-byte pixels in place: pixels (b0, b1, b2, x) become
// (b2, b1, b0, 255) and the rows, read at p_nBytesPerRow, are written densely
// (width x 4 bytes a row). False, with nothing changed, when the row length
// is shorter than a row of pixels.
bool ConvertBitmapToOpenGLFormat(uint8_t* p_pbyPixels, int p_nWidth, int p_nHeight, int p_nBytesPerRow);

// Copies a bitmap of 4-byte pixels (rows of p_nBytesPerRow) into p_pbyTarget
// (width x 4 bytes a row) upside down, the bottom row first: bytes 0 to 2 of
// each pixel are copied, byte 3 of the target is left as it is. False, with
// nothing copied, when the row length is shorter than a row of pixels.
bool CopyBitmapToVectorTexture(const uint8_t* p_pbySource, int p_nWidth, int p_nHeight, int p_nBytesPerRow,
                               uint8_t* p_pbyTarget);
