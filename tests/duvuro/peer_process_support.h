// The side of a two-process test that runs the other process: a peer
// program built beside the test program, its output read line by line.
#ifndef DUVURO_TESTS_PEER_PROCESS_SUPPORT_H
#define DUVURO_TESTS_PEER_PROCESS_SUPPORT_H

#include <string>

#include "duvuro/os/guos.h"

namespace peertest {

namespace os = duvuro::os;

inline std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The peer program of that name, built beside the test program.
inline std::u16string PeerPath(const char16_t* program)
{
    std::u16string self;
    os::ExecutablePath(&self);
    const size_t slash = self.rfind(u'\\');
    std::u16string peer = self.substr(0, slash == std::u16string::npos ? 0 : slash + 1) + program;
#ifdef _WIN32
    peer += u".exe";
#endif
    return peer;
}

// One run of a peer by its command line; killed when it is still running
// at the end of the test.
class PeerProcess {
public:
    explicit PeerProcess(const std::u16string& line) { child_ = os::ChildStart(line.c_str(), os::ChildHidden); }
    ~PeerProcess()
    {
        if (child_) {
            if (!waited_)
                os::ChildSignal(child_, os::StopRequest::Kill);
            int code;
            os::ChildWait(child_, &code);
            os::ChildClose(child_);
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return child_ != nullptr; }
    // The next line it says, without its line end; "<end>" once it said
    // nothing more.
    std::string Line()
    {
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            char buf[256];
            const size_t n = child_ ? os::ChildRead(child_, buf, sizeof buf) : 0;
            if (n == 0)
                return "<end>";
            pending_.append(buf, n);
        }
    }
    // Kills it without a chance to clean up (SIGKILL, TerminateProcess) and
    // waits for its end.
    void Kill()
    {
        os::ChildSignal(child_, os::StopRequest::Kill);
        Wait();
    }
    int Wait()
    {
        int code = -1;
        os::ChildWait(child_, &code);
        waited_ = true;
        return code;
    }

private:
    os::ChildProcess* child_ = nullptr;
    std::string pending_;
    bool waited_ = false;
};

} // namespace peertest

#endif
