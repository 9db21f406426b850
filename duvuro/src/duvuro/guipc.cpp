// The channel base (creating and opening the area, claiming and handing on
// blocks, closing) and the client (its watch thread and the fragmenting
// write).
#include "duvuro/guipc.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "duvuro/detail/guipcwords.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;
using duvuro::detail::IpcAdd;
using duvuro::detail::IpcExchange;
using duvuro::detail::IpcLoad;
using duvuro::detail::IpcLoadRelaxed;
using duvuro::detail::IpcStoreRelaxed;
using duvuro::detail::IpcSwap;

// The layout is a wire format between processes.
static_assert(sizeof(GuIPC::_IPCMsgStr) == 16, "message record");
static_assert(offsetof(GuIPC::_IPCBufferStr, blockSize) == 16, "header");
static_assert(offsetof(GuIPC::_IPCBufferStr, lastReadId) == 24, "header");
static_assert(offsetof(GuIPC::_IPCBufferStr, nextMessageId) == 32, "header");
static_assert(offsetof(GuIPC::_IPCBufferStr, readersWaiting) == 40, "header");
static_assert(offsetof(GuIPC::_IPCBufferStr, mutexBlockName) == 48, "header");
static_assert(offsetof(GuIPC::_IPCBufferStr, eventBlockName) == 1584, "header");
static_assert(offsetof(GuIPC::_IPCBufferStr, eventCloseName) == 2608, "header");
static_assert(sizeof(GuIPC::_IPCBufferStr) == GuIPC::kHeaderBytes, "header");
static_assert(offsetof(GuIPC::_IPCBlockStr, state) == 8, "block");
static_assert(offsetof(GuIPC::_IPCBlockStr, length) == 12, "block");
static_assert(offsetof(GuIPC::_IPCBlockStr, message) == 16, "block");
static_assert(offsetof(GuIPC::_IPCBlockStr, kind) == 32, "block");

namespace {

const unsigned kNameUnits = 256;
// The longest base name: "<name>_EB" and its terminator fill a name field.
const int kLongestBaseName = int(kNameUnits) - 4;
const uint32_t kClosingWord = 1;
// Block sizes are multiples of this, so that every block's 32-bit words and
// its 64-bit message id are aligned.
const uint32_t kBlockAlignment = 8;

// Waits.
const unsigned kWriterSliceMs = 10;
const unsigned kReaderSliceMs = 250;
const unsigned kWatchSliceMs = 100;
// How often a client looks for its server's life while it waits.
const int64_t kServerLookMs = 1000;
// A writer holds a block for one copy of its payload: a block that stays
// claimed this long is looked at (and its writer's process, once a second).
const int64_t kAbandonedClaimMs = 2000;
const int64_t kAbandonedLookMs = 1000;

// Timed waits' results (GuEvent::TryWait).
enum : int32_t { kWaitFailed = 0, kWaitDone = 1 };

// The suffixes of the recorded names, in header order.
const GWCHAR* const kNameSuffixes[] = {u"_MB", u"_MD", u"_MC", u"_EB", u"_ED", u"_EC"};
// The server's life.
const GWCHAR kServerTokenSuffix[] = u"_SV";

GWCHAR* NameField(GuIPC::_IPCBufferStr* header, int i)
{
    GWCHAR* const fields[] = {header->mutexBlockName, header->mutexDataName, header->mutexCloseName,
                              header->eventBlockName, header->eventDataName, header->eventCloseName};
    return fields[i];
}

// "<base><suffix>" into a field of 256 units, terminated; the base fits.
void NameOf(const GuString& base, const GWCHAR* suffix, GWCHAR* out)
{
    const GWCHAR* b = base;
    unsigned n = 0;
    for (; b[n]; ++n)
        out[n] = b[n];
    for (; *suffix; ++suffix)
        out[n++] = *suffix;
    while (n < kNameUnits)
        out[n++] = 0;
}

// Waits one slice on an event; an event that fails still takes its slice,
// so that no waiting loop turns into a spin.
int32_t WaitSlice(GuEvent& event, unsigned milliseconds)
{
    const int32_t r = event.TryWait(milliseconds);
    if (r == kWaitFailed && milliseconds)
        GuThreadSleep(int(milliseconds));
    return r;
}

} // namespace

// ---- view uses ----------------------------------------------------------------------

GuIPC::ViewUse::ViewUse(const GuIPC* channel) : m_pChannel(channel)
{
    // Counted before the closed flag is read: either Close sees this use,
    // or this use sees the flag.
    channel->m_nUsers.fetch_add(1);
    if (channel->m_bClosed.load() || !channel->m_memory.IsInitialized()) {
        channel->m_nUsers.fetch_sub(1);
        m_pChannel = nullptr;
    }
}

GuIPC::ViewUse::~ViewUse()
{
    if (m_pChannel)
        m_pChannel->m_nUsers.fetch_sub(1);
}

// ---- the channel base ---------------------------------------------------------------

GuIPC::GuIPC()
    : m_bClosed(false),
      m_bOwner(false),
      m_freeEvent(true),
      m_dataEvent(true),
      m_closeEvent(true),
      m_nBlockSize(0),
      m_nBlockCount(0),
      m_nStalledIndex(-1),
      m_nStalledSinceMs(0),
      m_nUsers(0),
      m_pServerToken(nullptr),
      m_bServerEnded(false),
      m_nLastLookMs(0)
{
}

GuIPC::~GuIPC()
{
    GuIPC::Close();
    // A channel closed from its server's monitor thread kept its view for
    // the monitor; the shared memory's own destructor unmaps it.
    if (m_pServerToken)
        os::SyncClose(static_cast<os::SyncObject*>(m_pServerToken));
}

bool GuIPC::Create(bool create, const GuString& name, unsigned blockCount, unsigned payloadSize)
{
    std::lock_guard<std::mutex> hold(m_closeLock);
    if (m_bClosed.load() || m_memory.IsInitialized())
        return false;
    GuString base = name;
    if (base.IsEmpty())
        base.Format(u"GuIPC_%04u", unsigned(GuGetActiveProcessId()));
    if (base.GetLength() > kLongestBaseName)
        return false;
    uint32_t blockSize = 0;
    uint32_t count = 0;
    GWCHAR names[6][kNameUnits];
    for (int i = 0; i < 6; ++i)
        NameOf(base, kNameSuffixes[i], names[i]);
    std::u16string token(static_cast<const GWCHAR*>(base));
    token += kServerTokenSuffix;
    if (create) {
        // A payload that is not a multiple of 8 would leave the blocks after
        // the first with misaligned atomic words: it is rounded up.
        if (payloadSize == 0 || payloadSize > UINT32_MAX - kBlockExtraBytes - kBlockAlignment || blockCount < 2)
            return false;
        const uint32_t room = (payloadSize + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
        blockSize = room + kBlockExtraBytes;
        const uint64_t total = kHeaderBytes + uint64_t(blockCount) * blockSize;
        if (total > UINT32_MAX)
            return false;
        count = blockCount;
        if (!m_memory.Create(base, unsigned(total)))
            return false;
        // The area is new, so all zero already.
        _IPCBufferStr* header = static_cast<_IPCBufferStr*>(m_memory.GetSharedBlock());
        for (int i = 0; i < 6; ++i)
            std::memcpy(NameField(header, i), names[i], sizeof names[i]);
        // The ring is laid out before any client can find the server's life,
        // which Connect looks for first.
        header->blockSize = blockSize;
        header->blockCount = count;
        unsigned char* first = static_cast<unsigned char*>(m_memory.GetSharedBlock()) + kHeaderBytes;
        for (uint32_t i = 0; i < count; ++i) {
            _IPCBlockStr* b = reinterpret_cast<_IPCBlockStr*>(first + uint64_t(i) * blockSize);
            b->next = int32_t((i + 1) % count);
            b->previous = int32_t((i + count - 1) % count);
        }
        header->nextMessageId = 1;
        m_memory.Synchronize(0, 0);
    } else {
        if (!m_memory.Open(base, true))
            return false;
        bool sound = false;
        os::SyncObject* life = os::SemaphoreOpen(token.c_str(), false);
        if (life) {
            // A channel whose server ended is no channel any more.
            os::SyncClose(life);
            const _IPCBufferStr* header = static_cast<const _IPCBufferStr*>(m_memory.GetSharedBlock());
            const uint64_t mapped = m_memory.m_nMappedSize;
            if (mapped >= kHeaderBytes) {
                blockSize = IpcLoad(&header->blockSize);
                count = IpcLoad(&header->blockCount);
                sound = count >= 2 && count <= uint32_t(INT32_MAX) && blockSize > kBlockExtraBytes &&
                        blockSize % kBlockAlignment == 0 && kHeaderBytes + uint64_t(count) * blockSize <= mapped;
                // The events are bound by the names this channel's name
                // gives, never by what the area says: a name the area
                // records is only checked.
                for (int i = 0; sound && i < 6; ++i) {
                    GWCHAR recorded[kNameUnits];
                    std::memcpy(recorded, NameField(const_cast<_IPCBufferStr*>(header), i), sizeof recorded);
                    sound = std::memcmp(recorded, names[i], sizeof recorded) == 0;
                }
            }
        }
        if (!sound) {
            m_memory.Close();
            return false;
        }
    }
    if (!m_freeEvent.CreateShared(names[3]) || !m_dataEvent.CreateShared(names[4]) ||
        !m_closeEvent.CreateShared(names[5])) {
        m_memory.Close();
        return false;
    }
    if (create) {
        // A close signal left in the event by an earlier server of this
        // name would close the new server's first clients.
        m_closeEvent.TryWait(0);
        os::SyncObject* life = os::SemaphoreCreate(token.c_str(), 0, 1, nullptr);
        if (!life) {
            m_memory.Close();
            return false;
        }
        m_pServerToken = life;
    }
    m_nBlockSize = blockSize;
    m_nBlockCount = count;
    m_serverTokenName = token;
    m_bServerEnded.store(false);
    m_nLastLookMs.store(os::MonotonicMs());
    m_strName = base;
    m_bOwner = create;
    return true;
}

GuIPC::_IPCBufferStr* GuIPC::GetSharedBlock() const
{
    ViewUse use(this);
    return use ? Header() : nullptr;
}

bool GuIPC::IsInitialized() const
{
    ViewUse use(this);
    return bool(use);
}

unsigned GuIPC::GetBlockSize() const
{
    ViewUse use(this);
    return use ? m_nBlockSize : 0;
}

GuIPC::_IPCBlockStr* GuIPC::GetBlockByIndex(int index) const
{
    if (!m_memory.IsInitialized() || index < 0 || uint32_t(index) >= m_nBlockCount)
        return nullptr;
    unsigned char* first = static_cast<unsigned char*>(m_memory.GetSharedBlock()) + kHeaderBytes;
    return reinterpret_cast<_IPCBlockStr*>(first + uint64_t(index) * m_nBlockSize);
}

GuIPC::_IPCBlockStr* GuIPC::GetFirstBlock() const
{
    if (!m_memory.IsInitialized())
        return nullptr;
    return reinterpret_cast<_IPCBlockStr*>(static_cast<unsigned char*>(m_memory.GetSharedBlock()) + kHeaderBytes);
}

bool GuIPC::ServerEnded() const
{
    if (m_bOwner)
        return false;
    if (m_bServerEnded.load())
        return true;
    const int64_t now = os::MonotonicMs();
    int64_t last = m_nLastLookMs.load();
    if (now - last < kServerLookMs || !m_nLastLookMs.compare_exchange_strong(last, now))
        return false;
    os::SyncObject* life = os::SemaphoreOpen(m_serverTokenName.c_str(), false);
    if (life) {
        os::SyncClose(life);
        return false;
    }
    // Only its absence tells: a look that fails for another reason (no
    // handle left) says nothing about the server.
    if (errno != ENOENT)
        return false;
    m_bServerEnded.store(true);
    return true;
}

bool GuIPC::ChannelEnded() const { return IpcLoad(&Header()->closing) == int32_t(kClosingWord) || ServerEnded(); }

bool GuIPC::IsClosing() const
{
    if (m_bClosed.load())
        return true;
    ViewUse use(this);
    if (!use)
        return m_bClosed.load();
    return ChannelEnded();
}

GuIPC::_IPCBlockStr* GuIPC::GetBlock(bool forReading, unsigned waitTime)
{
    _IPCBufferStr* header = Header();
    if (!header || m_bClosed.load())
        return nullptr;
    uint64_t waited = 0;
    if (!forReading) {
        for (;;) {
            if (m_bClosed.load())
                return nullptr;
            const int32_t w = IpcLoad(&header->writeIndex);
            _IPCBlockStr* block = GetBlockByIndex(w);
            // An index or link outside the ring (a corrupt area) is a block
            // that never comes free: the claim waits, as for a full ring.
            bool unsound = block == nullptr;
            if (block && IpcSwap(&block->state, int32_t(kBlockFree), int32_t(kBlockWriting))) {
                const int32_t next = IpcLoadRelaxed(&block->next);
                if (GetBlockByIndex(next) && IpcSwap(&header->writeIndex, w, next))
                    return block;
                IpcSwap(&block->state, int32_t(kBlockWriting), int32_t(kBlockFree));
                if (GetBlockByIndex(next))
                    continue;
                unsound = true;
            } else if (IpcLoad(&header->writeIndex) != w) {
                // Another writer took the block: the next one is tried at
                // once.
                continue;
            }
            IpcAdd(&header->writersWaiting, 1);
            bool give_up = false;
            for (;;) {
                // Looked at again after counting this writer waiting (the
                // reader's signal may have gone before) and after every
                // slice (a wake-up can be missed): a block that came free
                // costs one slice at most.
                if (IpcLoad(&header->writeIndex) != w || (!unsound && IpcLoad(&block->state) == int32_t(kBlockFree)))
                    break;
                if (WaitSlice(m_freeEvent, kWriterSliceMs) == kWaitDone)
                    break;
                if (IpcLoad(&header->readersWaiting) != 0)
                    m_dataEvent.Set();
                if (m_bClosed.load() || ChannelEnded()) {
                    give_up = true;
                    break;
                }
                waited += kWriterSliceMs;
                if (waitTime != kWaitForever && waited >= waitTime) {
                    give_up = true;
                    break;
                }
            }
            IpcAdd(&header->writersWaiting, -1);
            if (give_up)
                return nullptr;
        }
    }
    const unsigned slice = waitTime < kReaderSliceMs ? waitTime : kReaderSliceMs;
    for (;;) {
        if (m_bClosed.load())
            return nullptr;
        const int32_t r = IpcLoad(&header->readIndex);
        _IPCBlockStr* block = GetBlockByIndex(r);
        bool unsound = block == nullptr;
        if (block && IpcLoad(&block->state) == int32_t(kBlockReady) &&
            IpcSwap(&block->state, int32_t(kBlockReady), int32_t(kBlockReading))) {
            const int32_t next = IpcLoadRelaxed(&block->next);
            if (GetBlockByIndex(next) && IpcSwap(&header->readIndex, r, next))
                return block;
            IpcSwap(&block->state, int32_t(kBlockReading), int32_t(kBlockReady));
            unsound = true;
        }
        IpcAdd(&header->readersWaiting, 1);
        bool give_up = false;
        for (;;) {
            if (IpcLoad(&header->readIndex) != r || (!unsound && IpcLoad(&block->state) == int32_t(kBlockReady)))
                break;
            if (WaitSlice(m_dataEvent, slice) == kWaitDone)
                break;
            if (IpcLoad(&header->writersWaiting) != 0)
                m_freeEvent.Set();
            if (m_bClosed.load() || IpcLoad(&header->closing) == int32_t(kClosingWord)) {
                give_up = true;
                break;
            }
            if (!unsound && ReclaimAbandoned(r, block))
                break;
            waited += slice;
            if (waitTime != kWaitForever && waited >= waitTime) {
                give_up = true;
                break;
            }
        }
        IpcAdd(&header->readersWaiting, -1);
        if (give_up)
            return nullptr;
    }
}

bool GuIPC::ReclaimAbandoned(int32_t index, _IPCBlockStr* block)
{
    if (IpcLoad(&block->state) != int32_t(kBlockWriting)) {
        m_nStalledIndex = -1;
        return false;
    }
    // The reader stays at the block it waits for, so a block there that
    // stays claimed is one claim, not a succession of them.
    const int64_t now = os::MonotonicMs();
    if (m_nStalledIndex != index) {
        m_nStalledIndex = index;
        m_nStalledSinceMs = now;
        return false;
    }
    if (now - m_nStalledSinceMs < kAbandonedClaimMs)
        return false;
    // A writer stores its process id first thing after its claim.
    const uint32_t writer = IpcLoadRelaxed(&block->message.processId);
    if (writer == GuGetActiveProcessId() || os::ProcessRunning(writer)) {
        // Looked at again in a second.
        m_nStalledSinceMs = now - kAbandonedClaimMs + kAbandonedLookMs;
        return false;
    }
    _IPCBufferStr* header = Header();
    if (!IpcSwap(&block->state, int32_t(kBlockWriting), int32_t(kBlockReading)))
        return false;
    const int32_t next = IpcLoadRelaxed(&block->next);
    if (!GetBlockByIndex(next) || !IpcSwap(&header->readIndex, index, next)) {
        IpcSwap(&block->state, int32_t(kBlockReading), int32_t(kBlockWriting));
        return false;
    }
    // Never ready, so never counted ready: it is only free again.
    IpcSwap(&block->state, int32_t(kBlockReading), int32_t(kBlockFree));
    m_nStalledIndex = -1;
    if (IpcLoad(&header->writersWaiting) != 0)
        m_freeEvent.Set();
    return true;
}

void GuIPC::ReleaseBlock(bool afterReading, _IPCBlockStr* block)
{
    _IPCBufferStr* header = Header();
    if (!block || !header || m_bClosed.load() || IpcLoad(&header->closing) == int32_t(kClosingWord))
        return;
    // Only a block of this ring is handed on.
    const uintptr_t first = reinterpret_cast<uintptr_t>(GetFirstBlock());
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    if (at < first || (at - first) % m_nBlockSize != 0 || (at - first) / m_nBlockSize >= m_nBlockCount)
        return;
    if (afterReading) {
        IpcAdd(&header->readyCount, -1);
        IpcSwap(&block->state, int32_t(kBlockReading), int32_t(kBlockFree));
        if (IpcLoad(&header->writersWaiting) != 0)
            m_freeEvent.Set();
    } else {
        IpcAdd(&header->readyCount, 1);
        IpcSwap(&block->state, int32_t(kBlockWriting), int32_t(kBlockReady));
        if (IpcLoad(&header->readersWaiting) != 0)
            m_dataEvent.Set();
    }
}

GuIPC::_IPCBlockStr* GuIPC::ClaimFragment(unsigned waitTime, Fragment* fragment)
{
    for (;;) {
        _IPCBlockStr* block = GetBlock(true, waitTime);
        if (!block)
            return nullptr;
        // Read once, then checked: the bytes are shared with the writers.
        fragment->message.messageId = IpcLoadRelaxed(&block->message.messageId);
        fragment->message.processId = IpcLoadRelaxed(&block->message.processId);
        fragment->message.threadId = IpcLoadRelaxed(&block->message.threadId);
        fragment->length = IpcLoadRelaxed(&block->length);
        fragment->kind = IpcLoadRelaxed(&block->kind);
        if (fragment->length <= PayloadRoom() && fragment->kind >= kFragmentFirst && fragment->kind <= kFragmentWhole)
            return block;
        ReleaseBlock(true, block);
    }
}

bool GuIPC::IsDataConsumed(uint64_t messageId)
{
    if (messageId == 0)
        return false;
    ViewUse use(this);
    if (!use)
        return false;
    _IPCBufferStr* header = Header();
    if (IpcLoad(&header->closing) == int32_t(kClosingWord))
        return false;
    const int32_t r = IpcLoad(&header->readIndex);
    const int32_t w = IpcLoad(&header->writeIndex);
    // Equal indexes are an empty ring, or a full one: its ready count tells.
    const bool full = r == w && IpcLoad(&header->readyCount) != 0;
    if ((r != w || full) && GetBlockByIndex(r) && GetBlockByIndex(w)) {
        const int64_t n = m_nBlockCount;
        for (int64_t i = 0; i < n; ++i) {
            if (IpcLoadRelaxed(&GetBlockByIndex(int(i))->message.messageId) != messageId)
                continue;
            // The block at the write index is the next to be written, so
            // not part of what is pending (unless the ring is full).
            const bool pending = full || (i - r + n) % n < (w - r + n) % n;
            return !pending;
        }
    }
    const uint64_t last = IpcLoad(&header->lastReadId);
    return messageId < last || messageId - last < 429496729u;
}

void GuIPC::Shut(bool keepView)
{
    m_bClosed.store(true);
    // What waits on this process's side wakes at once rather than at the
    // end of its slice; a waiter elsewhere takes the signal as a spurious
    // one and looks again.
    m_dataEvent.Set();
    m_freeEvent.Set();
    if (m_pServerToken) {
        os::SyncClose(static_cast<os::SyncObject*>(m_pServerToken));
        m_pServerToken = nullptr;
    }
    if (keepView)
        return;
    while (m_nUsers.load() != 0)
        GuThreadSleep(1);
    m_memory.Close();
}

void GuIPC::Close()
{
    std::lock_guard<std::mutex> hold(m_closeLock);
    if (!m_memory.IsInitialized() || m_bClosed.load())
        return;
    if (m_bOwner) {
        // Set, not added to: a second close must not take the word past 1,
        // which alone means closing to the clients.
        IpcExchange(&Header()->closing, int32_t(kClosingWord));
        m_closeEvent.Set();
    }
    Shut(false);
}

// ---- the client ---------------------------------------------------------------------

GuIPCClient::GuIPCClient() : m_watch(false, 0) { m_watch.EnableCallbackFunction(&GuIPCClientWatchProc, this); }

GuIPCClient::~GuIPCClient()
{
    m_watch.Abort(false, false);
    GuIPCClient::Close();
    // Woken by the close, the watch thread ends at once; the thread's own
    // destructor would poll for that in steps of 100 ms.
    m_watch.Join();
}

bool GuIPCClient::Connect(const GuString& name)
{
    if (!Create(false, name, 10, 512))
        return false;
    if (!m_watch.IsAlive())
        m_watch.Start();
    return true;
}

void GuIPCClient::Close()
{
    const bool fromWatch = m_watch.IsActiveThread();
    if (!fromWatch)
        m_watch.Abort(false, false);
    GuIPC::Close();
    // Wakes the watch thread rather than leave it to the end of its slice.
    // The event is every client's: should another client's watcher take
    // the signal, it finds its channel open and lets the signal go.
    if (!fromWatch && m_watch.IsAlive())
        m_closeEvent.Set();
}

uint32_t GuIPCClient::GuIPCClientWatchProc(GuThread* thread, void* data)
{
    GuIPCClient* client = static_cast<GuIPCClient*>(data);
    // The close event is one auto-reset event for every client of the
    // channel, so a signal wakes one watcher: that one passes it on before
    // it closes, and every watcher also looks at the closing word (and the
    // server's life) after each slice. The slices are short so that a
    // client's close ends its watch thread at once.
    while (!client->m_bClosed.load()) {
        const int32_t r = WaitSlice(client->m_closeEvent, kWatchSliceMs);
        bool ended;
        {
            ViewUse use(client);
            if (!use)
                break;
            ended = client->ChannelEnded();
        }
        if (ended) {
            if (r == kWaitDone)
                client->m_closeEvent.Set();
            client->Close();
            break;
        }
        // A signal on an open channel is one left over from an earlier
        // server of the name: it is consumed and not passed on.
        if (thread->IsAborting())
            break;
    }
    return 0;
}

unsigned GuIPCClient::Write(const void* data, unsigned size, unsigned waitTime, uint64_t* messageId)
{
    if (!data || size == 0)
        return 0;
    ViewUse use(this);
    if (!use)
        return 0;
    _IPCBufferStr* header = Header();
    const uint32_t room = PayloadRoom();
    const unsigned char* from = static_cast<const unsigned char*>(data);
    uint32_t left = size;
    bool begun = false;
    uint64_t id = 0;
    const uint32_t process = GuGetActiveProcessId();
    const uint32_t thread = GuGetActiveThreadId();
    while (left > 0) {
        _IPCBlockStr* block = GetBlock(false, waitTime);
        if (!block) {
            if (m_bClosed.load() || ChannelEnded())
                return 0;
            if (!begun && waitTime != kWaitForever)
                return 0;
            continue;
        }
        // The claimant's process first: a reader that finds the block
        // claimed for long asks whether that process still runs.
        IpcStoreRelaxed(&block->message.processId, process);
        const uint32_t n = left < room ? left : room;
        int32_t kind;
        if (!begun) {
            id = IpcAdd(&header->nextMessageId, uint64_t(1));
            if (messageId)
                *messageId = id;
            kind = n == left ? kFragmentWhole : kFragmentFirst;
            begun = true;
        } else {
            kind = n == left ? kFragmentLast : kFragmentMiddle;
        }
        IpcStoreRelaxed(&block->message.messageId, id);
        IpcStoreRelaxed(&block->message.threadId, thread);
        IpcStoreRelaxed(&block->kind, kind);
        std::memcpy(PayloadOf(block), from, n);
        IpcStoreRelaxed(&block->length, n);
        ReleaseBlock(false, block);
        from += n;
        left -= n;
    }
    return size;
}
