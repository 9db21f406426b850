// Hands a server arbitrary header and block words, as a corrupt or hostile
// writer could leave them in the shared area, and reads: nothing may read
// or write outside the area or the server's buffers (a sanitizer or a
// fault would tell), and what the reads give must fit what was asked.
// The input, over a fresh channel of 4 blocks of 64-byte payloads:
//   bytes 0 to 47: the header's words (indexes, closing word, counts, the
//     recorded layout, ids, waiting counts);
//   then 36 bytes per block: its head (links, state, length, message, kind);
//   then the payloads, block after block.
// Bits 0 and 1 of the first byte set also have a client connect and write
// one byte (a write that finds no free block costs its 10 ms slice, so
// few inputs write).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "duvuro/guipc.h"

#include "fuzz_support.h"

namespace {

const unsigned kBlocks = 4;
const unsigned kPayload = 64;
const unsigned kNoBlock = 0xFFFFFFFFu;
const size_t kHeaderWords = 48;

// One name for every input: each input's channel is gone before the next
// one's is made, and a new name each time would grow the process's tables
// of named objects (which the leak check between inputs would take for a
// leak).
GuString ChannelName()
{
    GuString name;
    name.Format(u"duvuro-ipc-fuzz-%u", unsigned(GuGetActiveProcessId()));
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GuString name = ChannelName();
    GuIPCServer server(false);
    if (!server.CreateServer(name, kBlocks, kPayload))
        return 0;
    GuSharedMemory area;
    Check(area.Open(name, true));
    unsigned char* bytes = static_cast<unsigned char*>(area.GetSharedBlock());
    const unsigned blockSize = server.GetBlockSize();
    size_t at = 0;
    auto take = [&](unsigned char* to, size_t n) {
        const size_t k = size - at < n ? size - at : n;
        std::memcpy(to, data + at, k);
        at += k;
    };
    take(bytes, kHeaderWords);
    for (unsigned i = 0; i < kBlocks; ++i)
        take(bytes + GuIPC::kHeaderBytes + i * blockSize, GuIPC::kBlockHeadBytes);
    for (unsigned i = 0; i < kBlocks; ++i)
        take(bytes + GuIPC::kHeaderBytes + i * blockSize + GuIPC::kBlockHeadBytes, kPayload);

    unsigned char buffer[kPayload * 2];
    for (int i = 0; i < 3; ++i) {
        unsigned kind = 99;
        GuIPC::_IPCMsgStr message;
        const unsigned n = server.Read(buffer, sizeof buffer, 0, &message, &kind);
        Check(n == kNoBlock || (n <= kPayload && kind <= 3));
    }
    for (int i = 0; i < 6; ++i) {
        uint64_t length = 1;
        unsigned char* message = server.Read(&length, 0, nullptr);
        Check(message ? length > 0 : length == 0);
        if (message) {
            std::memset(message, 0xA5, size_t(length));
            server.ReleaseBuffer(message);
        }
    }
    uint64_t id = 0;
    std::memcpy(&id, bytes + 24, sizeof id);
    server.IsDataConsumed(id);
    server.IsDataConsumed(id + 1);
    Check(server.GetPendingCount() <= 0x7FFFFFFFu);
    if (size > 0 && (data[0] & 3) == 3) {
        GuIPCClient client;
        if (client.Connect(name)) {
            // One byte, so one fragment whatever block size the header
            // claims: a message once begun waits for its later blocks as
            // long as the server lives, and this one never reads.
            client.Write(buffer, 1, 0, nullptr);
            client.IsDataConsumed(id);
            client.IsClosing();
        }
    }
    return 0;
}
