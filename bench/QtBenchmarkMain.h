#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace tarvik {

/// The main of a benchmark program that needs the window toolkit: an offscreen application
/// (unless a platform is asked for) with a data folder of its own, then the benchmarks;
/// `beforeQuit` lets go of what must not outlive the application.
inline int runQtBenchmarks(int argc, char** argv, const std::function<void()>& beforeQuit = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit) {
        beforeQuit();
    }
    return 0;
}

/// The rig of a benchmark program, made inside the application at its first use; the program's
/// `beforeQuit` resets it, since it holds what must not outlive the application.
template <typename Rig> std::unique_ptr<Rig>& madeRig() {
    static std::unique_ptr<Rig> rig;
    return rig;
}

template <typename Rig> Rig& lazyRig() {
    std::unique_ptr<Rig>& made = madeRig<Rig>();
    if (!made) {
        made = std::make_unique<Rig>();
    }
    return *made;
}

} // namespace tarvik
