/*
 * Maps each test source's bare file name to its run function: registrars fill the map during
 * static initialization, and run looks one up once main has started.
 */
#include "testmain.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace testmain {
namespace {

std::map<std::string, Run> &registry()
{
    // Built on first use, because registrars in other sources may run before this file's own
    // statics exist.
    static std::map<std::string, Run> runs;
    return runs;
}

std::string fileName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

Registrar::Registrar(const char *file, Run run)
{
    registry()[fileName(file)] = run;
}

int run(const char *source, int argc, char **argv)
{
    const auto found = registry().find(source);
    if (found == registry().end()) {
        std::fprintf(stderr, "%s: no test registered for %s\n", argv[0], source);
        return 2;
    }
    return found->second(argc, argv);
}

} // namespace testmain
