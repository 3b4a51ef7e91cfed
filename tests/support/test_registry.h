#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

// The test files of one folder link into one executable, and CTest names the
// file to run: `ui_tests test_start_button`. Linking and moc'ing one binary per
// folder instead of one per file is most of what a clean build spends on tests.

using TestEntryPoint = int (*)(int argc, char **argv);

// Adds `run` under the name of `sourceFile` without folder and extension.
struct TestRegistration {
    TestRegistration(const char *sourceFile, TestEntryPoint run);
};

// What QTEST_MAIN and QTEST_GUILESS_MAIN do, as an entry of the folder's
// executable instead of a main() of its own.
#define VYN_TEST_ENTRY(TestObject, ...)                                                                                \
    namespace {                                                                                                        \
    int runRegisteredTest(int argc, char **argv)                                                                       \
    {                                                                                                                  \
        QTest::Internal::callInitMain<TestObject>();                                                                   \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    const TestRegistration registeredTest(__FILE__, &runRegisteredTest);                                               \
    }

#define VYN_TEST_MAIN(TestObject)                                                                                      \
    VYN_TEST_ENTRY(TestObject, QApplication app(argc, argv); app.setAttribute(Qt::AA_Use96Dpi, true);)
#define VYN_TEST_GUILESS_MAIN(TestObject) VYN_TEST_ENTRY(TestObject, QCoreApplication app(argc, argv);)

// For a file with an entry point of its own.
#define VYN_TEST_ENTRY_POINT(function)                                                                                 \
    namespace {                                                                                                        \
    const TestRegistration registeredTest(__FILE__, &function);                                                        \
    }
