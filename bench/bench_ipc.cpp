// Messages between two processes: the IPC channel against a pipe (the
// child's standard output) and Boost.Interprocess message_queue. Throughput
// of 4 KiB and 64 KiB messages from a writer process to this one, and the
// round trip of a 64-byte message to an echoing process and back.
//
// The program is its own other process: "bench_ipc --peer <role> <name>
// <size>" writes or echoes until it is killed.
#include <benchmark/benchmark.h>

#include <boost/interprocess/ipc/message_queue.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/guipc.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;
namespace bip = boost::interprocess;

namespace {

// Measures message passing between this process and a second copy of the same program. A benchmark
// creates its channel or queue under a fresh name, starts a Peer in the matching role and then
// times reads or round trips; in the copy, main sends the role to RunPeer, which opens the other
// end by that name. Names and sizes travel only on the command line, so both sides must derive the
// same names from them. The peers of a channel end when it is closed, while those of the pipe and
// the queues are killed by Peer's destructor.
const unsigned kBlocks = 32;
const unsigned kPayload = 65536;
const unsigned kQueueDepth = 32;

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The process id keeps programs running at the same time apart, and the counter keeps calls within
// one program apart: "duvuro-bench-ipc-4711-0", then "duvuro-bench-ipc-4711-1". The second matters
// because the benchmark library may call a function several times while it looks for the number of
// iterations.
std::string FreshName(const char* what)
{
    static std::atomic<unsigned> counter{0};
    return std::string("duvuro-bench-") + what + "-" + std::to_string(os::CurrentProcessId()) + "-" +
           std::to_string(counter++);
}

GuString Channel(const std::string& name) { return GuString(Widen(name).c_str()); }

// The peer: this program in a role, killed when the benchmark is done.
class Peer {
public:
    Peer(const char* role, const std::string& name, size_t size)
    {
        std::u16string self;
        os::ExecutablePath(&self);
        // The quotes keep a program path with spaces in one piece. Role, name and size are not
        // quoted and must hold no spaces, as main expects exactly five arguments.
        const std::u16string line =
            u"\"" + self + u"\" --peer " + Widen(role) + u" " + Widen(name) + u" " + Widen(std::to_string(size)) + u" ";
        child_ = os::ChildStart(line.c_str(), os::ChildHidden);
    }
    ~Peer()
    {
        if (!child_)
            return;
        // A peer that Finish has waited for has already ended; any other is killed first, because
        // the wait below has no time limit.
        if (!ended_)
            os::ChildSignal(child_, os::StopRequest::Kill);
        int code;
        os::ChildWait(child_, &code);
        os::ChildClose(child_);
    }
    // Waits for its end: a peer of a channel ends when the channel closes,
    // and so gives its area back (a killed one would leave its name
    // behind until the name is used again).
    void Finish()
    {
        int code;
        if (child_)
            os::ChildWait(child_, &code);
        ended_ = true;
    }
    // The object owns the child's handle and closes it, so a copy would close it a second time.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    bool Started() const { return child_ != nullptr; }
    // Reads exactly n bytes of its output; false at its end.
    bool ReadExactly(void* to, size_t n)
    {
        unsigned char* p = static_cast<unsigned char*>(to);
        while (n > 0) {
            // A pipe may hand over less than was asked for. If 65,536 bytes are wanted and 40,000
            // come, the next call asks for the remaining 25,536 behind them.
            const size_t got = os::ChildRead(child_, p, n);
            if (got == 0)
                return false;
            p += got;
            n -= got;
        }
        return true;
    }
    // Waits for its "ready" line.
    bool Ready()
    {
        // Exactly the six characters of the line, without a terminator, hence memcmp and not a
        // string comparison.
        char line[6];
        return ReadExactly(line, sizeof line) && std::memcmp(line, "ready\n", 6) == 0;
    }

private:
    os::ChildProcess* child_ = nullptr;
    bool ended_ = false;
};

void Say(const char* text)
{
    std::fputs(text, stdout);
    // Output to a pipe is normally held in a buffer; without the flush the parent would keep
    // waiting in Ready.
    std::fflush(stdout);
}

// The result is the process's exit code: 0 when the work ended, 4 when a channel could not be
// opened, 2 for an unknown role. The queue roles loop without an end and stop only when they are
// killed.
int RunPeer(const std::string& role, const std::string& name, size_t size)
{
    std::vector<unsigned char> buffer(size, 0x5A);
    if (role == "ipc-write") {
        GuIPCClient client;
        if (!client.Connect(Channel(name)))
            return 4;
        // Writes as fast as the channel takes the messages and stops at the first one not accepted
        // whole.
        while (client.Write(buffer.data(), unsigned(size), GuIPC::kWaitForever, nullptr) == size) {
        }
        return 0;
    }
    if (role == "pipe-write") {
        // Without buffering, stdio does not gather the messages in a buffer of its own on their
        // way to the pipe.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        while (std::fwrite(buffer.data(), 1, size, stdout) == size) {
        }
        return 0;
    }
    if (role == "mq-write") {
        bip::message_queue queue(bip::open_only, name.c_str());
        for (;;)
            queue.send(buffer.data(), size, 0);
    }
    if (role == "ipc-echo") {
        GuIPCServer back(false);
        GuIPCClient forth;
        // The peer creates its own channel before it reports ready, because the parent connects to
        // that channel as soon as it has read the line.
        if (!back.CreateServer(Channel(name + "-back"), kBlocks, unsigned(size)) || !forth.Connect(Channel(name)))
            return 4;
        Say("ready\n");
        // Until the other side closes its channel.
        while (!forth.IsClosing()) {
            uint64_t n = 0;
            // The wait is limited, unlike the others, so that the loop comes back to test
            // IsClosing even when no message arrives.
            unsigned char* message = back.Read(&n, 100, nullptr);
            if (message && forth.Write(message, unsigned(n), GuIPC::kWaitForever, nullptr) != n)
                return 0;
        }
        return 0;
    }
    if (role == "mq-echo") {
        bip::message_queue in(bip::open_only, (name + "-forth").c_str());
        bip::message_queue out(bip::open_only, (name + "-back").c_str());
        for (;;) {
            size_t n = 0;
            unsigned priority = 0;
            in.receive(buffer.data(), size, n, priority);
            // Sends back the n bytes received, not the size of the buffer.
            out.send(buffer.data(), n, 0);
        }
    }
    return 2;
}

// A whole message from the channel, whatever number of fragments it took.
unsigned char* ReadMessage(GuIPCServer& server, uint64_t* size)
{
    for (;;) {
        unsigned char* message = server.Read(size, GuIPC::kWaitForever, nullptr);
        if (message)
            return message;
    }
}

void ThroughputIpc(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    const std::string name = FreshName("ipc");
    GuIPCServer server(false);
    // The channel must exist before the writer starts, since the writer tries to connect at once
    // and gives up with code 4 if it cannot.
    if (!server.CreateServer(Channel(name), kBlocks, kPayload)) {
        state.SkipWithError("no channel");
        return;
    }
    Peer writer("ipc-write", name, size);
    for (auto _ : state) {
        uint64_t n = 0;
        unsigned char* message = ReadMessage(server, &n);
        benchmark::DoNotOptimize(message);
        // Gives the message back in every round, before the next one is read.
        server.ReleaseBuffer(message);
    }
    // Gives a rate in bytes: 1000 rounds of 4096 bytes count as 4,096,000.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    // Closing comes first, because the writer may be waiting without limit for room in the channel
    // and ends only when it closes.
    server.Close();
    writer.Finish();
}

void ThroughputPipe(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    // A pipe needs no name; the dash fills the place so that the argument count stays right.
    Peer writer("pipe-write", "-", size);
    std::vector<unsigned char> buffer(size);
    for (auto _ : state) {
        if (!writer.ReadExactly(buffer.data(), size)) {
            state.SkipWithError("the writer ended");
            // After SkipWithError the loop must be left by hand. The destructor then clears up the
            // peer.
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void ThroughputQueue(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    const std::string name = FreshName("mq");
    // create_only throws if the name exists, so a queue left under that name is removed first.
    bip::message_queue::remove(name.c_str());
    {
        bip::message_queue queue(bip::create_only, name.c_str(), kQueueDepth, size);
        Peer writer("mq-write", name, size);
        std::vector<unsigned char> buffer(size);
        for (auto _ : state) {
            size_t n = 0;
            unsigned priority = 0;
            // Boost requires a buffer at least as large as the queue's greatest message, which is
            // why both are made with the same size.
            queue.receive(buffer.data(), size, n, priority);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    bip::message_queue::remove(name.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

const size_t kPing = 64;

// The ping leaves through the peer's "-back" channel and returns through the channel created here
// under the plain name, so the names describe the directions as the peer sees them.
void RoundTripIpc(benchmark::State& state)
{
    const std::string name = FreshName("ipc-rt");
    GuIPCServer forth(false);
    if (!forth.CreateServer(Channel(name), kBlocks, unsigned(kPing))) {
        state.SkipWithError("no channel");
        return;
    }
    Peer echo("ipc-echo", name, kPing);
    GuIPCClient back;
    // Ready must come first: it tells that the peer has created the channel to which Connect then
    // goes.
    if (!echo.Ready() || !back.Connect(Channel(name + "-back"))) {
        state.SkipWithError("no echo");
        return;
    }
    unsigned char ping[kPing] = {1};
    for (auto _ : state) {
        back.Write(ping, unsigned(kPing), GuIPC::kWaitForever, nullptr);
        uint64_t n = 0;
        benchmark::DoNotOptimize(ReadMessage(forth, &n));
    }
    back.Close();
    // Closing this channel is what the peer's loop tests for, so it has to happen before Finish.
    forth.Close();
    echo.Finish();
}

void RoundTripQueue(benchmark::State& state)
{
    const std::string name = FreshName("mq-rt");
    bip::message_queue::remove((name + "-forth").c_str());
    bip::message_queue::remove((name + "-back").c_str());
    {
        bip::message_queue out(bip::create_only, (name + "-forth").c_str(), kQueueDepth, kPing);
        bip::message_queue in(bip::create_only, (name + "-back").c_str(), kQueueDepth, kPing);
        // No ready line is needed here: both queues exist before the peer starts, and the first
        // ping waits in its queue until the peer receives it.
        Peer echo("mq-echo", name, kPing);
        unsigned char ping[kPing] = {1};
        for (auto _ : state) {
            out.send(ping, kPing, 0);
            size_t n = 0;
            unsigned priority = 0;
            in.receive(ping, kPing, n, priority);
        }
    }
    bip::message_queue::remove((name + "-forth").c_str());
    bip::message_queue::remove((name + "-back").c_str());
}

} // namespace

// Arg arrives as state.range(0). Wall-clock time is used because much of the work is done in the
// other process while this one waits, and this process's CPU time would leave that out.
BENCHMARK(ThroughputIpc)->Name("throughput_4k/duvuro")->Arg(4096)->UseRealTime();
BENCHMARK(ThroughputPipe)->Name("throughput_4k/pipe")->Arg(4096)->UseRealTime();
BENCHMARK(ThroughputQueue)->Name("throughput_4k/boost_message_queue")->Arg(4096)->UseRealTime();
BENCHMARK(ThroughputIpc)->Name("throughput_64k/duvuro")->Arg(65536)->UseRealTime();
BENCHMARK(ThroughputPipe)->Name("throughput_64k/pipe")->Arg(65536)->UseRealTime();
BENCHMARK(ThroughputQueue)->Name("throughput_64k/boost_message_queue")->Arg(65536)->UseRealTime();
BENCHMARK(RoundTripIpc)->Name("roundtrip_64/duvuro")->UseRealTime();
BENCHMARK(RoundTripQueue)->Name("roundtrip_64/boost_message_queue")->UseRealTime();

int main(int argc, char** argv)
{
    // Tested before anything else, so that a started copy takes up its role and does not run the
    // benchmarks and start further copies. The five arguments are the program, --peer, role, name
    // and size.
    if (argc == 5 && std::strcmp(argv[1], "--peer") == 0)
        return RunPeer(argv[2], argv[3], size_t(std::strtoull(argv[4], nullptr, 10)));
    return duvurobench::RunWithRatios(argc, argv);
}
