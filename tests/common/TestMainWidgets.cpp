// Test main for windows and dialogs: a QApplication (offscreen in tests, or
// the X server of run-xvfb) exists before any test, as in the application.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
