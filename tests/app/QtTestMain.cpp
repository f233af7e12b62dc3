#include "visualisation/OrvaneScheme.h"
#include "window/AppStartup.h"

#include <QApplication>

#include <gtest/gtest.h>

// Widget tests need one QApplication for the whole run; the offscreen platform needs no display.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    tarvik::OrvaneScheme::registerScheme();
    QApplication app(argc, argv);
    // As in the program: the templates and the catalog hooks come before any test reads the
    // shared catalog, whatever order the tests run in.
    tarvik::installCoreHooks();
    tarvik::installWindowFactory();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
