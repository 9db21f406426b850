// IPC channels: messages of any length from writer processes (GuIPCClient)
// to one reader process (GuIPCServer) on the same machine, through a named
// shared-memory area (GuSharedMemory) that holds a header and a ring of
// fixed-size blocks. Blocks change hands by compare-and-swap on their state
// words; three named auto-reset events wake waiting readers, waiting writers
// and the clients' watch threads.
//
// The area "<name>_SM" is a wire format between processes (little-endian):
//   header, 3120 bytes (_IPCBufferStr), then block 0 to count - 1, each of
//   block size = payload size + 40 bytes: a 36-byte head (_IPCBlockStr), the
//   payload, 4 reserved bytes.
// A message longer than one block's payload travels as fragments of kinds
// 0 (first), 1 (middle), 2 (last) with one message id; a message that fits
// one block is kind 3.
//
// Everything a channel reads from the area is checked before it is used:
// indexes against the block count, lengths against the payload room, the
// recorded names against the ones the channel's name gives, the layout of
// an opened area against the bytes its view has. A corrupt or hostile area
// can stall a channel, but never make it read or write outside the area.
#ifndef DUVURO_GUIPC_H
#define DUVURO_GUIPC_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "duvuro/gucrtallocator.h"
#include "duvuro/guevent.h"
#include "duvuro/gumap.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gusharedmemory.h"
#include "duvuro/gustring.h"
#include "duvuro/guthread.h"
#include "duvuro/gutypes.h"

// The base of both channel ends. Used in place, never copied.
class DUVURO_API GuIPC {
public:
    // The message record of a block (its bytes 16 to 31), copied out of it.
    struct _IPCMsgStr {
        uint64_t messageId;
        uint32_t processId; // the sender's
        uint32_t threadId;  // the sender's
    };

    // The area's header.
    struct _IPCBufferStr {
        int32_t readIndex;          // the block the reader takes next
        int32_t writeIndex;         // the block a writer takes next
        int32_t closing;            // 0 open, 1 closing (1 alone means closing)
        int32_t readyCount;         // blocks written and not yet read
        uint32_t blockSize;         // 40 + payload size
        uint32_t blockCount;        // 2 or more
        uint64_t lastReadId;        // the message whose block was read last (0 at first)
        uint64_t nextMessageId;     // 1 at creation
        int32_t readersWaiting;     // for a ready block
        int32_t writersWaiting;     // for a free block
        GWCHAR mutexBlockName[256]; // "<name>_MB", recorded only: no mutex is made
        GWCHAR mutexDataName[256];  // "<name>_MD"
        GWCHAR mutexCloseName[256]; // "<name>_MC"
        GWCHAR eventBlockName[256]; // "<name>_EB", the free-block event
        GWCHAR eventDataName[256];  // "<name>_ED", the data event
        GWCHAR eventCloseName[256]; // "<name>_EC", the close event
    };

    // A block's head; the payload follows at offset 36.
    struct _IPCBlockStr {
        int32_t next;     // (i + 1) modulo count
        int32_t previous; // (i - 1) modulo count
        int32_t state;    // BlockState
        uint32_t length;  // payload bytes
        _IPCMsgStr message;
        int32_t kind; // FragmentKind
    };

    enum FragmentKind : int32_t { kFragmentFirst = 0, kFragmentMiddle = 1, kFragmentLast = 2, kFragmentWhole = 3 };
    enum BlockState : int32_t { kBlockFree = 0, kBlockReading = 1, kBlockWriting = 2, kBlockReady = 3 };
    enum : uint32_t {
        kHeaderBytes = 3120,
        kBlockHeadBytes = 36,
        kBlockExtraBytes = 40, // the head and the 4 reserved bytes
        // A wait time that waits without limit.
        kWaitForever = 0xFFFFFFFFu
    };

    GuIPC();
    virtual ~GuIPC();

    GuIPC(const GuIPC&) = delete;
    GuIPC& operator=(const GuIPC&) = delete;

    // Marks the channel closed for good and unmaps the area, once the calls
    // that use it on other threads have left it. The creator also sets the
    // closing word and signals the close event. Nothing without a view or
    // when closed already.
    virtual void Close();

    // The header, or null without a view (also once closed).
    _IPCBufferStr* GetSharedBlock() const;
    // 40 + payload size; 0 without a view.
    unsigned GetBlockSize() const;
    // The base name ("GuIPC_<pid>" for a channel made without one).
    const GuString& GetName() const { return m_strName; }
    GuEvent* GetCloseEvent() { return &m_closeEvent; }
    // A view is mapped and the channel is not closed (another thread, the
    // watch thread among them, may close it meanwhile).
    bool IsInitialized() const;
    // The channel was closed, or (while mapped) its server closed it or
    // ended.
    bool IsClosing() const;
    // Whether the reader has taken the message: false for id 0 and on a
    // closing channel; false while a block of it is on the ring between the
    // read and the write index; otherwise by the ids read so far.
    bool IsDataConsumed(uint64_t messageId);

protected:
    // What a reader takes of a claimed block, read once: a writer of
    // another process may change the block meanwhile.
    struct Fragment {
        _IPCMsgStr message;
        uint32_t length; // at most the payload room
        int32_t kind;    // 0 to 3
    };

    // Holds the view for one operation: Close leaves the area mapped while
    // any is held, and none is had once the channel is closed.
    class ViewUse {
    public:
        explicit ViewUse(const GuIPC* channel);
        ~ViewUse();
        ViewUse(const ViewUse&) = delete;
        ViewUse& operator=(const ViewUse&) = delete;
        explicit operator bool() const { return m_pChannel != nullptr; }

    private:
        const GuIPC* m_pChannel;
    };

    // create: a new area (false when it exists) of blockCount (2 or more)
    // blocks, the payload size rounded up to a multiple of 8 so that every
    // block's words stay aligned; else the existing one, its layout checked.
    // An empty name is "GuIPC_%04u" with the process id; a name longer than
    // 252 units is refused (its event names would not fit their fields).
    // False on a channel closed already.
    bool Create(bool create, const GuString& name, unsigned blockCount, unsigned payloadSize);
    // Claims a block: a free one for writing (waiting in 10 ms slices), a
    // ready one for reading (in slices of the wait time or 250 ms). Null
    // when the wait time (kWaitForever: no limit) passes, and at once on a
    // closed channel; a claim that waits also ends when the channel closes
    // or (for a client) its server ends.
    _IPCBlockStr* GetBlock(bool forReading, unsigned waitTime);
    // The reader's way past a block whose writer's process ended while it
    // held it (killed in the middle of its copy): once the block at the
    // read index has stayed claimed for writing 2 seconds and its writer's
    // process no longer runs, it is free again and the read index moves on.
    // True when it did.
    bool ReclaimAbandoned(int32_t index, _IPCBlockStr* block);
    // Hands a claimed block on: read, it is free again; written, ready.
    // Nothing for a block not of this area, on a closed channel and once the
    // closing word is 1.
    void ReleaseBlock(bool afterReading, _IPCBlockStr* block);
    // Claims a ready block whose length and kind are sound; an unsound one
    // is handed back as read and the next one taken.
    _IPCBlockStr* ClaimFragment(unsigned waitTime, Fragment* fragment);
    // The header, for a caller that holds a ViewUse (or the close lock).
    _IPCBufferStr* Header() const { return static_cast<_IPCBufferStr*>(m_memory.GetSharedBlock()); }
    // Null outside 0 to count - 1 and without a view.
    _IPCBlockStr* GetBlockByIndex(int index) const;
    _IPCBlockStr* GetFirstBlock() const;
    static unsigned char* PayloadOf(_IPCBlockStr* block)
    {
        return reinterpret_cast<unsigned char*>(block) + kBlockHeadBytes;
    }
    // The payload room of a block (the validated block size's).
    uint32_t PayloadRoom() const { return m_nBlockSize - kBlockExtraBytes; }
    // Whether the server of a client's channel has ended without closing
    // it (a server holds a named object of its own while it lives, which a
    // client looks for at most once a second). False for the server itself.
    bool ServerEnded() const;
    // The closing word is 1, or the server ended. Call with a ViewUse held.
    bool ChannelEnded() const;
    // Sets the closed flag, wakes what waits in this process and, unless
    // keepView, waits for the calls still using the view and unmaps it.
    // Call under m_closeLock.
    void Shut(bool keepView);

    GuString m_strName;
    GuSharedMemory m_memory;
    std::atomic<bool> m_bClosed;
    bool m_bOwner;
    GuEvent m_freeEvent;
    GuEvent m_dataEvent;
    GuEvent m_closeEvent;
    // The layout this channel made or checked when it opened the area: what
    // the header says later is not trusted for bounds.
    uint32_t m_nBlockSize;
    uint32_t m_nBlockCount;
    std::mutex m_closeLock;

private:
    // The reader's: the block at the read index found claimed for writing,
    // and since when.
    int32_t m_nStalledIndex;
    int64_t m_nStalledSinceMs;
    mutable std::atomic<int> m_nUsers;
    // The server's life: the server holds it; clients look for it by name.
    void* m_pServerToken;
    std::u16string m_serverTokenName;
    mutable std::atomic<bool> m_bServerEnded;
    mutable std::atomic<int64_t> m_nLastLookMs;
};

// A writer. Its watch thread closes the client when the server closes the
// channel or ends. Used in place, never copied.
class DUVURO_API GuIPCClient : public GuIPC {
public:
    GuIPCClient();
    ~GuIPCClient() override;

    // Opens the channel a server made; false when there is none, when this
    // client is connected or closed already, and when the area's layout is
    // unsound. Starts the watch thread.
    bool Connect(const GuString& name);
    // Writes a message of size bytes, in as many fragments as it needs:
    // size, or 0 for null data, size 0, no view, a closing channel, and a
    // wait time that passes before the first fragment is written. A message
    // once begun is finished, however long it waits, unless the channel
    // closes or its server ends. Its id goes to messageId when given.
    unsigned Write(const void* data, unsigned size, unsigned waitTime, uint64_t* messageId);
    // Asks the watch thread to end (without waiting), then closes.
    void Close() override;

private:
    static uint32_t GuIPCClientWatchProc(GuThread* thread, void* data);

    GuThread m_watch;
};

// The reader: made with a monitor thread, it hands every message to
// OnDataReceived (the callback); without one, its owner reads. A channel
// has one reader. Used in place, never copied.
class DUVURO_API GuIPCServer : public GuIPC {
public:
    // A reassembly buffer in the server's page allocator: this record, then
    // the data area, whose address the reads hand out.
    struct EntryInfoStr {
        uint32_t capacity; // bytes the data area holds
        uint32_t length;   // bytes received so far
    };

    // message, data and userData are borrowed for the call; size is the
    // data's length, kind 3 for a whole message (0 to 2 for the fragments of
    // the immediate mode).
    typedef void (*DataCallback)(GuIPC::_IPCMsgStr* message, void* data, uint64_t size, uint32_t kind, void* userData);

    // threaded: a monitor thread reads; the callback and its user data are
    // kept only then. immediate: the monitor hands on every fragment as it
    // comes instead of whole messages.
    explicit GuIPCServer(bool threaded = true, DataCallback callback = nullptr, void* userData = nullptr,
                         bool immediate = false);
    ~GuIPCServer() override;

    // Makes the channel and starts the monitor; false when a channel of the
    // name exists, for fewer than 2 blocks, a payload size of 0 or an area
    // above 4 GiB, and when the monitor cannot start.
    bool CreateServer(const GuString& name, unsigned blockCount, unsigned payloadSize);
    // Reads one fragment: its payload, cut to bufferSize, into buffer; its
    // record and kind when asked. The bytes copied; 0 for a null buffer, a
    // size of 0 or no view; when no block comes, 0 for a wait without limit
    // and 0xFFFFFFFF otherwise.
    unsigned Read(void* buffer, unsigned bufferSize, unsigned waitTime, _IPCMsgStr* message, unsigned* kind);
    // Reads one fragment into reassembly: the data of the message it
    // completes (its length to size, its record to message), or null. The
    // data of a whole (one-block) message is valid until the next read; a
    // reassembled one's until ReleaseBuffer.
    unsigned char* Read(uint64_t* size, unsigned waitTime, _IPCMsgStr* message);
    // Gives back the data of a reassembled message; nothing for null, for
    // a whole message's data and for anything else.
    void ReleaseBuffer(unsigned char* data);

    // The user data becomes null with a null callback.
    void SetCallback(DataCallback callback, void* userData);
    // Null without a monitor.
    DataCallback GetCallback();
    GuThread* GetMonitor() const { return m_pMonitor; }
    bool IsThreaded() const { return m_pMonitor != nullptr; }
    bool IsImmediateNotification() const { return m_bImmediate.load(); }
    // Changes the mode while no block is ready (the monitor suspended
    // meanwhile); with blocks ready, logs why and changes nothing. The
    // previous mode.
    bool EnableImmediateNotification(bool enable);
    // Blocks written and not yet read; 0 without a view.
    unsigned GetPendingCount() const;
    // Sets the closing word to 1, stops the monitor, drops every buffer,
    // signals the close event and unmaps the area. Called from the monitor
    // thread (its callback), it keeps the buffers and the view until the
    // server is destroyed, since the monitor is still using them.
    void Close() override;

protected:
    // Calls the callback when message, data and size are all there and a
    // callback is set.
    virtual void OnDataReceived(_IPCMsgStr* message, void* data, uint64_t size, unsigned kind);

private:
    typedef GuTMap<uint64_t, EntryInfoStr*, GuTMapPtrHasher, GuCRTAllocator> EntryMap;

    static uint32_t GuIPCServerMonitorProc(GuThread* thread, void* data);
    static unsigned char* DataOf(EntryInfoStr* entry) { return reinterpret_cast<unsigned char*>(entry + 1); }
    // Reassembly of one sound fragment; the completed entry, or null.
    EntryInfoStr* Reassemble(_IPCBlockStr* block, const Fragment& fragment);
    void DropPartial(uint64_t messageId);
    void DropBuffers();

    GuThread* m_pMonitor;
    DataCallback m_pCallback;
    void* m_pUserData;
    // Messages being received, by id.
    EntryMap m_map;
    EntryInfoStr* m_pSingle;
    std::atomic<bool> m_bImmediate;
    GuPageAllocator m_allocator;
    // Completed messages handed out, by the address of their data, until
    // ReleaseBuffer: a fragment that claims the id of one (a corrupt or
    // hostile writer's) can never grow, move or free what a caller reads.
    EntryMap m_handedOut;
    std::mutex m_callbackLock;
};

#endif
