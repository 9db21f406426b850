// The named shared-memory area.
#include "duvuro/gusharedmemory.h"

#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

// Keeps one named block of shared memory mapped into the process, from Create or Open until Close.
// Both build the suffixed name, reach the area and map it, and record the handle and view only
// once mapping has worked, so a failed call leaves the object unmapped and free to try again. The
// view pointer is the mark of being mapped that the other methods test.
inline os::SharedArea* Area(void* handle) { return static_cast<os::SharedArea*>(handle); }

GuString FullName(const GuString& name)
{
    GuString full;
    full.Format(u"%s_SM", static_cast<const GWCHAR*>(name));
    return full;
}

// A view of the area just reached (none for no area); an area that cannot
// be mapped is closed again.
void* MapOrClose(os::SharedArea* area, bool writable, uint64_t* mapped)
{
    if (!area)
        return nullptr;
    void* view = os::SharedMemoryMap(area, writable, mapped);
    if (!view)
        os::SharedMemoryClose(area);
    return view;
}

} // namespace

GuSharedMemory::GuSharedMemory() : m_hMapping(nullptr), m_pView(nullptr), m_bOwner(false), m_nSize(0), m_nMappedSize(0)
{
}

GuSharedMemory::~GuSharedMemory() { Close(); }

bool GuSharedMemory::Create(const GuString& name, unsigned size)
{
    if (name.IsEmpty() || IsInitialized())
        return false;
    m_bOwner = true;
    const GuString full = FullName(name);
    os::SharedArea* area = os::SharedMemoryCreate(full, size);
    uint64_t mapped = 0;
    void* view = MapOrClose(area, true, &mapped);
    if (!view)
        return false;
    m_hMapping = area;
    m_pView = view;
    m_strName = full;
    m_nSize = size;
    m_nMappedSize = mapped;
    os::SharedMemoryFlush(view, size);
    return true;
}

bool GuSharedMemory::Open(const GuString& name, bool writable)
{
    if (name.IsEmpty() || IsInitialized())
        return false;
    m_bOwner = false;
    const GuString full = FullName(name);
    os::SharedArea* area = os::SharedMemoryOpen(full);
    uint64_t mapped = 0;
    void* view = MapOrClose(area, writable, &mapped);
    if (!view)
        return false;
    m_hMapping = area;
    m_pView = view;
    m_strName = full;
    // m_nSize stays 0 here, so Synchronize never gets as far as its flush; Close still needs the
    // mapped size to unmap the view.
    m_nMappedSize = mapped;
    return true;
}

void GuSharedMemory::Close()
{
    if (!IsInitialized())
        return;
    if (m_hMapping) {
        os::SharedMemoryFlush(m_pView, m_nSize);
        os::SharedMemoryUnmap(m_pView, m_nMappedSize);
        os::SharedMemoryClose(Area(m_hMapping));
    }
    m_nSize = 0;
    m_nMappedSize = 0;
    m_strName.Empty();
    m_hMapping = nullptr;
    m_pView = nullptr;
    m_bOwner = false;
}

bool GuSharedMemory::Synchronize(uint64_t offset, uint64_t length)
{
    if (!IsInitialized())
        return false;
    if (length == 0)
        length = m_nSize;
    // A length of 0 has become the full size by now, so in a created area of 100 bytes offset 101
    // fails even with length 0, while offset 100 succeeds with nothing to flush.
    if (offset > m_nSize && length != 0)
        return false;
    if (offset >= m_nSize)
        return true;
    // Compared by subtraction because offset + length could wrap. With 100 bytes, offset 40 and
    // length 0, the last 60 are flushed.
    if (length > m_nSize - offset)
        length = m_nSize - offset;
    return os::SharedMemoryFlush(static_cast<unsigned char*>(m_pView) + offset, length);
}
