// The re-entrant in-process lock and its scoped holder.
#include "duvuro/gucriticalsection.h"

#include <mutex>
#include <new>

#include "duvuro/detail/gutrace.h"
#include "duvuro/gumem.h"
#include "duvuro/verbose/guverbosemanager.h"

namespace {

// The platform lock record: a recursive mutex in a block of the library's
// heap, so that a lock costs one GuMemAlloc block on every platform.
typedef std::recursive_mutex SectionRecord;

inline SectionRecord* Record(void* p) { return static_cast<SectionRecord*>(p); }

const char kTraceFile[] = "duvuro/src/duvuro/gucriticalsection.cpp";

// Whether a section may write its trace of that level: not while the calling
// thread holds the tracing lock. The trace ceiling is asked first, so that
// while tracing is off an Acquire costs that one load.
inline bool SectionTraces(int level)
{
    return duvuro::detail::TraceCeiling() >= level && !GuVerboseManager::IsThreadAccessLocked();
}

} // namespace

GuCriticalSection::GuCriticalSection(bool create) : m_pSection(nullptr)
{
    if (create)
        Create();
}

GuCriticalSection::~GuCriticalSection() { Destroy(); }

bool GuCriticalSection::Create()
{
    Destroy();
    if (SectionTraces(4))
        DUVURO_TRACE(4, g_VerboseModuleCriticalSection, u"Create a new critical section");
    void* storage = GuMemAlloc(sizeof(SectionRecord));
    if (!storage) {
        DUVURO_TRACE(0, g_VerboseModuleCriticalSection, u"Memory allocation failed");
        return false;
    }
    m_pSection = ::new (storage) SectionRecord();
    if (SectionTraces(6))
        DUVURO_TRACE(6, g_VerboseModuleCriticalSection, u"Critical section created successfully (handle=%p)",
                     m_pSection);
    return true;
}

bool GuCriticalSection::Destroy()
{
    if (!m_pSection)
        return true;
    if (SectionTraces(4))
        DUVURO_TRACE(4, g_VerboseModuleCriticalSection, u"Destroy critical section (handle=%p)", m_pSection);
    Record(m_pSection)->~SectionRecord();
    GuMemFree(m_pSection);
    m_pSection = nullptr;
    return true;
}

bool GuCriticalSection::Acquire()
{
    if (!m_pSection)
        return false;
    Record(m_pSection)->lock();
    if (SectionTraces(6))
        DUVURO_TRACE(6, g_VerboseModuleCriticalSection, u"Critical section acquired successfully (handle=%p)",
                     m_pSection);
    return true;
}

bool GuCriticalSection::Release()
{
    if (!m_pSection)
        return false;
    if (SectionTraces(6))
        DUVURO_TRACE(6, g_VerboseModuleCriticalSection, u"Releasing critical section ...");
    Record(m_pSection)->unlock();
    return true;
}
