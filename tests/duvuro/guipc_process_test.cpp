// The IPC channels between two processes (the peer program, a client or a
// server): a long stream of messages of every size, and the ends of either
// side that no close announced.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/guipc.h"
#include "duvuro/ipc_test_support.h"
#include "duvuro/sync_test_support.h"

using ipctest::Messages;
using ipctest::Peer;

namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

bool WaitUntil(const std::function<bool()>& done, int seconds)
{
    for (int i = 0; i < seconds * 100; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace

// 10,000 messages of 1 byte to 1 MiB from a client process arrive whole
// and in order: each one's size is the stream's, and the checksum of all of
// them is the writer's.
TEST(IpcTwoProcesses, TenThousandMessagesInOrder)
{
    const std::u16string name = synctest::UniqueName("ipc-stream");
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(GuString(name.c_str()), 16, 65536));
    const uint64_t kSeed = 20240601, kCount = 10000;
    Peer writer({"write-stream", Narrow(name), std::to_string(kSeed), std::to_string(kCount)});
    ASSERT_TRUE(writer.Started());
    const Messages messages(kSeed);
    uint64_t sum = 0, lastId = 0;
    for (uint64_t i = 0; i < kCount;) {
        uint64_t size = 0;
        GuIPC::_IPCMsgStr message;
        unsigned char* data = server.Read(&size, 30000, &message);
        if (!data)
            continue;
        ASSERT_EQ(size, messages.SizeOf(i)) << "message " << i;
        ASSERT_GT(message.messageId, lastId) << "message " << i;
        lastId = message.messageId;
        sum = Messages::Chain(sum, data, size_t(size));
        server.ReleaseBuffer(data);
        ++i;
    }
    EXPECT_EQ(writer.Line(), "sum=" + std::to_string(sum));
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(server.GetPendingCount(), 0u);
}

// A client killed in the middle of a message longer than the ring: the
// server reads what it left, never hands out the message, and serves the
// next client.
TEST(IpcTwoProcesses, ServerSurvivesClientKilledMidMessage)
{
    const std::u16string name = synctest::UniqueName("ipc-kill");
    const GuString channel(name.c_str());
    GuIPCServer server(false);
    ASSERT_TRUE(server.CreateServer(channel, 4, 1024));
    Peer writer({"write-then-block", Narrow(name)});
    ASSERT_TRUE(writer.Started());
    ASSERT_EQ(writer.Line(), "wrote");
    uint64_t size = 0;
    GuIPC::_IPCMsgStr sender;
    unsigned char* first = server.Read(&size, 10000, &sender);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first), size_t(size)), "first");
    // The ring full of the long message's fragments: its writer waits for a
    // free block, holding none.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(WaitUntil([&] { return server.GetPendingCount() == 4; }, 10));
        EXPECT_EQ(server.Read(&size, 1000, nullptr), nullptr);
    }
    ASSERT_TRUE(WaitUntil([&] { return server.GetPendingCount() == 4; }, 10));
    writer.Kill();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(server.Read(&size, 1000, nullptr), nullptr) << "fragment " << i << " of the unfinished message";
    EXPECT_EQ(server.GetPendingCount(), 0u);

    // Killed in the middle of its copy, it would have left the block it
    // held claimed: as it would look, the block at the write index claimed
    // by the killed process and the index moved on.
    GuSharedMemory area;
    ASSERT_TRUE(area.Open(channel, true));
    GuIPC::_IPCBufferStr* header = static_cast<GuIPC::_IPCBufferStr*>(area.GetSharedBlock());
    const int32_t w = header->writeIndex;
    GuIPC::_IPCBlockStr* held = reinterpret_cast<GuIPC::_IPCBlockStr*>(
        static_cast<unsigned char*>(area.GetSharedBlock()) + GuIPC::kHeaderBytes + w * header->blockSize);
    ASSERT_EQ(held->state, GuIPC::kBlockFree);
    held->state = GuIPC::kBlockWriting;
    held->message.processId = sender.processId;
    header->writeIndex = held->next;

    GuIPCClient next;
    ASSERT_TRUE(next.Connect(channel));
    const std::vector<unsigned char> sent(3000, 0x33);
    ASSERT_EQ(next.Write(sent.data(), 3000, 1000, nullptr), 3000u);
    unsigned char* data = nullptr;
    for (int i = 0; i < 3 && !data; ++i)
        data = server.Read(&size, 5000, nullptr);
    ASSERT_NE(data, nullptr) << "the reader went past the abandoned block";
    ASSERT_EQ(size, 3000u);
    EXPECT_EQ(std::vector<unsigned char>(data, data + 3000), sent);
    EXPECT_EQ(held->state, GuIPC::kBlockFree);
    EXPECT_EQ(server.GetPendingCount(), 0u);
}

// A server process killed: the client's waiting write returns, its watch
// thread closes it, and a new server takes the name; so does one after a
// server that no client held.
TEST(IpcTwoProcesses, ClientSurvivesServerDeathAndNameIsFreedAgain)
{
    const std::u16string name = synctest::UniqueName("ipc-server");
    const GuString channel(name.c_str());
    {
        Peer server({"serve", Narrow(name), "4", "64"});
        ASSERT_TRUE(server.Started());
        ASSERT_EQ(server.Line(), "ready");
        GuIPCClient client;
        ASSERT_TRUE(client.Connect(channel));
        const std::vector<unsigned char> longer(1000, 0x44);
        std::atomic<unsigned> written{99};
        std::atomic<bool> done{false};
        std::thread writing([&] {
            written = client.Write(longer.data(), 1000, GuIPC::kWaitForever, nullptr);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(done.load()) << "the ring is full";
        server.Kill();
        const bool returned = WaitUntil([&] { return done.load(); }, 15);
        EXPECT_TRUE(returned) << "the write returns";
        if (!returned)
            client.Close();
        writing.join();
        EXPECT_EQ(written.load(), 0u);
        EXPECT_TRUE(client.IsClosing());
        EXPECT_TRUE(WaitUntil([&] { return !client.IsInitialized(); }, 10)) << "the watch thread closed it";

        // The client lets the area go just after it reads as closed: the
        // name is free again within moments, not necessarily at once.
        GuIPCServer successor(false);
        ASSERT_TRUE(WaitUntil([&] { return successor.CreateServer(channel, 4, 64); }, 10));
        GuIPCClient fresh;
        ASSERT_TRUE(fresh.Connect(channel));
        EXPECT_FALSE(fresh.IsClosing()) << "nothing of the old channel is left";
        ASSERT_EQ(fresh.Write("new", 3, 1000, nullptr), 3u);
        uint64_t size = 0;
        unsigned char* data = successor.Read(&size, 1000, nullptr);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size_t(size)), "new");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(fresh.IsInitialized()) << "no close signal of the old server reached it";
    }
    {
        const std::u16string other = synctest::UniqueName("ipc-server");
        Peer server({"serve", Narrow(other), "4", "64"});
        ASSERT_EQ(server.Line(), "ready");
        server.Kill();
        GuIPCServer successor(false);
        EXPECT_TRUE(successor.CreateServer(GuString(other.c_str()), 4, 64));
    }
}
