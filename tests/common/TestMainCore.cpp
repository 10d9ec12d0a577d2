// Test main for core libraries: a QCoreApplication exists before any test, as
// in the application, so the environment's locale (LC_ALL) is in force.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
