// Helpers of the lock and thread tests: names no other test (or test run
// on the machine) uses, and the peer process of the cross-process cases.
#ifndef DUVURO_TESTS_SYNC_TEST_SUPPORT_H
#define DUVURO_TESTS_SYNC_TEST_SUPPORT_H

#include <atomic>
#include <random>
#include <string>

#include "duvuro/os/guos.h"

namespace synctest {

namespace os = duvuro::os;

inline std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// "duvuro-test-<process>-<random>-<n>": named objects are shared by every
// process of the user, parallel test processes and other checkouts'
// runs included.
inline std::u16string UniqueName(const char* what)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device()();
    return Widen(std::string("duvuro-test-") + what + "-" + std::to_string(os::CurrentProcessId()) + "-" +
                 std::to_string(salt) + "-" + std::to_string(counter++));
}

// The peer program, built beside the test program.
inline std::u16string PeerPath()
{
    std::u16string self;
    os::ExecutablePath(&self);
    const size_t slash = self.rfind(u'\\');
    std::u16string peer = self.substr(0, slash == std::u16string::npos ? 0 : slash + 1) + u"duvuro_sync_peer";
#ifdef _WIN32
    peer += u".exe";
#endif
    return peer;
}

// One run of the peer in a role; killed when it is still running at the
// end of the test.
class Peer {
public:
    Peer(const char* role, const std::u16string& name)
    {
        std::u16string line = u"\"" + PeerPath() + u"\" " + Widen(role) + u" " + name + u" ";
        child_ = os::ChildStart(line.c_str(), os::ChildHidden);
    }
    ~Peer()
    {
        if (child_) {
            if (!waited_)
                os::ChildSignal(child_, os::StopRequest::Kill);
            int code;
            os::ChildWait(child_, &code);
            os::ChildClose(child_);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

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

} // namespace synctest

#endif
