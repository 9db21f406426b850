// Feeds arbitrary bytes to the object registry file reader, as they stand
// and after the marker line. Nothing may crash or trip a sanitizer (a
// record left behind shows as a leak), and the count it gives is the
// number of ids it handed out, never more than the lines that could be
// type lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "duvuro/guobjecttypemanager.h"
#include "duvuro/os/guos.h"

#include "fuzz_support.h"

namespace os = duvuro::os;

namespace {

using fuzz::WriteBytes;

const std::u16string& TempPath()
{
    static const std::u16string path = fuzz::UniqueTempBase(u"registry") + u".reg";
    static const bool removedAtExit = std::atexit([] { os::FileRemove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

// Lines holding a '|': at most one type each. The reader's lines end at
// LF (CR LF included) and at a zero byte; a CR alone is part of a line.
int FieldLines(const std::string& bytes)
{
    int lines = 0;
    bool bar = false;
    for (char c : bytes) {
        if (c == '|')
            bar = true;
        if (c == '\n' || c == '\0') {
            lines += bar;
            bar = false;
        }
    }
    return lines + bar;
}

void ReadOnce(const std::string& bytes)
{
    if (!WriteBytes(TempPath(), bytes))
        return;
    GuObjectTypeManager manager;
    const uint64_t before = GuObjectTypeManager::g_ObjectTypeCounter;
    const int count = manager.LoadRegistryFile(TempPath().c_str());
    if (count == -1)
        return; // bytes that do not decode
    Check(count >= 0);
    Check(GuObjectTypeManager::g_ObjectTypeCounter - before == uint64_t(count));
    Check(count <= FieldLines(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadOnce(bytes);
    ReadOnce("ObjectRegistry\n" + bytes);
    return 0;
}
