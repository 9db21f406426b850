// The program and its host: computer name, executable, current and Desktop folders.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <link.h>
#include <limits.h>
#include <string>
#include <unistd.h>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

namespace {

using detail::FromSystemPath;
using detail::FromSystemText;
using detail::SystemPath;

// An unset variable and one set to the empty text both come back empty, so the callers need only
// one test.
std::string Getenv(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool HomeRelative(const std::string& value)
{
    // A value shorter than five characters simply compares unequal. The look at value[5] keeps a
    // longer variable name out: "$HOME/Work" and "$HOME" match, "$HOMES/Work" does not.
    return value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/');
}

// A value of the user-dirs kind: "$HOME" at its start stands for the home
// folder. Empty when it cannot be expanded.
std::string ExpandHome(const std::string& value)
{
    if (!HomeRelative(value))
        return value;
    std::string home = Getenv("HOME");
    if (home.empty())
        return std::string();
    // The slash after "$HOME" stays in the remainder: with HOME=/home/u, "$HOME/Desk" gives
    // "/home/u" + "/Desk".
    return home + value.substr(5);
}

// The XDG_DESKTOP_DIR value of a user-dirs file (a shell fragment of lines
// NAME="value"); the last valid line wins, as it would when sourced.
std::string DesktopFromUserDirs(const std::string& file)
{
    // A file that cannot be opened yields no lines, so the result is empty and DesktopFolder goes
    // on to its next source.
    std::ifstream in(file);
    std::string line, found;
    static const char kName[] = "XDG_DESKTOP_DIR";
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        // The name must be the first thing on the line after blanks, which also skips lines
        // commented out with '#'. A longer name with this start passes here but fails the '=' test
        // below.
        if (i == std::string::npos || line.compare(i, sizeof kName - 1, kName) != 0)
            continue;
        i = line.find_first_not_of(" \t", i + sizeof kName - 1);
        if (i == std::string::npos || line[i] != '=')
            continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line[i] != '"')
            continue;
        std::string value;
        bool closed = false;
        for (++i; i < line.size(); ++i) {
            // A backslash makes the next character literal, so \" adds a quote to the value
            // instead of ending it.
            if (line[i] == '\\' && i + 1 < line.size()) {
                value.push_back(line[++i]);
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value.push_back(line[i]);
            }
        }
        // The file's own rule: "$HOME/..." or an absolute path.
        if (closed && (HomeRelative(value) || (!value.empty() && value[0] == '/')))
            found = value;
    }
    return found;
}

// The common end of the folder and executable queries. An empty path counts as failure and leaves
// *out alone; a null out just asks whether there is an answer.
bool Answer(const std::string& systemPath, std::u16string* out)
{
    if (systemPath.empty())
        return false;
    if (out)
        *out = FromSystemPath(systemPath);
    return true;
}

} // namespace

bool ComputerName(std::u16string* name)
{
    // The array is zeroed and gethostname is told of one byte less, so a final zero remains for
    // strlen even if the name fills the rest.
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0])
        return false;
    if (name)
        *name = FromSystemText(buf, std::strlen(buf));
    return true;
}

bool ExecutablePath(std::u16string* path)
{
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", &buf[0], buf.size());
        if (n <= 0)
            return false;
        // readlink cuts a long path silently and adds no zero. A completely filled buffer may
        // therefore hold a cut path: one of 256 bytes or more is read again with 512.
        if (size_t(n) < buf.size()) {
            buf.resize(size_t(n));
            return Answer(buf, path);
        }
        buf.resize(buf.size() * 2);
    }
}

bool LibraryModulePath(std::u16string* path)
{
    // RTLD_NOLOAD answers only an object that is already loaded.
    if (void* h = dlopen("libduvuro.so", RTLD_LAZY | RTLD_NOLOAD)) {
        struct link_map* map = nullptr;
        std::string file;
        if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
            file = map->l_name;
        // The link map belongs to the loader, so the name is copied before this gives back the
        // reference that dlopen took.
        dlclose(h);
        if (!file.empty())
            return Answer(file, path);
    }
    return ExecutablePath(path);
}

bool CurrentFolder(std::u16string* path)
{
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(&buf[0], buf.size())) {
            buf.resize(std::strlen(buf.c_str()));
            return Answer(buf, path);
        }
        // ERANGE alone means the buffer was too small; any other error, such as a current folder
        // that was removed, would not go away with a bigger one.
        if (errno != ERANGE)
            return false;
        buf.resize(buf.size() * 2);
    }
}

bool SetCurrentFolder(const GWCHAR* path)
{
    std::string p;
    return SystemPath(path, &p) && chdir(p.c_str()) == 0;
}

// Three sources in order: the environment variable, the user-dirs file, then "Desktop" under the
// home folder. A source that is missing or cannot be expanded passes on to the next. The folder is
// not checked to exist.
bool DesktopFolder(std::u16string* path)
{
    std::string dir = ExpandHome(Getenv("XDG_DESKTOP_DIR"));
    if (!dir.empty())
        return Answer(dir, path);
    std::string config = Getenv("XDG_CONFIG_HOME");
    if (config.empty()) {
        std::string home = Getenv("HOME");
        if (!home.empty())
            config = home + "/.config";
    }
    if (!config.empty()) {
        dir = ExpandHome(DesktopFromUserDirs(config + "/user-dirs.dirs"));
        if (!dir.empty())
            return Answer(dir, path);
    }
    std::string home = Getenv("HOME");
    if (home.empty())
        return false;
    return Answer(home + "/Desktop", path);
}

} // namespace os
} // namespace duvuro
