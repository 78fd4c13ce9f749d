#pragma once

// The entry point of a Qt test program. A test source ends with TESTMAIN(TestClass) (or its
// variants) instead of QTEST_MAIN: that registers how to run it, and the program's main,
// written by the build, runs the source it was made for. Test sources of a folder can then be
// compiled as one and linked into each of their programs.

namespace testmain {

using Run = int (*)(int argc, char **argv);

struct Registrar
{
    // file: the source's __FILE__; only its name counts.
    Registrar(const char *file, Run run);
};

// Runs the test registered by the source named source (a file name, without folders).
int run(const char *source, int argc, char **argv);

} // namespace testmain

#define TESTMAIN_REGISTER(function)                                                                \
    static const testmain::Registrar testmainRegistrar_##function(__FILE__, function);

// As QTEST_MAIN (with the test's includes: a QApplication when it uses Qt Widgets).
#define TESTMAIN(TestObject)                                                                       \
    static int testmainRun_##TestObject(int argc, char **argv) { QTEST_MAIN_IMPL(                  \
        TestObject) } TESTMAIN_REGISTER(testmainRun_##TestObject)

// As QTEST_GUILESS_MAIN: a QCoreApplication.
#define TESTMAIN_GUILESS(TestObject)                                                               \
    static int testmainRun_##TestObject(int argc, char **argv)                                     \
    {                                                                                              \
        QTest::Internal::callInitMain<TestObject>();                                               \
        QCoreApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }                                                                                              \
    TESTMAIN_REGISTER(testmainRun_##TestObject)
