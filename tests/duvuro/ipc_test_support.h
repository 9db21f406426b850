// Helpers of the shared-memory and IPC tests: the messages both processes
// of a two-process case derive from one seed, and the peer program
// (duvuro_ipc_peer) run in a role.
#ifndef DUVURO_TESTS_IPC_TEST_SUPPORT_H
#define DUVURO_TESTS_IPC_TEST_SUPPORT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "duvuro/os/guos.h"

namespace ipctest {

namespace os = duvuro::os;

const uint32_t kLongestMessage = 1u << 20;

// The message stream of a seed: message i's size and bytes are a function
// of (seed, i) alone, so the reader checks what arrived against what the
// writer meant without being told. Sizes run from 1 byte to 1 MiB, evenly
// spread over their binary orders of magnitude (as many of 1 to 2 bytes as
// of 512 KiB to 1 MiB); message 0 is 1 byte and message 1 is 1 MiB.
class Messages {
public:
    explicit Messages(uint64_t seed) : seed_(seed) {}

    uint32_t SizeOf(uint64_t i) const
    {
        if (i == 0)
            return 1;
        if (i == 1)
            return kLongestMessage;
        uint64_t s = Mix(seed_ ^ (i * 0x9E3779B97F4A7C15ull));
        const unsigned order = unsigned(s % 21); // 2^0 .. 2^20
        s = Mix(s);
        const uint32_t low = 1u << order;
        const uint32_t span = order == 20 ? 1 : low; // [2^k, 2^(k+1)), and 1 MiB itself
        return low + uint32_t(s % span);
    }

    // Message i's bytes into out (resized to its size).
    void Fill(uint64_t i, std::vector<unsigned char>* out) const
    {
        const uint32_t n = SizeOf(i);
        out->resize(n);
        uint64_t state = Mix(seed_ + i * 0xD1B54A32D192ED03ull) | 1;
        unsigned char* p = out->data();
        uint32_t k = 0;
        for (; k + 8 <= n; k += 8) {
            state = Next(state);
            std::memcpy(p + k, &state, 8);
        }
        state = Next(state);
        for (; k < n; ++k, state >>= 8)
            p[k] = static_cast<unsigned char>(state);
    }

    // The order-sensitive checksum of a run of messages, one at a time.
    static uint64_t Chain(uint64_t sum, const unsigned char* data, size_t n)
    {
        uint64_t h = sum ^ (0xcbf29ce484222325ull + n);
        size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            uint64_t w;
            std::memcpy(&w, data + k, 8);
            h = (h ^ w) * 0x100000001b3ull;
        }
        for (; k < n; ++k)
            h = (h ^ data[k]) * 0x100000001b3ull;
        return Mix(h);
    }

private:
    static uint64_t Mix(uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    static uint64_t Next(uint64_t x)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    }

    uint64_t seed_;
};

inline std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The peer program, built beside the test program.
inline std::u16string PeerPath()
{
    std::u16string self;
    os::ExecutablePath(&self);
    const size_t slash = self.rfind(u'\\');
    std::u16string peer = self.substr(0, slash == std::u16string::npos ? 0 : slash + 1) + u"duvuro_ipc_peer";
#ifdef _WIN32
    peer += u".exe";
#endif
    return peer;
}

// One run of the peer with its arguments; killed when it is still running
// at the end of the test.
class Peer {
public:
    explicit Peer(const std::vector<std::string>& arguments)
    {
        std::u16string line = u"\"" + PeerPath() + u"\"";
        for (const std::string& a : arguments)
            line += u" \"" + Widen(a) + u"\"";
        line += u" ";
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

} // namespace ipctest

#endif
