// Scenes drawn once per process: a scene is kept in memory for the process (once() hands a
// scene that a single test uses to that test instead) and, when
// ORTELIO_SCENE_CACHE names a folder, in a file there that later processes read instead of
// drawing. CTest runs each case in a process of its own and sets no folder (shared files
// would spare about a tenth of the book cases' CPU for 1.8 GB on disk); the files serve one
// suite run by hand again and again (ORTELIO_SCENE_CACHE=/tmp/scenes build/bin/<program>
// --gtest_filter=...), and processes run side by side: a lock per file lets one process draw
// while the others wait for its file. A file is keyed by the scene's name and parameters
// only, so the folder is emptied after a change to the drawing.
//
// Scene types list their fields for the files: `template <class A> void fields(A &a)`
// calling a(field, ...) with every field (cv::Mat, vectors, plain values, or structs that
// list their own fields).
#pragma once

#include <opencv2/core.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace scenecache {

template<class T, class = void> struct HasFields : std::false_type
{
};
template<class T>
struct HasFields<T, std::void_t<decltype(&T::template fields<int>)>> : std::true_type
{
};

// Writes fields in this machine's byte order; the files live only as long as one test run.
class Writer
{
public:
    explicit Writer(std::ostream &out)
        : m_out(out)
    {
    }
    template<class... T> void operator()(const T &...fields) { (put(fields), ...); }

private:
    template<class T> void put(const T &v)
    {
        if constexpr (HasFields<T>::value) {
            const_cast<T &>(v).fields(*this);
        } else {
            static_assert(std::is_trivially_copyable_v<T>, "a field the scene files can't hold");
            m_out.write(reinterpret_cast<const char *>(&v), sizeof v);
        }
    }
    void put(const cv::Mat &m)
    {
        const cv::Mat c = m.isContinuous() ? m : m.clone();
        put(c.dims <= 2 ? c.rows : -1);
        put(c.cols);
        put(c.type());
        m_out.write(reinterpret_cast<const char *>(c.data),
                    static_cast<std::streamsize>(c.total() * c.elemSize()));
    }
    template<class T> void put(const std::vector<T> &v)
    {
        put(v.size());
        for (const T &e : v)
            put(e);
    }
    std::ostream &m_out;
};

class Reader
{
public:
    explicit Reader(std::istream &in)
        : m_in(in)
    {
    }
    template<class... T> void operator()(T &...fields) { (get(fields), ...); }
    bool ok() const { return static_cast<bool>(m_in); }

private:
    template<class T> void get(T &v)
    {
        if constexpr (HasFields<T>::value) {
            v.fields(*this);
        } else {
            static_assert(std::is_trivially_copyable_v<T>, "a field the scene files can't hold");
            m_in.read(reinterpret_cast<char *>(&v), sizeof v);
        }
    }
    void get(cv::Mat &m)
    {
        int rows = 0, cols = 0, type = 0;
        get(rows);
        get(cols);
        get(type);
        if (!m_in || rows < 0 || cols < 0) {
            m_in.setstate(std::ios::failbit);
            return;
        }
        m.create(rows, cols, type);
        m_in.read(reinterpret_cast<char *>(m.data),
                  static_cast<std::streamsize>(m.total() * m.elemSize()));
    }
    template<class T> void get(std::vector<T> &v)
    {
        size_t n = 0;
        get(n);
        if (!m_in || n > (size_t(1) << 32)) {
            m_in.setstate(std::ios::failbit);
            return;
        }
        v.resize(n);
        for (T &e : v)
            get(e);
    }
    std::istream &m_in;
};

// Text of a key for a file name: numbers in full precision and strings, joined by '_';
// characters other than letters, digits, '.' and '-' as %xx.
template<class T> void putKey(std::ostringstream &s, const T &v)
{
    if constexpr (std::is_arithmetic_v<T>) {
        s << +v;
    } else {
        for (const unsigned char c : std::string(v)) {
            if (std::isalnum(c) || c == '.' || c == '-')
                s << c;
            else
                s << '%' << std::hex << std::setw(2) << std::setfill('0') << int(c) << std::dec;
        }
    }
}
template<class... T> std::string keyText(const std::tuple<T...> &key)
{
    std::ostringstream s;
    s << std::setprecision(17);
    const char *separator = "";
    std::apply([&](const auto &...v) { ((s << separator, putKey(s, v), separator = "_"), ...); },
               key);
    return s.str();
}
template<class T> std::string keyText(const T &key)
{
    return keyText(std::make_tuple(key));
}

// An exclusive lock on a file, held while it lives.
class FileLock
{
public:
    explicit FileLock(const std::string &path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd;
};

template<class Scene> bool readScene(const std::string &path, Scene *scene)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    Reader r(in);
    scene->fields(r);
    return r.ok() && in.peek() == std::char_traits<char>::eof();
}

template<class Scene> void writeScene(const std::string &path, Scene &scene)
{
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        Writer w(out);
        scene.fields(w);
        if (!out.flush())
            return;
    }
    std::rename(part.c_str(), path.c_str());
}

// This program's file name: names in different programs never meet.
inline std::string programName()
{
    std::error_code e;
    return std::filesystem::read_symlink("/proc/self/exe", e).filename().string();
}

// The scene of id: drawn by draw(), or read from its file when ORTELIO_SCENE_CACHE names a
// folder (and drawn into the file when it isn't there yet).
template<class Scene, class Draw> Scene load(const std::string &id, Draw draw)
{
    Scene scene;
    const char *folder = std::getenv("ORTELIO_SCENE_CACHE");
    if (folder == nullptr || *folder == '\0') {
        scene = draw();
    } else {
        std::error_code e;
        const std::filesystem::path dir = std::filesystem::path(folder) / programName();
        std::filesystem::create_directories(dir, e);
        const std::string path = (dir / (id + ".scene")).string();
        const FileLock lock(path + ".lock");
        if (!readScene(path, &scene)) {
            scene = draw();
            writeScene(path, scene);
        }
    }
    return scene;
}

template<class Key> std::string sceneId(const char *name, const Key &key)
{
    return std::string(name) + '_' + keyText(key);
}

// The scene of name and key, drawn by draw() once per run. name is unique in its program;
// draw makes the same scene whenever it is called with the same name and key.
template<class Scene> std::map<std::string, Scene> &memory()
{
    static std::map<std::string, Scene> scenes;
    return scenes;
}

template<class Scene, class Key, class Draw>
const Scene &get(const char *name, const Key &key, Draw draw)
{
    std::map<std::string, Scene> &scenes = memory<Scene>();
    const std::string id = sceneId(name, key);
    auto it = scenes.find(id);
    if (it != scenes.end())
        return it->second;
    return scenes.emplace(id, load<Scene>(id, draw)).first->second;
}

// Forgets the scene of name and key after its last user, so that its memory serves the
// scenes drawn after it; a later get() draws it again.
template<class Scene, class Key> void drop(const char *name, const Key &key)
{
    memory<Scene>().erase(sceneId(name, key));
}

// As get(), for a scene that one test uses and no other: handed to the caller and not kept,
// so that its memory serves the scenes drawn after it instead of new pages.
template<class Scene, class Key, class Draw> Scene once(const char *name, const Key &key, Draw draw)
{
    return load<Scene>(sceneId(name, key), draw);
}

} // namespace scenecache
