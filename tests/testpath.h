#pragma once

// Build-tree folders, source files and helper programs a test uses, as CTest gives them in
// the test's environment (tests/CMakeLists.txt): compiled into the test, they would tie its
// objects to the clone's path and defeat the compiler cache of every other clone.

#include <cstdio>
#include <cstdlib>

// The value of `variable`; the test ends with a message when it is unset (run outside CTest).
inline const char *testPath(const char *variable)
{
    const char *value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        std::fprintf(stderr, "%s is not set: run this test through ctest, which sets it\n",
                     variable);
        std::exit(EXIT_FAILURE);
    }
    return value;
}

#ifdef QT_CORE_LIB
#include <QString>

// The same for Qt tests, with `tail` (e.g. "/recording") appended.
inline QString testPathString(const char *variable, const char *tail = "")
{
    return QString::fromLocal8Bit(testPath(variable)) + QString::fromUtf8(tail);
}
#endif
