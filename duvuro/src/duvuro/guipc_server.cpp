// The server end of an IPC channel: its monitor thread, the raw and the
// reassembling reads, and its close.
#include "duvuro/guipc.h"

#include <cstring>

#include "duvuro/detail/guipcwords.h"
#include "duvuro/detail/gutrace.h"

using duvuro::detail::IpcExchange;
using duvuro::detail::IpcLoad;

namespace {

const uint64_t kPageBytes = 65536;
const uint64_t kBuckets = 89;
// A first fragment's buffer holds at least this much.
const uint32_t kFirstCapacity = 4096;
// The monitor's waits.
const unsigned kMessageWaitMs = 10;
const unsigned kFragmentWaitMs = 1000;
const uint32_t kClosingWord = 1;
const unsigned kNoBlock = 0xFFFFFFFFu;

// The key of a handed-out buffer: the address of its data.
uint64_t KeyOf(const unsigned char* data) { return uint64_t(reinterpret_cast<uintptr_t>(data)); }

} // namespace

GuIPCServer::GuIPCServer(bool threaded, DataCallback callback, void* userData, bool immediate)
    : m_pMonitor(nullptr),
      m_pCallback(nullptr),
      m_pUserData(nullptr),
      m_pSingle(nullptr),
      m_bImmediate(immediate),
      m_allocator(kPageBytes, false, false)
{
    m_map.Rehash(kBuckets, false);
    m_handedOut.Rehash(kBuckets, false);
    if (threaded) {
        m_pMonitor = new GuThread(false, 0);
        m_pCallback = callback;
        m_pUserData = userData;
    }
}

GuIPCServer::~GuIPCServer()
{
    GuIPCServer::Close();
    // Also ends a monitor whose own callback closed the channel.
    delete m_pMonitor;
    m_pMonitor = nullptr;
    DropBuffers();
}

bool GuIPCServer::CreateServer(const GuString& name, unsigned blockCount, unsigned payloadSize)
{
    if (!Create(true, name, blockCount, payloadSize))
        return false;
    if (m_pMonitor && !m_pMonitor->IsAlive()) {
        m_pMonitor->EnableCallbackFunction(&GuIPCServerMonitorProc, this);
        if (!m_pMonitor->Start()) {
            Close();
            return false;
        }
    }
    return true;
}

unsigned GuIPCServer::Read(void* buffer, unsigned bufferSize, unsigned waitTime, _IPCMsgStr* message, unsigned* kind)
{
    if (!buffer || bufferSize == 0)
        return 0;
    ViewUse use(this);
    if (!use)
        return 0;
    Fragment fragment;
    _IPCBlockStr* block = ClaimFragment(waitTime, &fragment);
    if (!block)
        return waitTime == kWaitForever ? 0 : kNoBlock;
    const uint32_t n = fragment.length < bufferSize ? fragment.length : bufferSize;
    std::memcpy(buffer, PayloadOf(block), n);
    IpcExchange(&Header()->lastReadId, fragment.message.messageId);
    if (message)
        *message = fragment.message;
    if (kind)
        *kind = unsigned(fragment.kind);
    ReleaseBlock(true, block);
    return n;
}

void GuIPCServer::DropPartial(uint64_t messageId)
{
    EntryInfoStr* entry = nullptr;
    if (m_map.RemoveKey(messageId, &entry))
        m_allocator.Deallocate(entry);
}

GuIPCServer::EntryInfoStr* GuIPCServer::Reassemble(_IPCBlockStr* block, const Fragment& fragment)
{
    const uint64_t id = fragment.message.messageId;
    const uint32_t n = fragment.length;
    EntryInfoStr* entry = nullptr;
    switch (fragment.kind) {
    case kFragmentWhole:
        if (!m_pSingle || m_pSingle->capacity < m_nBlockSize) {
            void* grown = m_allocator.Reallocate(m_pSingle, sizeof(EntryInfoStr) + m_nBlockSize);
            if (!grown)
                return nullptr;
            m_pSingle = static_cast<EntryInfoStr*>(grown);
            m_pSingle->capacity = m_nBlockSize;
        }
        // Each whole message starts the buffer again: the next one would
        // otherwise be appended behind the last, past the buffer's end.
        entry = m_pSingle;
        entry->length = 0;
        break;
    case kFragmentFirst: {
        const uint32_t capacity = n > kFirstCapacity ? n : kFirstCapacity;
        entry = static_cast<EntryInfoStr*>(m_allocator.Allocate(sizeof(EntryInfoStr) + capacity));
        if (!entry)
            return nullptr;
        entry->capacity = capacity;
        entry->length = 0;
        // A message of the same id being received is replaced (and its
        // buffer, which no caller has, freed).
        DropPartial(id);
        if (!m_map.SetAt(id, entry)) {
            m_allocator.Deallocate(entry);
            return nullptr;
        }
        break;
    }
    default: {
        // A fragment of a message not being received is dropped.
        if (!m_map.Lookup(id, entry))
            return nullptr;
        const uint64_t need = uint64_t(entry->length) + n;
        if (need > UINT32_MAX) {
            DropPartial(id);
            return nullptr;
        }
        if (entry->capacity < need) {
            // Grown by at least half again, so that a long message of many
            // fragments is copied a few times rather than once per fragment.
            uint64_t capacity = uint64_t(entry->capacity) + entry->capacity / 2;
            if (capacity < need)
                capacity = need;
            if (capacity > UINT32_MAX)
                capacity = UINT32_MAX;
            void* grown = m_allocator.Reallocate(entry, sizeof(EntryInfoStr) + size_t(capacity));
            if (!grown) {
                DropPartial(id);
                return nullptr;
            }
            entry = static_cast<EntryInfoStr*>(grown);
            entry->capacity = uint32_t(capacity);
            m_map.SetAt(id, entry);
        }
        break;
    }
    }
    std::memcpy(DataOf(entry) + entry->length, PayloadOf(block), n);
    entry->length += n;
    IpcExchange(&Header()->lastReadId, id);
    if (fragment.kind == kFragmentWhole)
        return entry;
    if (fragment.kind != kFragmentLast)
        return nullptr;
    // Complete: out of the messages being received, into those handed out.
    m_map.RemoveKey(id);
    if (!m_handedOut.SetAt(KeyOf(DataOf(entry)), entry)) {
        m_allocator.Deallocate(entry);
        return nullptr;
    }
    return entry;
}

unsigned char* GuIPCServer::Read(uint64_t* size, unsigned waitTime, _IPCMsgStr* message)
{
    if (size)
        *size = 0;
    ViewUse use(this);
    if (!use)
        return nullptr;
    Fragment fragment;
    _IPCBlockStr* block = ClaimFragment(waitTime, &fragment);
    if (!block)
        return nullptr;
    EntryInfoStr* done = Reassemble(block, fragment);
    if (done && message)
        *message = fragment.message;
    ReleaseBlock(true, block);
    if (!done)
        return nullptr;
    if (size)
        *size = done->length;
    return DataOf(done);
}

void GuIPCServer::ReleaseBuffer(unsigned char* data)
{
    if (!data || (m_pSingle && data == DataOf(m_pSingle)))
        return;
    EntryInfoStr* entry = nullptr;
    if (m_handedOut.RemoveKey(KeyOf(data), &entry))
        m_allocator.Deallocate(entry);
}

void GuIPCServer::DropBuffers()
{
    m_pSingle = nullptr;
    m_map.RemoveAll();
    m_handedOut.RemoveAll();
    m_allocator.Clear();
}

void GuIPCServer::OnDataReceived(_IPCMsgStr* message, void* data, uint64_t size, unsigned kind)
{
    DataCallback callback;
    void* userData;
    {
        std::lock_guard<std::mutex> hold(m_callbackLock);
        callback = m_pCallback;
        userData = m_pUserData;
    }
    if (message && data && size && callback)
        callback(message, data, size, kind, userData);
}

void GuIPCServer::SetCallback(DataCallback callback, void* userData)
{
    std::lock_guard<std::mutex> hold(m_callbackLock);
    m_pCallback = callback;
    m_pUserData = callback ? userData : nullptr;
}

GuIPCServer::DataCallback GuIPCServer::GetCallback()
{
    if (!m_pMonitor)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_callbackLock);
    return m_pCallback;
}

unsigned GuIPCServer::GetPendingCount() const
{
    ViewUse use(this);
    if (!use)
        return 0;
    const int32_t ready = IpcLoad(&Header()->readyCount);
    return ready > 0 ? unsigned(ready) : 0;
}

bool GuIPCServer::EnableImmediateNotification(bool enable)
{
    const bool previous = m_bImmediate.load();
    if (GetPendingCount() != 0) {
        GuOutputMessage(4, u"***Error: You can change the mode only when no value in IPC");
        return previous;
    }
    if (m_pMonitor)
        m_pMonitor->Suspend(true);
    m_bImmediate.store(enable);
    if (m_pMonitor)
        m_pMonitor->Resume(false);
    return previous;
}

uint32_t GuIPCServer::GuIPCServerMonitorProc(GuThread* thread, void* data)
{
    GuIPCServer* server = static_cast<GuIPCServer*>(data);
    // A closed channel never opens again, so the monitor ends with it too
    // (also when its own callback closed it, which cannot abort the
    // monitor).
    while (!thread->IsAborting() && !server->m_bClosed.load()) {
        thread->CheckSuspendingState();
        if (thread->IsAborting())
            break;
        if (!server->m_bImmediate.load()) {
            uint64_t size = 0;
            _IPCMsgStr message;
            unsigned char* received = server->Read(&size, kMessageWaitMs, &message);
            if (received) {
                server->OnDataReceived(&message, received, size, kFragmentWhole);
                server->ReleaseBuffer(received);
            }
            continue;
        }
        // The last-read id is not kept in this mode.
        ViewUse use(server);
        if (!use)
            break;
        Fragment fragment;
        _IPCBlockStr* block = server->ClaimFragment(kFragmentWaitMs, &fragment);
        if (block) {
            server->OnDataReceived(&fragment.message, PayloadOf(block), fragment.length, unsigned(fragment.kind));
            server->ReleaseBlock(true, block);
        }
    }
    return 0;
}

void GuIPCServer::Close()
{
    const bool fromMonitor = m_pMonitor && m_pMonitor->IsActiveThread();
    std::unique_lock<std::mutex> hold(m_closeLock, std::defer_lock);
    // A close that another thread runs meanwhile waits for the monitor: the
    // monitor's own close leaves it to that one.
    if (fromMonitor) {
        if (!hold.try_lock())
            return;
    } else {
        hold.lock();
    }
    if (!m_memory.IsInitialized() || m_bClosed.load())
        return;
    IpcExchange(&Header()->closing, int32_t(kClosingWord));
    m_bClosed.store(true);
    if (m_pMonitor && !fromMonitor)
        m_pMonitor->Abort(true, false);
    // The clients learn of the end through the closing word; the signal
    // wakes their watch threads at once.
    m_closeEvent.Set();
    if (!fromMonitor)
        DropBuffers();
    Shut(fromMonitor);
}
