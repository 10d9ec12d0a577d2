// The camera arithmetic, on the cases that pin its conventions and against
// GLM on random input: GLM's matrices are column-vector ones stored by
// column, so its m[r][c] is our (r, c).
#include "terrain3d/3DVector.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <random>

namespace {

// Copies element for element, so the GLM matrix, read as a column-vector transform, does to column
// vectors what ours does to row vectors.
glm::dmat4 ToGlm(const C3DMatrix& p_m)
{
    glm::dmat4 g;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g[r][c] = p_m.Item(r, c);
    return g;
}

// The tolerance is relative for large entries and absolute near zero: with p_dRelative 1e-12, an
// entry of 1000 may differ by about 1.001e-9, and an entry of 0 by 1e-12.
void ExpectNear(const C3DMatrix& p_m, const glm::dmat4& p_g, double p_dRelative)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(p_m.Item(r, c), p_g[r][c], p_dRelative * (1 + std::fabs(p_g[r][c]))) << r << "," << c;
}

// Entries are uniform in [-10, 10), so the determinant, inverse and product checks below run on
// dense general matrices.
C3DMatrix RandomMatrix(std::mt19937& p_rng)
{
    std::uniform_real_distribution<double> d(-10, 10);
    C3DMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = d(p_rng);
    return m;
}

}  // namespace

TEST(C3DVectorTest, DefaultsNormaliseAndCompoundOperatorsSetWToOne)
{
    // The default matrix is all zeros, not the identity; the default vector is (0, 0, 0, 1).
    const C3DMatrix m;
    for (double d : m.Matrix())
        EXPECT_EQ(d, 0);
    const C3DVector v;
    EXPECT_EQ(v.W(), 1);
    EXPECT_EQ(v.X() + v.Y() + v.Z(), 0);

    // Only X, Y and Z are scaled, here by their length 5; W comes out as 1 whatever it was.
    C3DVector n(3, 0, 4, 7);
    n.Normalise();
    EXPECT_DOUBLE_EQ(n.X(), 0.6);
    EXPECT_DOUBLE_EQ(n.Z(), 0.8);
    EXPECT_EQ(n.W(), 1);

    // Both operands have W 0, yet sums and scalings give W 1; the cross product (2·6−3·5, 3·4−1·6,
    // 1·5−2·4) is (−3, 6, −3), and the dot product 4+10+18 is 32.
    const C3DVector a(1, 2, 3, 0), b(4, 5, 6, 0);
    EXPECT_EQ((a + b).W(), 1);
    EXPECT_EQ((a - b).X(), -3);
    EXPECT_EQ((a * 2.0).Z(), 6);
    EXPECT_EQ((a * 2.0).W(), 1);
    const C3DVector c = a.CrossProduct(b);
    EXPECT_EQ(c.X(), -3);
    EXPECT_EQ(c.Y(), 6);
    EXPECT_EQ(c.Z(), -3);
    EXPECT_EQ(a.DotProduct(b), 32);
}

TEST(C3DVectorTest, RotateYTurnsEastTowardsSouth)
{
    // A quarter turn about Y takes +X to −Z.
    const C3DVector v = C3DVector(1, 0, 0, 1) * C3DMatrix::CreateRotateY(M_PI / 2);
    EXPECT_NEAR(v.X(), 0, 1e-15);
    EXPECT_NEAR(v.Y(), 0, 1e-15);
    EXPECT_NEAR(v.Z(), -1, 1e-15);
}

TEST(C3DVectorTest, RotateAboutAUnitAxisMatchesGlm)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-1, 1);
    for (int i = 0; i < 50; ++i) {
        C3DVector u(d(rng), d(rng), d(rng), 0);
        u.Normalise();
        const double a = 3 * d(rng);
        // Stored alike, so a row vector times ours turns as GLM's matrix
        // times the column vector: the same rotation.
        ExpectNear(C3DMatrix::CreateRotate(u, a), glm::rotate(glm::dmat4(1), a, glm::dvec3(u.X(), u.Y(), u.Z())), 1e-12);
    }
}

TEST(C3DVectorTest, PerspectiveTakesTheTangentInSinglePrecision)
{
    // The field of view and its half, 0.2617993652820587, are single-precision values, so tanf of
    // the half angle differs from the double tangent only by float rounding, which the inequality
    // below proves and the 1e-7 tolerance absorbs.
    const double dFov = 0.5235987305641174;
    const C3DMatrix p = C3DMatrix::CreatePerspective(dFov, 1.5, 100, 1000);
    EXPECT_EQ(p.Item(1, 1), 1 / static_cast<double>(tanf(0.2617993652820587f)));
    EXPECT_NE(p.Item(1, 1), 1 / std::tan(dFov / 2));
    // Apart from the tangent, GLM's left-handed zero-to-one perspective.
    ExpectNear(p, glm::perspectiveLH_ZO(dFov, 1.5, 100.0, 1000.0), 1e-7);
}

TEST(C3DVectorTest, LookAtInverseDeterminantAndProductMatchGlm)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-5000, 5000);
    for (int i = 0; i < 200; ++i) {
        // The up vector stays Y, as in the scene's camera.
        const C3DVector eye(d(rng), d(rng), d(rng), 1), at(d(rng), d(rng), d(rng), 1), up(0, 1, 0, 0);
        const C3DMatrix view = C3DMatrix::CreateLookAtLH(eye, at, up);
        const glm::dmat4 g = glm::lookAtLH(glm::dvec3(eye.X(), eye.Y(), eye.Z()), glm::dvec3(at.X(), at.Y(), at.Z()),
                                           glm::dvec3(0, 1, 0));
        ExpectNear(view, g, 1e-12);
        // The inverse of a camera holds the eye in its last row.
        const C3DMatrix inverse = view.Inverse();
        EXPECT_NEAR(inverse.Item(3, 0), eye.X(), 1e-8);
        EXPECT_NEAR(inverse.Item(3, 1), eye.Y(), 1e-8);
        EXPECT_NEAR(inverse.Item(3, 2), eye.Z(), 1e-8);
        // Inverse times view comes back to the identity within 1e-9 even for eyes thousands of
        // metres out.
        ExpectNear(inverse * view, glm::dmat4(1), 1e-9);

        const C3DMatrix a = RandomMatrix(rng), b = RandomMatrix(rng);
        EXPECT_NEAR(a.Det(), glm::determinant(ToGlm(a)), 1e-9 * (1 + std::fabs(a.Det())));
        ExpectNear(a.Inverse(), glm::inverse(ToGlm(a)), 1e-9);
        // Row vectors multiply the other way round from GLM's column vectors.
        ExpectNear(a * b, ToGlm(b) * ToGlm(a), 1e-12);
        const C3DVector v(d(rng), d(rng), d(rng), 1);
        // A GLM row vector times the transpose of the converted matrix must reproduce v * a; X and
        // W are checked.
        const glm::dvec4 gv = glm::dvec4(v.X(), v.Y(), v.Z(), v.W()) * glm::transpose(ToGlm(a));
        const C3DVector w = v * a;
        EXPECT_NEAR(w.X(), gv.x, 1e-9 * (1 + std::fabs(gv.x)));
        EXPECT_NEAR(w.W(), gv.w, 1e-9 * (1 + std::fabs(gv.w)));
    }
}

TEST(C3DVectorDeathTest, IndexOutsideTheMatrixStopsTheProgram)
{
    C3DMatrix m;
    // The bounds are asserted both through operator() and Item, with the assertion text matched in
    // part.
    EXPECT_DEATH(m(4, 0) = 1, "p_iRow >= 0 && p_iRow <= 3 && p_iCol >= 0 && p_iCol <= 3");
    EXPECT_DEATH((void)m.Item(0, -1), "p_iRow >= 0");
}
