// Helpers of the operating-system layer's tests: a temporary folder in the
// library's path form, whole-file reads and writes through the layer, a
// child's whole output, and an environment variable set for the length of
// a test.
#ifndef DUVURO_TESTS_OS_TEST_SUPPORT_H
#define DUVURO_TESTS_OS_TEST_SUPPORT_H

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "duvuro/os/guos.h"

namespace ostest {

namespace os = duvuro::os;

inline std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline std::string Narrow(const std::u16string& ascii)
{
    std::string out;
    for (char16_t c : ascii)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// A host path given by the build (a fixture library, the test plugin) in
// the library's form; a cross build names it by its host path, which Wine
// reaches through drive Z:.
inline std::u16string LibraryForm(const char* hostPath)
{
    std::u16string path = Widen(hostPath);
#ifdef _WIN32
    if (!path.empty() && path[0] == u'/')
        path = u"Z:" + path;
#endif
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}

// Writes bytes to a new or emptied file; false when it cannot be opened.
inline bool WriteFile(const std::u16string& path, const std::string& bytes)
{
    std::FILE* f = os::StreamOpen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The whole content, or "<none>" when the file cannot be opened.
inline std::string ReadFile(const std::u16string& path)
{
    std::FILE* f = os::StreamOpen(path.c_str(), "rb");
    if (!f)
        return "<none>";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// Everything a child writes, read in the runner's chunks.
inline std::string ReadAll(os::ChildProcess* child)
{
    std::string out;
    char buf[4095];
    size_t n;
    while ((n = os::ChildRead(child, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

// Removes a tree through the layer itself (read-only files made writable
// first, which Windows needs before removing them; a link to a folder is
// removed as a link, never followed).
inline void RemoveTree(const std::u16string& path)
{
    std::vector<os::FolderEntry> entries;
    if (os::FolderList(path.c_str(), &entries)) {
        for (const os::FolderEntry& e : entries) {
            std::u16string child = path + u"\\" + e.name;
            if (e.isFolder) {
                if (os::FileRemove(child.c_str()))
                    continue;
                RemoveTree(child);
            } else {
                os::FileSetWritable(child.c_str(), true);
                os::FileRemove(child.c_str());
            }
        }
    }
    os::FolderRemove(path.c_str());
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char16_t* name, const char16_t* value) : name_(name)
    {
        had_ = os::EnvGet(name, &old_);
        os::EnvSet(name, value);
    }
    ~ScopedEnv() { os::EnvSet(name_.c_str(), had_ ? old_.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::u16string name_, old_;
    bool had_ = false;
};

// A fresh folder under the temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder()
    {
        std::u16string base;
        if (!os::EnvGet(u"TEMP", &base) || base.empty())
            base = u"\\tmp";
        for (char16_t& c : base)
            if (c == u'/')
                c = u'\\';
        while (base.size() > 1 && base.back() == u'\\')
            base.pop_back();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::u16string p = base + u"\\duvuro-os-" + Widen(std::to_string(random())) + u"-" +
                               Widen(std::to_string(os::MonotonicMs()));
            if (os::FolderCreate(p.c_str()))
                path_ = p;
        }
    }
    ~TempFolder()
    {
        if (!path_.empty())
            RemoveTree(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::u16string& Path() const { return path_; }
    std::u16string operator/(const std::u16string& name) const { return path_ + u"\\" + name; }

private:
    std::u16string path_;
};

} // namespace ostest

#endif
