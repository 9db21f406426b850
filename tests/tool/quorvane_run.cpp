// The harness of the quorvane tests: a sandbox folder, the controlled
// environment, one run of the program and the emitter patterns.
#include "quorvane_run.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <random>
#include <sstream>
#include <system_error>

#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#ifndef _WIN32
#include "duvuro/os/posix/posix_utf8.h"
#endif

#ifndef QUORVANE_PROGRAM
#error "QUORVANE_PROGRAM names the built program"
#endif
#ifndef QUORVANE_FALLBACK_FOLDER
#error "QUORVANE_FALLBACK_FOLDER names the program's fallback script folder"
#endif

namespace os = duvuro::os;

namespace qtest {

const char kTitle[] = "Vandrell quorvane Workstation Diagnostics Version 1.3.1 for x64_n6\n";
const char kNotice[] = "Copyright (c) Vandrell. All rights reserved.\n";
const char kUsage[] = "\nusage: quorvane [OPTIONS] PATH\n\n";
const char kClientConfiguration[] = "==================== Client configuration ====================\n";
const char kScriptName[] = "TOVCheckSystem.bat";
const char kCollecting[] = "Collecting system information ...\n";
const char kCollected[] = "Collected information are available in ";

std::string CapturedPart(const std::string& log)
{
    const size_t start = log.find(kCollecting);
    const size_t end = log.rfind(std::string("\n") + kCollected);
    if (start == std::string::npos || end == std::string::npos || end < start + sizeof kCollecting - 1)
        return "<no captured part>";
    return log.substr(start + sizeof kCollecting - 1, end - start - (sizeof kCollecting - 1));
}

std::string HelpLines() { return std::string(kTitle) + kNotice + kUsage; }

std::string ReportHead()
{
    return std::string(kTitle) + kNotice + "\n" + kClientConfiguration + "Computer name       : " + ComputerName() +
           "\n\n\n";
}

namespace {

fs::path g_self;

#ifdef _WIN32
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

fs::path MakeUniqueFolder()
{
    std::mt19937_64 random(std::random_device{}() ^
                           uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path base = fs::canonical(fs::temp_directory_path());
    for (;;) {
        fs::path candidate = base / ("quorvane-test-" + std::to_string(random() % 100000000));
        std::error_code ec;
        if (fs::create_directory(candidate, ec))
            return candidate;
    }
}

} // namespace

Sandbox::Sandbox()
{
    root_ = MakeUniqueFolder();
    bin_ = root_ / "bin";
    work_ = root_ / "work";
    desktop_ = root_ / "Desktop";
    fs::create_directory(bin_);
    fs::create_directory(work_);
    fs::create_directory(desktop_);
    const fs::path built = BuiltProgram();
    program_ = bin_ / built.filename();
    fs::copy_file(built, program_);

    SetEnv("HOME", root_.string().c_str());
    SetEnv("XDG_DESKTOP_DIR", desktop_.string().c_str());
    SetEnv("XDG_CONFIG_HOME", nullptr);
    SetEnv("TOVSIGN_DEBUG", nullptr);
    SetEnv("POSIXLY_CORRECT", nullptr);
    SetEnv("GU_UTF8CODEPAGE_ENABLE", nullptr);
#ifdef _WIN32
    std::u16string systemRoot;
    if (!os::EnvGet(u"SystemRoot", &systemRoot))
        systemRoot = u"C:\\windows";
    const std::string sys = ostest::Narrow(systemRoot);
    SetEnv("PATH", (sys + "\\system32;" + sys + ";" + sys + "\\system32\\wbem").c_str());
#else
    SetEnv("PATH", "/usr/bin:/bin");
#endif
}

Sandbox::~Sandbox()
{
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void Sandbox::SetEnv(const char* name, const char* value)
{
    const std::u16string n = ostest::Widen(name);
    if (value) {
        const std::u16string v = ostest::Widen(value);
        os::EnvSet(n.c_str(), v.c_str());
    } else {
        os::EnvSet(n.c_str(), nullptr);
    }
}

fs::path Sandbox::PlaceScript(const std::string& content, bool executable)
{
    const fs::path script = bin_ / kScriptName;
    WriteBytes(script, content);
    if (executable)
        fs::permissions(script, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
    return script;
}

fs::path Sandbox::PlaceEmitterScript(const std::string& pattern)
{
#ifdef _WIN32
    return PlaceScript("@\"" + SelfPath().string() + "\" --emit " + pattern + kLineEnd);
#else
    return PlaceScript("\"" + SelfPath().string() + "\" --emit " + pattern + kLineEnd);
#endif
}

RunResult Sandbox::RunIn(const fs::path& cwd, const std::vector<std::string>& args)
{
    return RunProgram(program_, cwd, args);
}

os::ChildProcess* Sandbox::Start(const fs::path& program, const fs::path& cwd, const std::vector<std::string>& args,
                                 unsigned options)
{
    std::u16string line = u"\"" + LayerText(program) + u"\"";
    for (const std::string& a : args)
        line += u" \"" + ostest::Widen(a) + u"\"";

    // The child starts in the current folder of this process.
    const fs::path before = fs::current_path();
    if (!os::SetCurrentFolder(LayerText(cwd).c_str()))
        return nullptr;
    os::ChildProcess* child = os::ChildStart(line.c_str(), options);
    fs::current_path(before);
    return child;
}

RunResult Sandbox::Finish(os::ChildProcess* child, const fs::path& cwd)
{
    RunResult result;
    if (!child)
        return result;
    char buffer[65536];
    for (size_t n; (n = os::ChildRead(child, buffer, sizeof buffer)) > 0;)
        result.console.append(buffer, n);
    if (!os::ChildWait(child, &result.exitCode))
        result.exitCode = -1;
    os::ChildClose(child);

    std::error_code ec;
    const fs::path log = cwd / "quorvane.log";
    result.hasLog = fs::is_regular_file(log, ec);
    if (result.hasLog)
        result.log = ReadBytes(log);
    return result;
}

RunResult Sandbox::RunProgram(const fs::path& program, const fs::path& cwd, const std::vector<std::string>& args)
{
    return Finish(Start(program, cwd, args, 0), cwd);
}

RunResult Sandbox::RunAndStop(const std::vector<std::string>& args, const std::string& logText, os::StopRequest how)
{
#ifdef _WIN32
    const unsigned options = how == os::StopRequest::Interrupt ? unsigned(os::ChildNewGroup) : 0u;
#else
    const unsigned options = 0;
#endif
    os::ChildProcess* child = Start(program_, work_, args, options);
    if (!child)
        return RunResult();
    // The console is read only afterwards: the little the program shows
    // before its script runs fits in the pipe.
    const fs::path log = work_ / "quorvane.log";
    for (int i = 0; i < 600 && ReadBytes(log).find(logText) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!os::ChildSignal(child, how)) {
        // Not delivered (Windows: Ctrl-Break needs a console we share): the
        // run is ended and the result says so.
        os::ChildSignal(child, os::StopRequest::Terminate);
        RunResult result = Finish(child, work_);
        result.stopDelivered = false;
        return result;
    }
    return Finish(child, work_);
}

fs::path BuiltProgram()
{
    const std::string built = QUORVANE_PROGRAM;
#ifdef _WIN32
    if (!built.empty() && built[0] == '/')
        return fs::path("Z:" + built).make_preferred();
#endif
    return fs::path(built);
}

std::u16string LayerText(const fs::path& p)
{
#ifdef _WIN32
    return p.u16string();
#else
    return os::detail::FromSystemText(p.native());
#endif
}

std::string LibraryForm(const fs::path& p)
{
    std::string s = p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

std::string ComputerName()
{
    std::u16string name;
    os::ComputerName(&name);
    return ostest::Narrow(name);
}

std::string FallbackFolder() { return QUORVANE_FALLBACK_FOLDER; }

bool FallbackHasScript()
{
    std::error_code ec;
    return fs::exists(fs::path(QUORVANE_FALLBACK_FOLDER) / kScriptName, ec);
}

namespace {

// The patterns of a single write.
std::string OneWritePattern(const std::string& name)
{
    if (name == "percent")
        return "100% done %s %d %% %n\n";
    if (name == "crlf")
        return "one\r\ntwo\r\nthree\rfour\r\n\r\n";
    if (name == "at")
        return "@@kept one\n";
    if (name == "nolf")
        return "no line feed";
    if (name == "utf8split") {
        // Reads take at most 4095 bytes: the boundaries fall at 4095, 8190
        // and 12285 when the pipe is full, inside a 3-, a 4- and a 2-byte
        // sequence.
        std::string s(4094, 'a');
        s += "\xE2\x82\xAC";
        s += std::string(8189 - s.size(), 'b');
        s += "\xF0\x9F\x98\x80";
        s += std::string(12284 - s.size(), 'c');
        s += "\xC3\xA9\n";
        return s;
    }
    if (name == "big") {
        // More than 1 MiB, with multi-byte characters all along so that
        // chunk boundaries cut them wherever they fall.
        std::string s;
        for (int i = 0; s.size() < 1200 * 1024; ++i) {
            std::ostringstream line;
            line << "line " << i << " \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 ........................................\n";
            s += line.str();
        }
        return s;
    }
    return std::string();
}

} // namespace

std::vector<std::string> EmitWrites(const std::string& name)
{
    if (name == "crlfsplit") {
        // The CR is the last byte of the first read, the LF the first byte
        // of the next. The first write is one read's worth exactly and, no
        // larger than PIPE_BUF, reaches the empty pipe whole: the tool reads
        // it alone, or with the second write behind it, cut at the CR
        // either way.
        std::string first(kReadChunk - 1, 'a');
        first += '\r';
        return {first, "\nafter the boundary\r\n"};
    }
    const std::string bytes = OneWritePattern(name);
    if (bytes.empty())
        return {};
    return {bytes};
}

std::string EmitPattern(const std::string& name)
{
    std::string all;
    for (const std::string& write : EmitWrites(name))
        all += write;
    return all;
}

int Emit(const std::string& name)
{
    const std::vector<std::string> writes = EmitWrites(name);
    if (writes.empty())
        return 2;
    for (const std::string& bytes : writes)
        os::ConsoleWriteBytes(os::Stream::Out, bytes.data(), bytes.size());
    return 0;
}

int Heartbeat(const fs::path& file)
{
    const char started[] = "script-started\n";
    os::ConsoleWriteBytes(os::Stream::Out, started, sizeof started - 1);
    for (int i = 0; i < 1200; ++i) {
        std::ofstream beat(file, std::ios::binary | std::ios::app);
        if (!beat)
            return 3;
        beat << '.';
        beat.close();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool HeartbeatStops(const fs::path& file)
{
    for (int i = 0; i < 30; ++i) {
        const size_t before = ReadBytes(file).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (ReadBytes(file).size() == before)
            return true;
    }
    return false;
}

void SetSelfPath(const fs::path& p) { g_self = p; }

const fs::path& SelfPath() { return g_self; }

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace qtest
