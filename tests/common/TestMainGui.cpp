// Test main for drawing code: a QGuiApplication (offscreen platform in tests)
// exists before any test, so fonts and images work as in the application.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
