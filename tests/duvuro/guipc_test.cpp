// The IPC channels in one process: fragmenting and reassembly, the monitor's
// two modes, a full ring, the names, closing, the header as a wire format,
// what a corrupt or hostile area cannot make the server do, and writers on
// many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/guipc.h"
#include "duvuro/gulogger.h"
#include "duvuro/sync_test_support.h"
#include "duvuro/test_variables.h"

using synctest::UniqueName;

namespace {

GuString Name(const char* what) { return GuString(UniqueName(what).c_str()); }

std::u16string Text(const GuString& s) { return std::u16string(static_cast<const GWCHAR*>(s)); }

std::vector<unsigned char> Pattern(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(seed * 131 + i * 7 + (i >> 8));
    return v;
}

// What a monitor handed to the callback.
struct Received {
    GuIPC::_IPCMsgStr message;
    std::vector<unsigned char> data;
    unsigned kind;
};

class Recorder {
public:
    static void Callback(GuIPC::_IPCMsgStr* message, void* data, uint64_t size, uint32_t kind, void* user)
    {
        Recorder* self = static_cast<Recorder*>(user);
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        std::lock_guard<std::mutex> hold(self->lock_);
        self->received_.push_back({*message, std::vector<unsigned char>(bytes, bytes + size), kind});
    }
    // What arrived once count calls were made (or 10 seconds passed).
    std::vector<Received> WaitFor(size_t count)
    {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (received_.size() >= count)
                    return received_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard<std::mutex> hold(lock_);
        return received_;
    }

private:
    std::mutex lock_;
    std::vector<Received> received_;
};

// A client's view of a server's area, for what the channel's interface does
// not show: the header's words and the blocks.
class Inspector {
public:
    bool Open(const GuString& base, bool writable) { return memory_.Open(base, writable); }
    GuIPC::_IPCBufferStr* Header() { return static_cast<GuIPC::_IPCBufferStr*>(memory_.GetSharedBlock()); }
    GuIPC::_IPCBlockStr* Block(unsigned i)
    {
        unsigned char* first = static_cast<unsigned char*>(memory_.GetSharedBlock()) + GuIPC::kHeaderBytes;
        return reinterpret_cast<GuIPC::_IPCBlockStr*>(first + uint64_t(i) * Header()->blockSize);
    }
    void Close() { memory_.Close(); }

private:
    GuSharedMemory memory_;
};

const unsigned kNoBlock = 0xFFFFFFFFu;

bool WaitUntil(const std::function<bool()>& done, int seconds = 10)
{
    for (int i = 0; i < seconds * 100; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace

// 150 bytes over 64-byte payloads: three fragments with one id, as the
// server reads them raw.
TEST(GuIPC, MessageTravelsAsFragments)
{
    const GuString name = Name("ipc");
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(name, 4, 64));
    GuIPCClient client;
    ASSERT_TRUE(client.Connect(name));
    const std::vector<unsigned char> sent = Pattern(150, 1);
    uint64_t id = 0;
    ASSERT_EQ(client.Write(sent.data(), 150, 1000, &id), 150u);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(server.GetPendingCount(), 3u);
    struct Row {
        unsigned kind, offset, length;
    };
    const Row rows[] = {{0, 0, 64}, {1, 64, 64}, {2, 128, 22}};
    for (const Row& r : rows) {
        unsigned char buffer[100];
        GuIPC::_IPCMsgStr message;
        unsigned kind = 99;
        ASSERT_EQ(server.Read(buffer, sizeof buffer, 1000, &message, &kind), r.length) << "kind " << r.kind;
        EXPECT_EQ(kind, r.kind);
        EXPECT_EQ(message.messageId, id) << "kind " << r.kind;
        EXPECT_EQ(message.processId, GuGetActiveProcessId());
        EXPECT_EQ(message.threadId, GuGetActiveThreadId());
        EXPECT_EQ(std::memcmp(buffer, sent.data() + r.offset, r.length), 0) << "kind " << r.kind;
    }
    // A message that fits one payload is one block of kind 3; a buffer
    // smaller than the payload gets what fits.
    ASSERT_EQ(client.Write(sent.data(), 64, 1000, &id), 64u);
    unsigned char small[10];
    unsigned kind = 99;
    EXPECT_EQ(server.Read(small, sizeof small, 1000, nullptr, &kind), 10u);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(std::memcmp(small, sent.data(), 10), 0);
    EXPECT_EQ(server.GetPendingCount(), 0u);
    // Nothing to read: -1 for a limited wait; 0 for no buffer.
    EXPECT_EQ(server.Read(small, sizeof small, 30, nullptr, nullptr), kNoBlock);
    EXPECT_EQ(server.Read(nullptr, 10, 30, nullptr, nullptr), 0u);
    EXPECT_EQ(server.Read(small, 0, 30, nullptr, nullptr), 0u);
    EXPECT_EQ(client.Write(nullptr, 10, 0, nullptr), 0u);
    EXPECT_EQ(client.Write(sent.data(), 0, 0, nullptr), 0u);
}

// The monitor's two modes: whole messages once (kind 3), or every fragment
// as it comes.
TEST(GuIPC, MonitorHandsOnMessagesOrFragments)
{
    const std::vector<unsigned char> sent = Pattern(150, 2);
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "message mode");
        const GuString name = Name("ipc");
        Recorder recorder;
        GuIPCServer server(true, &Recorder::Callback, &recorder, immediate);
        ASSERT_TRUE(server.CreateServer(name, 4, 64));
        EXPECT_TRUE(server.IsThreaded());
        EXPECT_EQ(server.IsImmediateNotification(), immediate);
        GuIPCClient client;
        ASSERT_TRUE(client.Connect(name));
        uint64_t id = 0;
        ASSERT_EQ(client.Write(sent.data(), 150, 1000, &id), 150u);
        uint64_t wholeId = 0;
        ASSERT_EQ(client.Write(sent.data(), 64, 1000, &wholeId), 64u);
        const std::vector<Received> got = recorder.WaitFor(immediate ? 4 : 2);
        if (!immediate) {
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[0].kind, 3u);
            EXPECT_EQ(got[0].message.messageId, id);
            EXPECT_EQ(got[0].data, sent);
            EXPECT_EQ(got[1].kind, 3u);
            EXPECT_EQ(got[1].message.messageId, wholeId);
            EXPECT_EQ(got[1].data, std::vector<unsigned char>(sent.begin(), sent.begin() + 64));
        } else {
            ASSERT_EQ(got.size(), 4u);
            const unsigned kinds[] = {0, 1, 2, 3};
            const size_t lengths[] = {64, 64, 22, 64};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(got[i].kind, kinds[i]) << i;
                EXPECT_EQ(got[i].data.size(), lengths[i]) << i;
                EXPECT_EQ(got[i].message.messageId, i < 3 ? id : wholeId) << i;
            }
        }
        // Nothing more arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(recorder.WaitFor(0).size(), got.size());
    }
}

// Reassembly: a whole message after a whole message starts the buffer
// again; a reassembled one stays the caller's until ReleaseBuffer, whatever
// is read meanwhile.
TEST(GuIPC, ReassemblyBuffers)
{
    const GuString name = Name("ipc");
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(name, 8, 64));
    GuIPCClient client;
    ASSERT_TRUE(client.Connect(name));
    const std::vector<unsigned char> a = Pattern(64, 3), b = Pattern(64, 4), longer = Pattern(200, 5);
    ASSERT_EQ(client.Write(a.data(), 64, 100, nullptr), 64u);
    ASSERT_EQ(client.Write(b.data(), 64, 100, nullptr), 64u);
    uint64_t size = 99;
    GuIPC::_IPCMsgStr message;
    unsigned char* first = server.Read(&size, 100, &message);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(size, 64u);
    EXPECT_EQ(std::memcmp(first, a.data(), 64), 0);
    unsigned char* second = server.Read(&size, 100, &message);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(size, 64u) << "the second whole message is not appended to the first";
    EXPECT_EQ(std::memcmp(second, b.data(), 64), 0);
    server.ReleaseBuffer(second); // a whole message's buffer stays

    uint64_t longId = 0;
    ASSERT_EQ(client.Write(longer.data(), 200, 100, &longId), 200u);
    ASSERT_EQ(client.Write(a.data(), 10, 100, nullptr), 10u);
    unsigned char* kept = nullptr;
    int nulls = 0;
    while (!kept) {
        kept = server.Read(&size, 100, &message);
        if (!kept) {
            EXPECT_EQ(size, 0u);
            ASSERT_LT(++nulls, 4);
        }
    }
    EXPECT_EQ(nulls, 3) << "fragments 0, 1 and 1 give nothing";
    ASSERT_EQ(size, 200u);
    EXPECT_EQ(message.messageId, longId);
    unsigned char* whole = server.Read(&size, 100, &message);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(std::memcmp(kept, longer.data(), 200), 0) << "still the caller's";
    unsigned char foreign[4];
    server.ReleaseBuffer(foreign);
    server.ReleaseBuffer(nullptr);
    server.ReleaseBuffer(kept);
    // A middle or last fragment of a message never begun is dropped.
    EXPECT_EQ(server.Read(&size, 30, &message), nullptr);
}

// A ring with no reader fills: a write that has to wait gives up after its
// wait time, with every block pending.
TEST(GuIPC, FullRing)
{
    const GuString name = Name("ipc");
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(name, 4, 64));
    GuIPCClient client;
    ASSERT_TRUE(client.Connect(name));
    const char byte = 'x';
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(client.Write(&byte, 1, 100, nullptr), 1u) << i;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Write(&byte, 1, 100, nullptr), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(server.GetPendingCount(), 4u);
    // One block read makes room for one write.
    char got;
    EXPECT_EQ(server.Read(&got, 1, 100, nullptr, nullptr), 1u);
    EXPECT_EQ(client.Write(&byte, 1, 100, nullptr), 1u);
    EXPECT_EQ(server.GetPendingCount(), 4u);
}

TEST(GuIPC, NamesAndRefusedChannels)
{
    const GuString name = Name("ipc");
    GuIPCClient lonely;
    EXPECT_FALSE(lonely.Connect(name)) << "no server made it";
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(name, 2, 8));
    GuIPCServer twice(false);
    EXPECT_FALSE(twice.CreateServer(name, 2, 8));
    EXPECT_FALSE(server.CreateServer(Name("ipc"), 2, 8)) << "one channel per object";

    struct Row {
        const char* what;
        unsigned blocks, payload;
    };
    const Row refused[] = {{"one block", 1, 64}, {"no payload", 4, 0}, {"above 4 GiB", 70000, 65536}};
    for (const Row& r : refused) {
        GuIPCServer s(false);
        EXPECT_FALSE(s.CreateServer(Name("ipc"), r.blocks, r.payload)) << r.what;
        EXPECT_FALSE(s.IsInitialized()) << r.what;
    }
    GuIPCServer tooLong(false);
    EXPECT_FALSE(tooLong.CreateServer(GuString(std::u16string(253, u'n').c_str()), 2, 8));

    // No name: the process's channel.
    GuIPCServer unnamed(false);
    ASSERT_TRUE(unnamed.CreateServer(GuString(), 2, 8));
    GuString expected;
    expected.Format(u"GuIPC_%04u", unsigned(GuGetActiveProcessId()));
    EXPECT_EQ(Text(unnamed.GetName()), Text(expected));
    GuIPCClient client;
    ASSERT_TRUE(client.Connect(GuString()));
    EXPECT_EQ(Text(client.GetName()), Text(expected));
    EXPECT_FALSE(client.Connect(GuString())) << "connected already";
}

// The area as other builds of this library read it.
TEST(GuIPC, HeaderAndBlockLayout)
{
    const GuString name = Name("ipc");
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(name, 3, 64));
    EXPECT_EQ(server.GetBlockSize(), 104u);
    Inspector area;
    ASSERT_TRUE(area.Open(name, false));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(area.Header());
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    auto u64 = [&](size_t at) {
        uint64_t v;
        std::memcpy(&v, bytes + at, 8);
        return v;
    };
    EXPECT_EQ(u32(0), 0u);    // read index
    EXPECT_EQ(u32(4), 0u);    // write index
    EXPECT_EQ(u32(8), 0u);    // closing word
    EXPECT_EQ(u32(12), 0u);   // ready count
    EXPECT_EQ(u32(16), 104u); // block size
    EXPECT_EQ(u32(20), 3u);   // block count
    EXPECT_EQ(u64(24), 0u);   // last read id
    EXPECT_EQ(u64(32), 1u);   // next message id
    const char* suffixes[] = {"_MB", "_MD", "_MC", "_EB", "_ED", "_EC"};
    for (int i = 0; i < 6; ++i) {
        const GWCHAR* field = reinterpret_cast<const GWCHAR*>(bytes + 48 + 512 * i);
        EXPECT_EQ(std::u16string(field), Text(name) + synctest::Widen(suffixes[i])) << suffixes[i];
    }
    for (unsigned i = 0; i < 3; ++i) {
        const size_t at = 3120 + i * 104;
        EXPECT_EQ(u32(at), (i + 1) % 3) << "next of " << i;
        EXPECT_EQ(u32(at + 4), (i + 2) % 3) << "previous of " << i;
    }
    GuIPCClient client;
    ASSERT_TRUE(client.Connect(name));
    const std::vector<unsigned char> sent = Pattern(70, 6);
    uint64_t id = 0;
    ASSERT_EQ(client.Write(sent.data(), 70, 100, &id), 70u);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(u64(32), 2u);
    EXPECT_EQ(u32(4), 2u) << "two blocks taken";
    EXPECT_EQ(u32(12), 2u);
    const uint32_t expected[][3] = {{64, 0, 0}, {6, 2, 64}};
    for (unsigned i = 0; i < 2; ++i) {
        const size_t at = 3120 + i * 104;
        EXPECT_EQ(u32(at + 8), 3u) << "ready";
        EXPECT_EQ(u32(at + 12), expected[i][0]);
        EXPECT_EQ(u64(at + 16), id);
        EXPECT_EQ(u32(at + 24), GuGetActiveProcessId());
        EXPECT_EQ(u32(at + 28), GuGetActiveThreadId());
        EXPECT_EQ(u32(at + 32), expected[i][1]);
        EXPECT_EQ(std::memcmp(bytes + at + 36, sent.data() + expected[i][2], expected[i][0]), 0);
    }
    // A payload that is not a multiple of 8 is rounded up, so that every
    // block's words stay aligned.
    GuIPCServer odd(false);
    ASSERT_TRUE(odd.CreateServer(Name("ipc"), 3, 150));
    EXPECT_EQ(odd.GetBlockSize(), 192u);
}

// IsDataConsumed: pending while its block is ready, consumed once read.
TEST(GuIPC, DataConsumed)
{
    const GuString name = Name("ipc");
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(name, 4, 64));
    GuIPCClient client;
    ASSERT_TRUE(client.Connect(name));
    EXPECT_FALSE(client.IsDataConsumed(0));
    uint64_t ids[4] = {};
    const char byte = 'c';
    for (uint64_t& id : ids)
        ASSERT_EQ(client.Write(&byte, 1, 100, &id), 1u);
    // A full ring: equal indexes, every block pending.
    for (uint64_t id : ids)
        EXPECT_FALSE(client.IsDataConsumed(id)) << id;
    uint64_t size = 0;
    ASSERT_NE(server.Read(&size, 100, nullptr), nullptr);
    EXPECT_TRUE(client.IsDataConsumed(ids[0]));
    EXPECT_FALSE(client.IsDataConsumed(ids[1]));
    for (int i = 1; i < 4; ++i)
        ASSERT_NE(server.Read(&size, 100, nullptr), nullptr);
    for (uint64_t id : ids)
        EXPECT_TRUE(client.IsDataConsumed(id)) << id;
}

TEST(GuIPC, ImmediateModeChangesOnlyWithNothingPending)
{
    vartest::ScopedManager variables;
    GuLogger logger;
    const GuString name = Name("ipc");
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(name, 4, 64));
    EXPECT_FALSE(server.EnableImmediateNotification(true));
    EXPECT_TRUE(server.IsImmediateNotification());
    EXPECT_TRUE(server.EnableImmediateNotification(false));
    EXPECT_EQ(logger.Count(), 0u);
    GuIPCClient client;
    ASSERT_TRUE(client.Connect(name));
    ASSERT_EQ(client.Write("x", 1, 100, nullptr), 1u);
    EXPECT_FALSE(server.EnableImmediateNotification(true));
    EXPECT_FALSE(server.IsImmediateNotification());
    GuLogger::LogLine line;
    ASSERT_TRUE(logger.Out(line));
    EXPECT_EQ(Text(line.text), u"***Error: You can change the mode only when no value in IPC\n");
    EXPECT_EQ(line.level, 4);

    // A threaded server's monitor is suspended for the change and goes on
    // in the new mode.
    const GuString threadedName = Name("ipc");
    Recorder recorder;
    GuIPCServer threaded(true, &Recorder::Callback, &recorder);
    ASSERT_TRUE(threaded.CreateServer(threadedName, 4, 64));
    EXPECT_FALSE(threaded.EnableImmediateNotification(true));
    GuIPCClient writer;
    ASSERT_TRUE(writer.Connect(threadedName));
    const std::vector<unsigned char> sent = Pattern(100, 7);
    ASSERT_EQ(writer.Write(sent.data(), 100, 1000, nullptr), 100u);
    const std::vector<Received> got = recorder.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, 0u);
    EXPECT_EQ(got[1].kind, 2u);
}

TEST(GuIPC, CallbackOnlyWithMonitor)
{
    Recorder recorder;
    GuIPCServer plain(false, &Recorder::Callback, &recorder);
    EXPECT_FALSE(plain.IsThreaded());
    EXPECT_EQ(plain.GetMonitor(), nullptr);
    EXPECT_EQ(plain.GetCallback(), nullptr);
    GuIPCServer threaded(true, &Recorder::Callback, &recorder);
    EXPECT_NE(threaded.GetMonitor(), nullptr);
    EXPECT_EQ(threaded.GetCallback(), &Recorder::Callback);
    threaded.SetCallback(nullptr, &recorder);
    EXPECT_EQ(threaded.GetCallback(), nullptr);
}

// The server's close: the closing word is exactly 1 however often it is
// closed, every client's watch thread closes its client, and what is left
// of a client refuses to write.
TEST(GuIPC, ServerCloseReachesEveryClient)
{
    const GuString name = Name("ipc");
    GuIPCServer server(true);
    ASSERT_TRUE(server.CreateServer(name, 4, 64));
    Inspector area;
    ASSERT_TRUE(area.Open(name, false));
    GuIPCClient clients[3];
    for (GuIPCClient& c : clients)
        ASSERT_TRUE(c.Connect(name));
    EXPECT_FALSE(clients[0].IsClosing());
    // A client's own close ends only that client.
    GuIPCClient early;
    ASSERT_TRUE(early.Connect(name));
    early.Close();
    EXPECT_TRUE(early.IsClosing());
    EXPECT_FALSE(early.IsInitialized());
    EXPECT_EQ(area.Header()->closing, 0);

    server.Close();
    server.Close();
    EXPECT_EQ(area.Header()->closing, 1);
    EXPECT_FALSE(server.IsInitialized());
    EXPECT_EQ(server.GetPendingCount(), 0u);
    for (GuIPCClient& c : clients) {
        EXPECT_TRUE(c.IsClosing());
        EXPECT_TRUE(WaitUntil([&] { return !c.IsInitialized(); }, 5)) << "the watch thread closed it";
        EXPECT_EQ(c.Write("x", 1, GuIPC::kWaitForever, nullptr), 0u);
    }
    EXPECT_EQ(area.Header()->closing, 1);
    GuIPCClient late;
    EXPECT_FALSE(late.Connect(name)) << "the server's end is no channel";
    GuIPCServer again(false);
    EXPECT_FALSE(again.CreateServer(name, 4, 64)) << "held by the inspector";
    area.Close();
    EXPECT_TRUE(again.CreateServer(name, 4, 64));
}

// Areas that a corrupt or hostile writer left: the server neither reads nor
// writes outside the area, drops what is unsound and goes on; a client
// refuses to connect to an unsound layout.
TEST(GuIPC, HostileHeaderAndBlocks)
{
    struct Row {
        const char* what;
        std::function<void(Inspector&)> corrupt;
        unsigned rawResult; // Read with a buffer, wait 30 ms
    };
    auto readyBlock = [](Inspector& a, unsigned i, uint32_t length, int32_t kind) {
        GuIPC::_IPCBlockStr* b = a.Block(i);
        b->length = length;
        b->kind = kind;
        b->message.messageId = 42;
        b->state = GuIPC::kBlockReady;
        a.Header()->readyCount = 1;
    };
    const Row rows[] = {
        {"read index past the ring", [](Inspector& a) { a.Header()->readIndex = 1000; }, kNoBlock},
        {"negative read index", [](Inspector& a) { a.Header()->readIndex = -3; }, kNoBlock},
        {"length past the payload", [&](Inspector& a) { readyBlock(a, 0, 100000, 3); }, kNoBlock},
        {"unknown kind", [&](Inspector& a) { readyBlock(a, 0, 10, 9); }, kNoBlock},
        {"next link past the ring",
         [&](Inspector& a) {
             readyBlock(a, 0, 10, 3);
             a.Block(0)->next = 77;
         },
         kNoBlock},
        {"header's block size and count changed",
         [&](Inspector& a) {
             readyBlock(a, 0, 10, 3);
             a.Header()->blockSize = 1u << 30;
             a.Header()->blockCount = 1u << 20;
         },
         10},
        {"sound block", [&](Inspector& a) { readyBlock(a, 0, 64, 3); }, 64},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const GuString name = Name("ipc");
        GuIPCServer server(false);
        ASSERT_TRUE(server.CreateServer(name, 4, 64));
        Inspector area;
        ASSERT_TRUE(area.Open(name, true));
        r.corrupt(area);
        unsigned char buffer[128];
        EXPECT_EQ(server.Read(buffer, sizeof buffer, 30, nullptr, nullptr), r.rawResult);
        uint64_t size = 1;
        EXPECT_EQ(server.Read(&size, 30, nullptr), nullptr);
        EXPECT_EQ(size, 0u);
        server.IsDataConsumed(42);
        server.GetPendingCount();
        // A writer on the corrupt ring gives up after its wait time.
        GuIPCClient client;
        if (client.Connect(name))
            client.Write(buffer, 100, 30, nullptr);
    }

    // The layout a client is given is checked before it is used.
    const std::vector<std::pair<const char*, std::function<void(Inspector&)>>> layouts = {
        {"one block", [](Inspector& a) { a.Header()->blockCount = 1; }},
        {"more blocks than the area", [](Inspector& a) { a.Header()->blockCount = 100000; }},
        {"blocks larger than the area", [](Inspector& a) { a.Header()->blockSize = 1u << 20; }},
        {"block size below the head", [](Inspector& a) { a.Header()->blockSize = 8; }},
        {"misaligned block size", [](Inspector& a) { a.Header()->blockSize = 101; }},
        {"another event name", [](Inspector& a) { a.Header()->eventDataName[0] = u'X'; }},
        {"unterminated name",
         [](Inspector& a) {
             for (GWCHAR& c : a.Header()->eventCloseName)
                 c = u'Y';
         }},
    };
    for (const auto& l : layouts) {
        const GuString name = Name("ipc");
        GuIPCServer server(false);
        ASSERT_TRUE(server.CreateServer(name, 4, 64));
        Inspector area;
        ASSERT_TRUE(area.Open(name, true));
        l.second(area);
        GuIPCClient client;
        EXPECT_FALSE(client.Connect(name)) << l.first;
        EXPECT_FALSE(client.IsInitialized()) << l.first;
    }
}

// Writers on several threads, one monitor: every message arrives whole and
// each thread's in the order it wrote them.
TEST(GuIPCConcurrent, ManyWritersOneMonitor)
{
    const GuString name = Name("ipc");
    Recorder recorder;
    GuIPCServer server(true, &Recorder::Callback, &recorder);
    ASSERT_TRUE(server.CreateServer(name, 8, 256));
    const int kThreads = 4, kMessages = 150;
    std::vector<std::thread> writers;
    std::atomic<int> failed{0};
    std::vector<uint32_t> threadIds(kThreads);
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            GuIPCClient client;
            if (!client.Connect(name)) {
                ++failed;
                return;
            }
            threadIds[t] = GuGetActiveThreadId();
            for (int i = 0; i < kMessages; ++i) {
                const std::vector<unsigned char> m = Pattern(1 + (i * 97 + t * 31) % 1500, t * 1000 + i);
                if (client.Write(m.data(), unsigned(m.size()), GuIPC::kWaitForever, nullptr) != m.size())
                    ++failed;
            }
        });
    for (std::thread& w : writers)
        w.join();
    ASSERT_EQ(failed.load(), 0);
    const std::vector<Received> got = recorder.WaitFor(kThreads * kMessages);
    ASSERT_EQ(got.size(), size_t(kThreads * kMessages));
    std::vector<int> next(kThreads, 0);
    for (const Received& r : got) {
        int t = 0;
        while (t < kThreads && threadIds[t] != r.message.threadId)
            ++t;
        ASSERT_LT(t, kThreads);
        const int i = next[t]++;
        ASSERT_EQ(r.data, Pattern(1 + (i * 97 + t * 31) % 1500, t * 1000 + i)) << "thread " << t << " message " << i;
    }
}

// Closing while writes wait: a client's close from another thread ends its
// waiting write (which it waits for before it unmaps), and a server's close
// ends the writes of the clients left.
TEST(GuIPCConcurrent, CloseWhileWriting)
{
    const GuString name = Name("ipc");
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(name, 4, 64));
    GuIPCClient closedByOwner, closedByServer;
    ASSERT_TRUE(closedByOwner.Connect(name));
    ASSERT_TRUE(closedByServer.Connect(name));
    const std::vector<unsigned char> longer = Pattern(1000, 8);
    std::atomic<unsigned> first{99}, second{99};
    std::thread a([&] { first = closedByOwner.Write(longer.data(), 1000, GuIPC::kWaitForever, nullptr); });
    std::thread b([&] { second = closedByServer.Write(longer.data(), 1000, GuIPC::kWaitForever, nullptr); });
    ASSERT_TRUE(WaitUntil([&] { return server.GetPendingCount() == 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    closedByOwner.Close();
    a.join();
    EXPECT_EQ(first.load(), 0u);
    EXPECT_EQ(second.load(), 99u) << "still waiting";
    server.Close();
    b.join();
    EXPECT_EQ(second.load(), 0u);
}

// A callback that closes its own server: the monitor ends with the channel,
// the clients learn of the end, and destroying the server does not wait for
// ever.
TEST(GuIPC, CallbackClosesItsServer)
{
    const GuString name = Name("ipc");
    struct Closer {
        GuIPCServer* server = nullptr;
        std::atomic<int> calls{0};
        static void Callback(GuIPC::_IPCMsgStr*, void*, uint64_t, uint32_t, void* user)
        {
            Closer* self = static_cast<Closer*>(user);
            ++self->calls;
            self->server->Close();
        }
    } closer;
    GuIPCClient client;
    {
        GuIPCServer server(true, &Closer::Callback, &closer);
        closer.server = &server;
        ASSERT_TRUE(server.CreateServer(name, 4, 64));
        ASSERT_TRUE(client.Connect(name));
        ASSERT_EQ(client.Write("a", 1, 1000, nullptr), 1u);
        EXPECT_TRUE(WaitUntil([&] { return client.IsClosing(); }, 5));
        EXPECT_TRUE(WaitUntil([&] { return !server.GetMonitor()->IsAlive(); }, 5)) << "the monitor ended";
        // Until the watch thread has closed the client, a write may still
        // find a free block; once it has, writes are refused.
        EXPECT_TRUE(WaitUntil([&] { return !client.IsInitialized(); }, 5));
        EXPECT_EQ(client.Write("b", 1, 100, nullptr), 0u);
    }
    EXPECT_EQ(closer.calls.load(), 1);
}
