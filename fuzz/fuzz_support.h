// What the fuzz targets share: a check that survives a release build, a
// temporary path of their own for each run, and whole-file byte I/O through
// the OS layer (so the paths take the same form as the library's own).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "duvuro/os/guos.h"

namespace fuzz {

#define Check(c) ::fuzz::CheckAt(c, __LINE__)
inline void CheckAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

// "<TEMP>\duvuro-<name>-fuzz-<tag>": the tag keeps parallel fuzzing jobs
// from sharing files.
inline std::u16string UniqueTempBase(const char16_t* name)
{
    std::u16string folder;
    if (!duvuro::os::EnvGet(u"TEMP", &folder) || folder.empty())
        folder = u"\\tmp";
    std::random_device random;
    const std::string tag = std::to_string(random()) + "-" + std::to_string(duvuro::os::MonotonicMs());
    return folder + u"\\duvuro-" + name + u"-fuzz-" + std::u16string(tag.begin(), tag.end());
}

inline bool WriteBytes(const std::u16string& path, const std::string& bytes)
{
    std::FILE* f = duvuro::os::StreamOpen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The whole file, or "<none>" when it cannot be opened.
inline std::string ReadBytes(const std::u16string& path)
{
    std::FILE* f = duvuro::os::StreamOpen(path.c_str(), "rb");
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

} // namespace fuzz
