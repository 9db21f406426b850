// Runs the built quorvane in a fresh temporary folder with a controlled
// environment and gives back its exit code, its console and its log file.
#ifndef QUORVANE_TESTS_QUORVANE_RUN_H
#define QUORVANE_TESTS_QUORVANE_RUN_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "duvuro/os/guos.h"

namespace qtest {

namespace fs = std::filesystem;

// What the program said, and the log it left in its current folder.
struct RunResult {
    int exitCode = -1;
    std::string console; // standard output and standard error, in order
    bool hasLog = false; // quorvane.log exists in the current folder
    std::string log;
    bool stopDelivered = true; // RunAndStop: the stop request reached the program
};

// The constant lines of the tool.
extern const char kTitle[];
extern const char kNotice[];
extern const char kUsage[];
extern const char kClientConfiguration[];

// The script the tool looks for.
extern const char kScriptName[];

// The lines around what the script writes.
extern const char kCollecting[];
extern const char kCollected[];
// What the script wrote, as the log holds it: between the step's first line
// and the empty line the step ends with; "<no captured part>" without them.
std::string CapturedPart(const std::string& log);

// The three lines of the usage branch and of --help.
std::string HelpLines();
// How a report begins: the banner and the client configuration.
std::string ReportHead();

// A temporary folder of its own: root/bin holds a copy of the program (and
// the script a case places there), root/work is the current folder of the
// run, root/Desktop is the Desktop (POSIX: XDG_DESKTOP_DIR), root is HOME.
// The environment is set so that nothing of the machine's leaks in.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Sets (or, with null, removes) a variable for the runs that follow.
    void SetEnv(const char* name, const char* value);

    // Writes TOVCheckSystem.bat beside the program copy, bytes unchanged.
    fs::path PlaceScript(const std::string& content, bool executable = false);
    // A script that runs this test program as an emitter of the named
    // pattern (see EmitPattern).
    fs::path PlaceEmitterScript(const std::string& pattern);

    // Runs the program copy with the arguments, in the current folder cwd
    // (default: work()).
    RunResult Run(const std::vector<std::string>& args) { return RunIn(work_, args); }
    RunResult RunIn(const fs::path& cwd, const std::vector<std::string>& args);
    // Runs another program (the built one in place, say) the same way.
    RunResult RunProgram(const fs::path& program, const fs::path& cwd, const std::vector<std::string>& args);
    // Runs the program copy in work() until its log holds logText (at most
    // 30 seconds), then stops it as asked and gives what it left; a request
    // that cannot be delivered ends the run at once (stopDelivered false).
    // Windows: a run to interrupt is started in a process group of its own.
    RunResult RunAndStop(const std::vector<std::string>& args, const std::string& logText, duvuro::os::StopRequest how);

    const fs::path& root() const { return root_; }
    const fs::path& bin() const { return bin_; }
    const fs::path& work() const { return work_; }
    const fs::path& desktop() const { return desktop_; }

private:
    duvuro::os::ChildProcess* Start(const fs::path& program, const fs::path& cwd, const std::vector<std::string>& args,
                                    unsigned options);
    RunResult Finish(duvuro::os::ChildProcess* child, const fs::path& cwd);

    fs::path root_, bin_, work_, desktop_, program_;
};

// The built program. A cross build names it by its host path, which Wine
// reaches through drive Z:.
fs::path BuiltProgram();

// A path as the operating-system layer takes it; on POSIX the name's bytes
// need not be UTF-8.
std::u16string LayerText(const fs::path& p);

// A path as the library shows it ('\' separators).
std::string LibraryForm(const fs::path& p);

// The computer name the tool reports.
std::string ComputerName();

// The folder the program searches for its script after its own.
std::string FallbackFolder();
// A script already in the fallback folder would be found by every run that
// has none of its own.
bool FallbackHasScript();

// The most the tool's runner takes from the pipe in one read.
constexpr size_t kReadChunk = 4095;

// The writes the emitter makes for a pattern, in order; none for an unknown
// name. Most patterns are one write; a pattern that needs a chunk boundary
// at a given byte ends its first write there, so that the boundary falls
// there whether the tool reads before or after the second write.
std::vector<std::string> EmitWrites(const std::string& name);
// All the bytes the emitter writes for a pattern; empty for an unknown name.
std::string EmitPattern(const std::string& name);
// Writes the pattern to standard output unchanged; the process's exit code.
int Emit(const std::string& name);

// Writes "script-started" to standard output, then appends a byte to the
// file every 50 ms for a minute, or until the file cannot be opened; the
// process's exit code.
int Heartbeat(const fs::path& file);
// Whether the heartbeat file stops growing within 15 seconds.
bool HeartbeatStops(const fs::path& file);

// This test program, as the emitter scripts run it.
void SetSelfPath(const fs::path& p);
const fs::path& SelfPath();

std::string ReadBytes(const fs::path& p);
void WriteBytes(const fs::path& p, const std::string& bytes);

} // namespace qtest

#endif
