// The other process of the two-process IPC tests: a client or a server of
// the channel it is given, in a role, saying what came of it on its
// standard output, one line each. Roles that hold keep the channel until
// they are killed (or a minute passes).
#include <cstdlib>
#include <string>
#include <vector>

#include "duvuro/guipc.h"
#include "duvuro/ipc_test_support.h"
#include "duvuro/peer_main_support.h"

using peertest::HoldUntilKilled;
using peertest::Say;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string role = argv[1];
    const std::u16string name = ipctest::Widen(argv[2]);
    const GuString channel(name.c_str());
    if (role == "write-stream" && argc == 5) {
        // write-stream <name> <seed> <count>: the seed's messages, then the
        // checksum of what was written.
        const uint64_t seed = std::strtoull(argv[3], nullptr, 10);
        const uint64_t count = std::strtoull(argv[4], nullptr, 10);
        GuIPCClient client;
        if (!client.Connect(channel)) {
            Say("no channel");
            return 4;
        }
        const ipctest::Messages messages(seed);
        std::vector<unsigned char> bytes;
        uint64_t sum = 0;
        for (uint64_t i = 0; i < count; ++i) {
            messages.Fill(i, &bytes);
            if (client.Write(bytes.data(), unsigned(bytes.size()), GuIPC::kWaitForever, nullptr) != bytes.size()) {
                Say("write failed at " + std::to_string(i));
                return 5;
            }
            sum = ipctest::Messages::Chain(sum, bytes.data(), bytes.size());
        }
        Say("sum=" + std::to_string(sum));
        return 0;
    }
    if (role == "write-then-block") {
        // A whole message, then one longer than the ring, whose write waits
        // for a free block once the ring is full (holding none).
        GuIPCClient client;
        if (!client.Connect(channel)) {
            Say("no channel");
            return 4;
        }
        const std::string first = "first";
        if (client.Write(first.data(), unsigned(first.size()), GuIPC::kWaitForever, nullptr) != first.size())
            return 5;
        Say("wrote");
        std::vector<unsigned char> longer(64 * 1024, 0x5A);
        client.Write(longer.data(), unsigned(longer.size()), GuIPC::kWaitForever, nullptr);
        Say("finished");
        return HoldUntilKilled();
    }
    if (role == "hold") {
        Say("pid=" + std::to_string(GuGetActiveProcessId()));
        return HoldUntilKilled();
    }
    if (role == "serve" && argc == 5) {
        // serve <name> <blocks> <payload>: a server without monitor that
        // never reads.
        GuIPCServer server(false);
        if (!server.CreateServer(channel, unsigned(std::atoi(argv[3])), unsigned(std::atoi(argv[4])))) {
            Say("failed");
            return 4;
        }
        Say("ready");
        return HoldUntilKilled();
    }
    return 2;
}
