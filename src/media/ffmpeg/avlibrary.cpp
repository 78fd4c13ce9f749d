/*
 * Loads six FFmpeg libraries at run time and fills a table of function pointers from them. The
 * first call of load() or lib() runs openAll() through the static in state(); later calls read
 * that stored result. A missing library or function ends openAll() early, so ok stays false and
 * error says what was missing, while the table may be only partly filled.
 */
#include "avlibrary.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavdevice/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

namespace av {
namespace {

struct Library
{
    const char *name;
    int major;
    void *handle = nullptr;
};

struct State
{
    Functions functions;
    bool ok = false;
    QString error;
};

// File name with the major version of the headers compiled against: avcodec with major 60 gives
// libavcodec.so.60, so a library of another major version isn't picked up.
QString sonameOf(const Library &library)
{
    return QStringLiteral("lib%1.so.%2").arg(QLatin1String(library.name)).arg(library.major);
}

State openAll()
{
    State state;
    // Each before the ones that need it.
    Library avutil { "avutil", LIBAVUTIL_VERSION_MAJOR };
    Library swresample { "swresample", LIBSWRESAMPLE_VERSION_MAJOR };
    Library swscale { "swscale", LIBSWSCALE_VERSION_MAJOR };
    Library avcodec { "avcodec", LIBAVCODEC_VERSION_MAJOR };
    Library avformat { "avformat", LIBAVFORMAT_VERSION_MAJOR };
    Library avdevice { "avdevice", LIBAVDEVICE_VERSION_MAJOR };
    // Goes over pointers, not copies, so each handle lands in the named variable that the lookups
    // below use.
    for (Library *library : { &avutil, &swresample, &swscale, &avcodec, &avformat, &avdevice }) {
        // Never closed: threads may still be inside it, and it is loaded once.
        library->handle = dlopen(sonameOf(*library).toLatin1().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library->handle) {
            const char *why = dlerror();
            state.error = QStringLiteral("The FFmpeg library %1 can't be loaded (%2); install it.")
                              .arg(sonameOf(*library), QString::fromLocal8Bit(why ? why : ""));
            return state;
        }
    }
    Functions &f = state.functions;
// The return leaves openAll() itself, at the first name not found.
#define PALLARIX_AV_RESOLVE(library, name)                                                         \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(library.handle, #name));                     \
    if (!f.name) {                                                                                 \
        state.error = QStringLiteral("The FFmpeg library %1 has no %2; install the version "       \
                                     "this program was built for.")                                \
                          .arg(sonameOf(library), QLatin1String(#name));                           \
        return state;                                                                              \
    }
    PALLARIX_AV_FUNCTIONS(PALLARIX_AV_RESOLVE)
#undef PALLARIX_AV_RESOLVE
    // Errors only on stderr: no stream dumps or encoder statistics.
    f.av_log_set_level(AV_LOG_ERROR);
    // Both calls go through the pointers just resolved, so they must come after the lookups.
    f.avdevice_register_all();
    state.ok = true;
    return state;
}

const State &state()
{
    static const State s = openAll(); // thread-safe: other callers wait for the first
    return s;
}

} // namespace

bool load(QString *error)
{
    const State &s = state();
    if (!s.ok && error)
        *error = s.error;
    return s.ok;
}

const Functions &lib()
{
    return state().functions;
}

} // namespace av
