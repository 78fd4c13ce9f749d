#pragma once

// main() of the widget benchmarks: an offscreen application at scale 1 with test-mode
// standard paths, so no run touches the user's settings or pictures.

#include "app/iglobals.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardPaths>

// Runs the registered benchmarks inside an application that already exists.
inline int runRegisteredBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    IGSQUARERATE = 1.0;
    return runRegisteredBenchmarks(argc, argv);
}
