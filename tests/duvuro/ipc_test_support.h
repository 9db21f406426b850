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
#include "duvuro/peer_process_support.h"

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

using peertest::Widen;

// One run of the peer program with its arguments.
class Peer : public peertest::PeerProcess {
public:
    explicit Peer(const std::vector<std::string>& arguments) : PeerProcess(CommandLine(arguments)) {}

private:
    static std::u16string CommandLine(const std::vector<std::string>& arguments)
    {
        std::u16string line = u"\"" + peertest::PeerPath(u"duvuro_ipc_peer") + u"\"";
        for (const std::string& a : arguments)
            line += u" \"" + Widen(a) + u"\"";
        return line + u" ";
    }
};

} // namespace ipctest

#endif
