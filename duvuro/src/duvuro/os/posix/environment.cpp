// Process environment, with the Windows names a POSIX environment lacks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "duvuro/os/guos.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/posix/posix_utf8.h"

// Reads, sets and lists environment variables, converting names and values between UTF-16 and the
// system's text. The real environment answers first, and Fallback works out a value for a few
// Windows names only when it holds none. Those values are computed on each request and not stored,
// so a later change to HOME shows up in the next USERPROFILE lookup.
extern char** environ;

namespace duvuro {
namespace os {

namespace {

using detail::FromSystemText;
using detail::ToSystemText;

// The answer for a Windows name that the environment does not hold.
bool Fallback(const std::string& name, std::string* value)
{
    if (name == "USERPROFILE") {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return false;
        *value = home;
        return true;
    }
    if (name == "TEMP" || name == "TMP") {
        const char* tmp = std::getenv("TMPDIR");
        *value = (tmp && *tmp) ? tmp : "/tmp";
        return true;
    }
    if (name == "NUMBER_OF_PROCESSORS") {
        // sysconf answers -1 on failure, so anything below 1 is reported as one processor.
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        *value = std::to_string(n > 0 ? n : 1);
        return true;
    }
    return false;
}

const char* const kFallbackNames[] = {"USERPROFILE", "TEMP", "TMP", "NUMBER_OF_PROCESSORS"};

} // namespace

bool EnvGet(const GWCHAR* name, std::u16string* value)
{
    if (!name || !*name)
        return false;
    std::string n = ToSystemText(name, GuWcsLen(name));
    const char* v = std::getenv(n.c_str());
    // Declared outside the branch because v may point into it until the final conversion.
    std::string fb;
    if (!v) {
        if (!Fallback(n, &fb))
            return false;
        v = fb.c_str();
    }
    if (value)
        *value = FromSystemText(v, std::strlen(v));
    return true;
}

bool EnvSet(const GWCHAR* name, const GWCHAR* value)
{
    if (!name || !*name)
        return false;
    std::string n = ToSystemText(name, GuWcsLen(name));
    if (n.find('=') != std::string::npos)
        return false;
    // A null value removes the variable, while an empty one stores an empty string.
    if (!value)
        return unsetenv(n.c_str()) == 0;
    std::string v = ToSystemText(value, GuWcsLen(value));
    return setenv(n.c_str(), v.c_str(), 1) == 0;
}

std::vector<std::u16string> EnvList()
{
    std::vector<std::u16string> out;
    for (char** e = environ; e && *e; ++e)
        out.push_back(FromSystemText(*e, std::strlen(*e)));
    for (const char* name : kFallbackNames) {
        std::string v;
        // Same test as EnvGet, so a name set for real is not listed twice.
        if (!std::getenv(name) && Fallback(name, &v))
            out.push_back(FromSystemText(std::string(name) + "=" + v));
    }
    return out;
}

} // namespace os
} // namespace duvuro
