#pragma once

// Waits of a test on other processes, threads or camera frames, stretched by
// PALLARIX_TEST_TIME_FACTOR (set for the sanitizer build by tests/CMakeLists.txt, where the
// same work takes up to twenty times as long). Unset, or not a whole number above 1: the
// wait as given.

#include <QtGlobal>

inline int testWait(int ms)
{
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("PALLARIX_TEST_TIME_FACTOR", &ok);
    return ok && factor > 1 ? ms * factor : ms;
}

// The bound of a wait for something that must happen (a frame, a signal, a process's end):
// only a hang reaches it, however busy the machine.
constexpr int kHangMs = 120000;
