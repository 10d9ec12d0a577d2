/*
 * Implements vector and 4x4 matrix arithmetic in doubles. Each matrix is stored row-major in a
 * flat 16-element array, so element (row, column) sits at index row*4+column. Vectors multiply
 * matrices from the left through the free operator*, so in A*B, A acts first on a row vector.
 * Every element read or write goes through an index check that aborts. Determinants are built from
 * 2x2 and 3x3 minors of chosen rows and columns, and the inverse reuses those minors.
 */
#include "terrain3d/3DVector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

C3DVector& C3DVector::Normalise()
{
    // Length from x, y and z only; for example (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
    const double d = std::sqrt(x * x + y * y + z * z);
    x /= d;
    y /= d;
    z /= d;
    w = 1;
    return *this;
}

C3DVector& C3DVector::operator*=(double p_d)
{
    x *= p_d;
    y *= p_d;
    z *= p_d;
    w = 1;
    return *this;
}

C3DVector& C3DVector::operator+=(const C3DVector& p_v)
{
    x += p_v.x;
    y += p_v.y;
    z += p_v.z;
    w = 1;
    return *this;
}

C3DVector& C3DVector::operator-=(const C3DVector& p_v)
{
    x -= p_v.x;
    y -= p_v.y;
    z -= p_v.z;
    w = 1;
    return *this;
}

C3DVector C3DVector::operator*(double p_d) const
{
    C3DVector v(*this);
    return v *= p_d;
}

C3DVector C3DVector::operator+(const C3DVector& p_v) const
{
    C3DVector v(*this);
    return v += p_v;
}

C3DVector C3DVector::operator-(const C3DVector& p_v) const
{
    C3DVector v(*this);
    return v -= p_v;
}

C3DVector C3DVector::CrossProduct(const C3DVector& p_v) const
{
    // With this formula, (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1).
    return C3DVector(y * p_v.z - z * p_v.y, z * p_v.x - x * p_v.z, x * p_v.y - y * p_v.x, 1);
}

double C3DVector::DotProduct(const C3DVector& p_v) const
{
    return x * p_v.x + y * p_v.y + z * p_v.z;
}

C3DVector operator*(const C3DVector& p_v, const C3DMatrix& p_m)
{
    double a[4];
    // No division by w follows, so a perspective product comes back with its w undivided.
    for (int j = 0; j < 4; ++j)
        a[j] = p_v.X() * p_m.Item(0, j) + p_v.Y() * p_m.Item(1, j) + p_v.Z() * p_m.Item(2, j) +
               p_v.W() * p_m.Item(3, j);
    return C3DVector(a[0], a[1], a[2], a[3]);
}

namespace {

void CheckIndex(int p_iRow, int p_iCol)
{
    // The check is a plain if rather than assert, so it stays in every build.
    if (!(p_iRow >= 0 && p_iRow <= 3 && p_iCol >= 0 && p_iCol <= 3)) {
        std::fprintf(stderr, "Assertion failed: p_iRow >= 0 && p_iRow <= 3 && p_iCol >= 0 && p_iCol <= 3\n");
        std::abort();
    }
}

}  // namespace

double& C3DMatrix::operator()(int p_iRow, int p_iCol)
{
    CheckIndex(p_iRow, p_iCol);
    return m_ad[p_iRow * 4 + p_iCol];
}

double C3DMatrix::Item(int p_iRow, int p_iCol) const
{
    CheckIndex(p_iRow, p_iCol);
    return m_ad[p_iRow * 4 + p_iCol];
}

C3DVector C3DMatrix::Row(int p_i) const
{
    return C3DVector(Item(p_i, 0), Item(p_i, 1), Item(p_i, 2), Item(p_i, 3));
}

C3DMatrix& C3DMatrix::operator*=(const C3DMatrix& p_b)
{
    // The product goes into a temporary because m_ad is still being read while the result is
    // built; this also keeps m *= m correct when p_b is *this.
    C3DMatrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double d = 0;
            for (int k = 0; k < 4; ++k)
                d += m_ad[i * 4 + k] * p_b.m_ad[k * 4 + j];
            t.m_ad[i * 4 + j] = d;
        }
    m_ad = t.m_ad;
    return *this;
}

C3DMatrix C3DMatrix::operator*(const C3DMatrix& p_b) const
{
    C3DMatrix m(*this);
    return m *= p_b;
}

double C3DMatrix::Det(int p_r1, int p_r2, int p_c1, int p_c2) const
{
    // ad - bc of the 2x2 block picked by the given rows and columns, which need not be adjacent.
    return Item(p_r1, p_c1) * Item(p_r2, p_c2) - Item(p_r1, p_c2) * Item(p_r2, p_c1);
}

double C3DMatrix::Det(int p_r1, int p_r2, int p_r3, int p_c1, int p_c2, int p_c3) const
{
    return Item(p_r1, p_c1) * Det(p_r2, p_r3, p_c2, p_c3) - Item(p_r1, p_c2) * Det(p_r2, p_r3, p_c1, p_c3) +
           Item(p_r1, p_c3) * Det(p_r2, p_r3, p_c1, p_c2);
}

double C3DMatrix::Det() const
{
    // The signs alternate +, -, +, -, and each 3x3 minor uses rows 1 to 3 with the matching column
    // left out.
    return Item(0, 0) * Det(1, 2, 3, 1, 2, 3) - Item(0, 1) * Det(1, 2, 3, 0, 2, 3) +
           Item(0, 2) * Det(1, 2, 3, 0, 1, 3) - Item(0, 3) * Det(1, 2, 3, 0, 1, 2);
}

C3DMatrix C3DMatrix::Inverse() const
{
    const double dDet = Det();
    C3DMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The minor without row j and column i.
            int rows[3], cols[3], nr = 0, nc = 0;
            for (int k = 0; k < 4; ++k) {
                if (k != j)
                    rows[nr++] = k;
                if (k != i)
                    cols[nc++] = k;
            }
            const double dMinor = Det(rows[0], rows[1], rows[2], cols[0], cols[1], cols[2]);
            // Writing the cofactor of (j, i) into (i, j) transposes the cofactors into the
            // adjugate. The sign is negative when i + j is odd: entry (0, 1) takes minus the minor
            // without row 1 and column 0.
            r.m_ad[i * 4 + j] = ((i + j) % 2 ? -dMinor : dMinor) / dDet;
        }
    return r;
}

C3DMatrix C3DMatrix::Identity()
{
    C3DMatrix m;
    for (int i = 0; i < 4; ++i)
        m(i, i) = 1;
    return m;
}

C3DMatrix C3DMatrix::CreateRotateY(double p_dAngle)
{
    C3DMatrix m;
    // The matrix starts all zero, so the diagonal ones on the untouched axes have to be set here.
    m(1, 1) = 1;
    m(3, 3) = 1;
    m(0, 0) = std::cos(p_dAngle);
    m(2, 2) = std::cos(p_dAngle);
    // For row vectors, the point (1, 0, 0) maps to (cos a, 0, -sin a), so at 90 degrees east (X)
    // turns to -Z.
    m(2, 0) = std::sin(p_dAngle);
    m(0, 2) = -std::sin(p_dAngle);
    return m;
}

C3DMatrix C3DMatrix::CreateRotate(const C3DVector& p_u, double p_dAngle)
{
    // Entries are the transpose of the usual column-vector form because points multiply from the
    // left. Row 3 and column 3 stay zero apart from m(3,3), so there is no translation.
    const double c = std::cos(p_dAngle), s = std::sin(p_dAngle), d = 1 - c;
    const double ux = p_u.X(), uy = p_u.Y(), uz = p_u.Z();
    C3DMatrix m;
    m(0, 0) = d * ux * ux + c;
    m(1, 0) = d * ux * uy - s * uz;
    m(2, 0) = d * ux * uz + s * uy;
    m(0, 1) = d * uy * ux + s * uz;
    m(1, 1) = d * uy * uy + c;
    m(2, 1) = d * uy * uz - s * ux;
    m(0, 2) = d * uz * ux - s * uy;
    m(1, 2) = d * uz * uy + s * ux;
    m(2, 2) = d * uz * uz + c;
    m(3, 3) = 1;
    return m;
}

C3DMatrix C3DMatrix::CreatePerspective(double p_dFov, double p_dAspect, double p_dNear, double p_dFar)
{
    const double e = std::tan(static_cast<float>(p_dFov / 2));
    C3DMatrix m;
    m(1, 1) = 1 / e;
    // The horizontal scale is the vertical one divided by p_dAspect, so a larger aspect narrows x.
    m(0, 0) = (1 / e) / p_dAspect;
    // After division by w (set to view z by m(2,3)), depth maps near to 0 and far to 1. For near 1
    // and far 101: m(2,2) = 1.01 and m(3,2) = -1.01, so z = 1 gives 0/1 and z = 101 gives 101/101.
    m(2, 2) = p_dFar / (p_dFar - p_dNear);
    m(2, 3) = 1;
    m(3, 2) = -p_dNear * p_dFar / (p_dFar - p_dNear);
    return m;
}

C3DMatrix C3DMatrix::CreateLookAtLH(const C3DVector& p_eye, const C3DVector& p_at, const C3DVector& p_up)
{
    // The z axis points from eye to target, x is up crossed with z, and y completes the basis.
    // p_up must not be parallel to the view direction, or x has no length to normalise.
    C3DVector zaxis = p_at - p_eye;
    zaxis.Normalise();
    C3DVector xaxis = p_up.CrossProduct(zaxis);
    xaxis.Normalise();
    // z and x are already unit length and perpendicular, so this normalise only absorbs rounding.
    C3DVector yaxis = zaxis.CrossProduct(xaxis);
    yaxis.Normalise();
    C3DMatrix m;
    const C3DVector* apAxes[3] = {&xaxis, &yaxis, &zaxis};
    // The axes fill columns 0 to 2, and row 3 holds minus each axis dotted with the eye. For the
    // eye itself, each component is e·a - e·a = 0, so the eye maps to the origin.
    for (int c = 0; c < 3; ++c) {
        const C3DVector& a = *apAxes[c];
        m(0, c) = a.X();
        m(1, c) = a.Y();
        m(2, c) = a.Z();
        m(3, c) = -a.DotProduct(p_eye);
    }
    m(3, 3) = 1;
    return m;
}
