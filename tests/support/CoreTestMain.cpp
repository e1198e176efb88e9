// The main of the core's test programs: a Qt core application without widgets, then GoogleTest.
// Linking the core alone and running here shows that it needs no widgets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
