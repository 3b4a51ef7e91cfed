/*
 * Runs one of many tests linked into a single executable, chosen by name on the command line.
 * Registrations fill the map before main starts; main then only looks the name up, and lists the
 * known names when it finds none.
 */
#include "support/test_registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
std::map<std::string, TestEntryPoint> &registry()
{
    // Built on first use: registrations run during static initialisation, in
    // no particular order across files.
    static std::map<std::string, TestEntryPoint> entries;
    return entries;
}

std::string testName(const char *sourceFile)
{
    // A path such as tests/foo_test.cpp becomes foo_test. Two sources with the same base name
    // share one entry, and the later registration replaces the earlier.
    std::string name(sourceFile);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}
} // namespace

TestRegistration::TestRegistration(const char *sourceFile, TestEntryPoint run)
{
    registry()[testName(sourceFile)] = run;
}

// argv: the executable, the test's name, then QtTest's own arguments.
int main(int argc, char **argv)
{
    const auto entry = argc >= 2 ? registry().find(argv[1]) : registry().end();
    if (entry == registry().end()) {
        std::fprintf(stderr, "usage: %s TEST [QtTest arguments]\ntests:", argc > 0 ? argv[0] : "tests");
        for (const auto &[name, run] : registry())
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The test's name is dropped, so QtTest sees an ordinary argument list ending in null.
    std::vector<char *> rest{argv[0]};
    rest.insert(rest.end(), argv + 2, argv + argc);
    rest.push_back(nullptr);
    return entry->second(argc - 1, rest.data());
}
