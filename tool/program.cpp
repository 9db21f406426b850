// The tool's child-process runner.
#include "program.h"

#include <cstring>
#include <string>

#include "duvuro/guconv.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gulogger.h"
#include "duvuro/gupath.h"
#include "duvuro/os/guos.h"

namespace {

// At most this many bytes are taken from the pipe per read.
constexpr size_t kChunkBytes = 4095;
// The longest UTF-8 sequence less its last byte: what a chunk boundary can
// leave waiting for the next chunk.
constexpr size_t kMaxCutSequence = 3;
// Level of captured output: information without an added line end.
constexpr unsigned char kCapturedLevel = GuLogger::LevelInfo | GuLogger::LevelNoLineEnd;

// Creation flags: a hidden window and a process group of its own; on a
// machine of one processor the child also runs below normal priority, so
// that the tool reading its output is not starved by it. The child and all
// it starts end when the tool is interrupted or killed: in a group of its
// own it would otherwise run on after the tool.
unsigned ChildOptions()
{
    unsigned options = duvuro::os::ChildHidden | duvuro::os::ChildNewGroup | duvuro::os::ChildEndOnInterrupt;
    std::u16string count;
    if (!duvuro::os::EnvGet(u"NUMBER_OF_PROCESSORS", &count) || GuString(count.c_str()).ToInt(10) < 2)
        options |= duvuro::os::ChildBelowNormal;
    return options;
}

// The length of the bytes that decode on their own: all of them, less a
// UTF-8 sequence that is legal so far but cut by the end. Decoded alone, the
// cut sequence would turn the whole chunk into the empty string, so it is
// carried over to the next chunk instead (the walk is the decoder's own).
size_t CompleteLength(const char* bytes, size_t n)
{
    const char* stop = bytes;
    GuConvertAnsiToUTF16(&stop, bytes + n, nullptr, nullptr, GuLenientConversion);
    size_t complete = size_t(stop - bytes);
    return n - complete <= kMaxCutSequence ? complete : n;
}

// Where the captured text goes: the logger, or the caller's string.
class OutputSink {
public:
    OutputSink(GuString* output, bool log) : m_output(output), m_log(log) {}

    // Bytes that end on a whole character (or the pipe's last bytes).
    void Take(const char* bytes, size_t n, bool last)
    {
        if (n == 0)
            return;
        GuString text;
        if (last)
            text.Append(bytes, n); // a sequence the pipe's end cuts, byte by byte
        else
            text.InitContent(bytes, n);
        if (m_log) {
            text.Replace(u"\r\n", u"\n");
            if (GuLogger* logger = GuLogger::GetInstance())
                logger->LogText(kCapturedLevel, text);
        } else if (m_output) {
            m_output->operator+=(text);
        }
    }

private:
    GuString* m_output; // borrowed
    bool m_log;
};

} // namespace

int Program::execute(const GuString& program, const GuTemplateArray<GuString, GuCRTAllocator>& arguments, bool read,
                     GuString* output, int* exitCode, bool log)
{
    if (program.IsEmpty())
        return GuSetErrorCode(GU_ERR_INVALID_ARGUMENT, u"Program::execute : invalid executable path");
    GuString path(program);
    if (!path.ReplaceEnvironmentVariables(true))
        return GuSetErrorCode(GU_ERR_NOT_FOUND, u"'%s' : Invalid path definition for a program",
                              static_cast<const GWCHAR*>(program));
    if (!GuPathFileExistsW(path))
        return GuSetErrorCode(GU_ERR_NOT_FOUND, u"'%s' : File not found", static_cast<const GWCHAR*>(program));

    // Every argument quoted, each followed by one blank; the command line
    // thus ends with a blank after the last argument.
    GuString argumentText;
    for (const GuString& argument : arguments) {
        if (argument.GetAt(0) == u'"') {
            argumentText += argument;
        } else {
            argumentText += u'"';
            argumentText += argument;
            argumentText += u'"';
        }
        argumentText += u' ';
    }
    GuString commandLine;
    commandLine.Format(u"\"%s\"", static_cast<const GWCHAR*>(path));
    if (!argumentText.IsEmpty()) {
        commandLine += u' ';
        commandLine += argumentText;
    }

    // The child's standard input is the null device, not the tool's own: a
    // script that reads its input must not wait on the user's console.
    duvuro::os::ChildProcess* child = duvuro::os::ChildStart(commandLine, ChildOptions());
    if (!child)
        return GuSetErrorCode(GU_ERR_REFUSED, u"%s ! failed to execute it", static_cast<const GWCHAR*>(commandLine));

    if (!read) {
        // Nobody reads the output of such a child: the pipe goes at once,
        // and the child runs on.
        duvuro::os::ChildClose(child);
        return 0;
    }

    OutputSink sink(output, log);
    char buffer[kMaxCutSequence + kChunkBytes];
    size_t held = 0; // bytes of a cut sequence at the front of buffer
    for (;;) {
        const size_t got = duvuro::os::ChildRead(child, buffer + held, kChunkBytes);
        if (got == 0)
            break;
        const size_t n = held + got;
        const size_t complete = CompleteLength(buffer, n);
        sink.Take(buffer, complete, false);
        held = n - complete;
        std::memmove(buffer, buffer + complete, held);
    }
    sink.Take(buffer, held, true);

    // The exit code is read once the child has ended: the end of its output
    // does not mean the end of the process.
    int code = 1;
    if (!duvuro::os::ChildWait(child, &code))
        code = 1;
    if (exitCode)
        *exitCode = code;
    duvuro::os::ChildClose(child);
    return 0;
}
