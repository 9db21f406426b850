// Runtime class records, GuObject and the reference-counted GuDynObject.
#include "duvuro/guobject.h"

#include <cstring>

#include "duvuro/detail/gutrace.h"
#include "duvuro/os/guos.h"

namespace duvuro {
namespace detail {

// Walks chains of class records to answer type questions, and creates, counts and disposes of
// objects held in platform heap storage. A creation function written by the macros ends in
// CompleteDynCreation, and creation through a record turns an exception into null. A GuDynObject's
// counter stays at -1 until InitializeReference sets it to 1; from then on AddRef and Release move
// it, and the Release that reaches 0 calls OnDynamicDeletion, which destroys the object and frees
// its block.
void* GuObjectStorageAlloc(size_t size) noexcept { return size ? os::MemAlloc(size) : nullptr; }

void GuObjectStorageFree(void* p) noexcept
{
    if (p)
        os::MemFree(p);
}

} // namespace detail
} // namespace duvuro

// ---- GuRuntimeClass ----------------------------------------------------------------

GuObject* GuRuntimeClass::CreateDynObject() const
{
    if (!m_pfnCreateObject)
        return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (...) {
        return nullptr;
    }
}

bool GuRuntimeClass::IsDerivedFrom(const GuRuntimeClass* record) const
{
    if (!record)
        return false;
    // Records are compared by address, starting with this one, so a class counts as derived from
    // itself; the walk ends at the root, whose base is null.
    for (const GuRuntimeClass* r = this; r; r = r->m_pBaseClass)
        if (r == record)
            return true;
    return false;
}

bool GuRuntimeClass::IsDerivedFrom(const char* className) const
{
    if (!className)
        return false;
    for (const GuRuntimeClass* r = this; r; r = r->m_pBaseClass)
        if (r->m_lpszClassName && std::strcmp(r->m_lpszClassName, className) == 0)
            return true;
    return false;
}

// ---- GuObject ----------------------------------------------------------------------

const GuRuntimeClass GuObject::GuClassGuObject("GuObject", sizeof(GuObject), nullptr, nullptr, nullptr);

const GuRuntimeClass* GuObject::GetRuntimeClass() const { return &GuClassGuObject; }

GuObject::~GuObject() {}

bool GuObject::OnDynamicCreation() { return true; }

bool GuObject::OnDynamicDeletion()
{
    delete this;
    return true;
}

GuString GuObject::ToString() const
{
    GuString text;
    // The call is virtual, so this base version already gives the name of the most derived
    // runtime-typed class.
    const GuRuntimeClass* record = GetRuntimeClass();
    text.Format(u"%hs", record ? record->GetClassName() : "");
    return text;
}

bool GuObject::IsKindOf(const GuRuntimeClass* record) const
{
    const GuRuntimeClass* own = GetRuntimeClass();
    return own && own->IsDerivedFrom(record);
}

GuObject* GuObject::CompleteDynCreation(GuObject* object)
{
    // The object may not start its storage block when GuObject is not its
    // first base.
    void* storage = dynamic_cast<void*>(object);
    bool created;
    try {
        created = object->OnDynamicCreation();
    } catch (...) {
        object->~GuObject();
        duvuro::detail::GuObjectStorageFree(storage);
        throw;
    }
    if (created)
        return object;
    // The object was built by placement new, so destruction and freeing are separate steps; the
    // virtual destructor runs the derived parts first.
    object->~GuObject();
    duvuro::detail::GuObjectStorageFree(storage);
    return nullptr;
}

// ---- GuDynObject ---------------------------------------------------------------------

GU_IMPLEMENT_DYNAMIC(GuDynObject, GuObject)

GuDynObject::~GuDynObject()
{
    const int32_t count = m_nReferenceCounter.load();
    // 0 is the normal state after the last Release and -1 means never counted; any other value
    // means references were still held.
    if (count != 0 && count != -1) {
        GuOutputMessage(2, u"An object (%p) has been destroyed but reference counter (%d) was not 0",
                        static_cast<void*>(this), int(count));
        m_nReferenceCounter.store(-1);
    }
}

bool GuDynObject::OnDynamicDeletion()
{
    // The block's start must be found while the object is alive, since dynamic_cast reads its
    // runtime type.
    void* storage = dynamic_cast<void*>(this);
    this->~GuDynObject();
    duvuro::detail::GuObjectStorageFree(storage);
    return true;
}

GuString GuDynObject::ToString() const
{
    GuString text = GuObject::ToString();
    const int32_t count = m_nReferenceCounter.load();
    if (count != -1) {
        GuString suffix;
        suffix.Format(u" : %d reference(s)", int(count));
        text += suffix;
    }
    return text;
}

uint32_t GuDynObject::AddRef()
{
    if (m_nReferenceCounter.load() == -1)
        return INVALID_REFERENCE;
    // fetch_add gives the value before the addition, so 1 is added for the new count: a counter at
    // 1 returns 2.
    return uint32_t(m_nReferenceCounter.fetch_add(1) + 1);
}

uint32_t GuDynObject::Release()
{
    if (m_nReferenceCounter.load() == -1)
        return INVALID_REFERENCE;
    // The count comes from the atomic result, not a second load, so only one caller sees the step
    // from 1 to 0.
    const int32_t count = m_nReferenceCounter.fetch_sub(1) - 1;
    if (count == 0) {
        OnDynamicDeletion();
        // The object may be gone by now, so no member is read after the disposal.
        return 0;
    }
    return uint32_t(count);
}

bool GuDynObject::InitializeReference(bool callCreate)
{
    if (m_nReferenceCounter.load() != -1)
        return true;
    m_nReferenceCounter.exchange(1);
    return callCreate ? OnDynamicCreation() : true;
}

GuDynObject* GuDynObject::DynamicCreateObject(const GuRuntimeClass* record)
{
    // The derivation test is what makes the static_cast below valid.
    if (!record || !record->IsDynamicCreationEnabled() || !record->IsDerivedFrom(&GuClassGuDynObject))
        return nullptr;
    // The record derives from GuDynObject, so its creation function makes one.
    GuDynObject* object = static_cast<GuDynObject*>(record->CreateDynObject());
    if (object)
        object->InitializeReference(true);
    return object;
}

// ---- plain functions -------------------------------------------------------------------

GuObject* GuDynamicCast(const GuRuntimeClass* record, GuObject* object)
{
    return object && object->IsKindOf(record) ? object : nullptr;
}

bool GuIsKindOf(const GuRuntimeClass* a, const GuRuntimeClass* b) { return a && b && a->IsDerivedFrom(b); }
