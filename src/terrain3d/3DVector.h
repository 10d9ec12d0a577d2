#pragma once
// The camera arithmetic of the 3D view: a four-component vector and a 4x4
// matrix of doubles. Row vectors (a point multiplies a matrix from the left,
// so a translation sits in the last row) and a left-handed camera. World axes:
// X east, Y altitude, Z north, all in metres.

#include <array>

class C3DMatrix;

class C3DVector {
public:
    C3DVector() : x(0), y(0), z(0), w(1) {}
    C3DVector(double p_dX, double p_dY, double p_dZ, double p_dW) : x(p_dX), y(p_dY), z(p_dZ), w(p_dW) {}

    double X() const { return x; }
    double Y() const { return y; }
    double Z() const { return z; }
    double W() const { return w; }
    double SetX(double p_d) { return x = p_d; }
    double SetY(double p_d) { return y = p_d; }
    double SetZ(double p_d) { return z = p_d; }
    double SetW(double p_d) { return w = p_d; }

    // x, y and z over their length, w 1; a zero vector is the caller's fault.
    C3DVector& Normalise();

    // The compound operators act on x, y and z and set w to 1; the plain ones
    // copy, then apply the compound form.
    C3DVector& operator*=(double p_d);
    C3DVector& operator+=(const C3DVector& p_v);
    C3DVector& operator-=(const C3DVector& p_v);
    C3DVector operator*(double p_d) const;
    C3DVector operator+(const C3DVector& p_v) const;
    C3DVector operator-(const C3DVector& p_v) const;

    // w of the cross product is 1; the dot product ignores w.
    C3DVector CrossProduct(const C3DVector& p_v) const;
    double DotProduct(const C3DVector& p_v) const;

private:
    double x, y, z, w;
};

class C3DMatrix {
public:
    // All zeros, not the identity.
    C3DMatrix() : m_ad{} {}

    // Element (row, column); an index outside 0..3 is a programming error
    // and stops the program.
    double& operator()(int p_iRow, int p_iCol);
    double Item(int p_iRow, int p_iCol) const;
    const std::array<double, 16>& Matrix() const { return m_ad; }
    C3DVector Row(int p_i) const;

    C3DMatrix& operator*=(const C3DMatrix& p_b);
    C3DMatrix operator*(const C3DMatrix& p_b) const;

    // Expansion along the first row given.
    double Det() const;
    double Det(int p_r1, int p_r2, int p_r3, int p_c1, int p_c2, int p_c3) const;
    double Det(int p_r1, int p_r2, int p_c1, int p_c2) const;
    // Adjugate over determinant; a singular matrix is the caller's fault.
    C3DMatrix Inverse() const;

    static C3DMatrix Identity();
    static C3DMatrix CreateRotateY(double p_dAngle);
    // A rotation about u only when u has unit length.
    static C3DMatrix CreateRotate(const C3DVector& p_u, double p_dAngle);
    // The tangent of half the field of view is taken in single precision.
    static C3DMatrix CreatePerspective(double p_dFov, double p_dAspect, double p_dNear, double p_dFar);
    static C3DMatrix CreateLookAtLH(const C3DVector& p_eye, const C3DVector& p_at, const C3DVector& p_up);

private:
    std::array<double, 16> m_ad;
};

// Row vector times matrix: component j is x m(0,j) + y m(1,j) + z m(2,j) + w m(3,j).
C3DVector operator*(const C3DVector& p_v, const C3DMatrix& p_m);
