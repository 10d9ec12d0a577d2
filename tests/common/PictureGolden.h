#pragma once
// A picture checked against a checked-in PNG (rewritten instead when
// OROGRAF_UPDATE_GOLDENS is set), allowing for the small differences of
// fonts and smoothing between machines: on average under 2 levels a pixel,
// and under 1 % of the pixels more than 48 levels off.

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace testsupport {

inline void ExpectLooksLikeGolden(const QImage& p_actual, const std::string& p_strPath)
{
    const QImage actual = p_actual.convertToFormat(QImage::Format_RGB32);
    if (std::getenv("OROGRAF_UPDATE_GOLDENS") != nullptr) {
        ASSERT_TRUE(actual.save(QString::fromStdString(p_strPath), "PNG", 0));
    }
    const QImage expected = QImage(QString::fromStdString(p_strPath)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), actual.size()) << p_strPath;
    long long nSum = 0;
    int nFar = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e))});
            nSum += d;
            nFar += d > 48;
        }
    }
    const int nPixels = actual.width() * actual.height();
    EXPECT_LT(double(nSum) / nPixels, 2.0) << p_strPath;
    EXPECT_LT(nFar, nPixels / 100) << p_strPath;
}

}  // namespace testsupport
