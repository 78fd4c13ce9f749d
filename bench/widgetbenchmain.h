#pragma once

// main() of the widget benchmarks: an offscreen application at scale 1 with test-mode
// standard paths, so no run touches the user's settings or pictures.

#include "iglobals.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardPaths>

inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    IGSQUARERATE = 1.0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
