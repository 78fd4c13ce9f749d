/*
 * Opens the image codec library with dlopen and calls its four functions through pointers. The
 * free functions go through built(), whose one Library is made by whichever call comes first and
 * then stays, a failed load included, so a failure isn't tried again. The reason is kept as text
 * rather than thrown: callers get an empty picture or false and can ask loadError() why.
 */
#include "core/codecs.h"

#include <dlfcn.h>

#include <type_traits>

namespace codecs {

Library::Library(const std::string &soname)
{
    // The types are the headers' declarations; the names are theirs as the compiler mangles
    // them (nm -D libopencv_imgcodecs.so).
    static_assert(std::is_same_v<Imread, decltype(&cv::imread)>);
    // cv::imdecode is overloaded, so the cast picks the overload wanted. Inside decltype the
    // functions are only named, never used, which leaves the linker nothing to look for in the
    // codec library.
    static_assert(std::is_same_v<Imdecode, decltype(static_cast<Imdecode>(&cv::imdecode))>);
    static_assert(std::is_same_v<Imencode, decltype(&cv::imencode)>);
    static_assert(std::is_same_v<Imwrite, decltype(&cv::imwrite)>);
    // Never closed: other threads may be inside it, and it is opened once.
    void *handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        m_error = "The OpenCV library " + soname + " can't be loaded ("
            + std::string(why ? why : "") + "); install it.";
        return;
    }
    // Once one name is missing the rest are skipped, so m_error keeps the first reason.
    const auto find = [&](const char *name, const char *symbol, auto &function) {
        if (!m_error.empty())
            return;
        // Clears any older error, so that the text read below belongs to this dlsym.
        dlerror();
        // decltype(function) is a reference type; the reference has to come off to give the
        // pointer type to cast to.
        function
            = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
        if (!function) {
            const char *why = dlerror();
            m_error = "The OpenCV library " + soname + " has no " + name + " ("
                + std::string(why ? why : "")
                + "); install the version this program was built for.";
        }
    };
    find("cv::imread", "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi",
         m_imread);
    find("cv::imdecode", "_ZN2cv8imdecodeERKNS_11_InputArrayEi", m_imdecode);
    find("cv::imencode",
         "_ZN2cv8imencodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_"
         "InputArrayERSt6vectorIhSaIhEERKSB_IiSaIiEE",
         m_imencode);
    find("cv::imwrite",
         "_ZN2cv7imwriteERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_"
         "InputArrayERKSt6vectorIiSaIiEE",
         m_imwrite);
    // All four or none: the pointers already found are dropped too, so no codec call goes through
    // while ok() is false.
    if (!m_error.empty()) {
        m_imread = nullptr;
        m_imdecode = nullptr;
        m_imencode = nullptr;
        m_imwrite = nullptr;
    }
}

cv::Mat Library::imread(const std::string &filename, int flags) const
{
    return m_imread ? m_imread(filename, flags) : cv::Mat();
}

cv::Mat Library::imdecode(cv::InputArray buf, int flags) const
{
    return m_imdecode ? m_imdecode(buf, flags) : cv::Mat();
}

bool Library::imencode(const std::string &ext, cv::InputArray img, std::vector<uchar> &buf,
                       const std::vector<int> &params) const
{
    // Without a loaded function buf stays as it was.
    return m_imencode && m_imencode(ext, img, buf, params);
}

bool Library::imwrite(const std::string &filename, cv::InputArray img,
                      const std::vector<int> &params) const
{
    return m_imwrite && m_imwrite(filename, img, params);
}

namespace {

const Library &built()
{
    static const Library library(ORTELIO_IMGCODECS_SONAME); // other threads wait for the first
    return library;
}

} // namespace

cv::Mat imread(const std::string &filename, int flags)
{
    return built().imread(filename, flags);
}

cv::Mat imdecode(cv::InputArray buf, int flags)
{
    return built().imdecode(buf, flags);
}

bool imencode(const std::string &ext, cv::InputArray img, std::vector<uchar> &buf,
              const std::vector<int> &params)
{
    return built().imencode(ext, img, buf, params);
}

bool imwrite(const std::string &filename, cv::InputArray img, const std::vector<int> &params)
{
    return built().imwrite(filename, img, params);
}

std::string loadError()
{
    return built().error();
}

} // namespace codecs
