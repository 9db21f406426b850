// Runtime classes: GuObject, the base of the runtime-typed classes, its
// class records (GuRuntimeClass) and the reference-counted GuDynObject.
//
// A runtime-typed class is declared with two macros, one in its header and
// one in its source:
//
//   // guevent.h
//   class DUVURO_API GuEvent : public GuDynObject {
//       GU_DECLARE_DYNCREATE(GuEvent)   // or GU_DECLARE_DYNAMIC when not creatable
//   public:
//       GuEvent();
//       ...
//   };
//
//   // guevent.cpp
//   GU_IMPLEMENT_DYNCREATE(GuEvent, GuDynObject)   // or GU_IMPLEMENT_DYNAMIC
//
// The declaration gives the class
//   static const GuRuntimeClass GuClassGuEvent;          its record
//   const GuRuntimeClass* GetRuntimeClass() const;        override, returns it
//   const GuRuntimeClass* GetBaseRuntimeClass() const;    the record's base
// and, with the DYNCREATE form,
//   static GuObject* CreateDynObject();
// which takes the storage from the platform heap, default-constructs the
// object in it and calls its OnDynamicCreation: true gives the object, false
// destroys it and gives null (an exception of the constructor or of
// OnDynamicCreation frees the storage and propagates; creation through the
// record, GuRuntimeClass::CreateDynObject, turns it into null).
// Rules: the class name is a plain identifier (the record is named after
// it); the base named in the IMPLEMENT macro is the direct base that has a
// record of its own; the DECLARE macro leaves the access public, so it is
// best put first in the class body; the creatable form needs a default
// constructor the class itself may call.
//
// Every GuObject is allocated from the platform heap, so that an object made
// with new, one made by CreateDynObject and one disposed of by the last
// Release all use the same heap.
#ifndef DUVURO_GUOBJECT_H
#define DUVURO_GUOBJECT_H

#include <atomic>
#include <cstdint>
#include <new>

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class GuObject;
class GuObjectTypeManager;

// One constant record per runtime-typed class; records chain to their base
// class's record.
class DUVURO_API GuRuntimeClass {
public:
    typedef GuObject* (*CreateFunction)();

    constexpr GuRuntimeClass(const char* className, uint64_t objectSize, CreateFunction create,
                             const GuRuntimeClass* baseClass, const GWCHAR* objectTypeName)
        : m_lpszClassName(className),
          m_nObjectSize(objectSize),
          m_pfnCreateObject(create),
          m_pBaseClass(baseClass),
          m_lpszObjectTypeName(objectTypeName)
    {
    }

    const char* GetClassName() const { return m_lpszClassName; }
    uint64_t GetObjectSize() const { return m_nObjectSize; }
    const GuRuntimeClass* GetBaseRuntimeClass() const { return m_pBaseClass; }
    const GWCHAR* GetObjectTypeName() const { return m_lpszObjectTypeName; }
    bool IsDynamicCreationEnabled() const { return m_pfnCreateObject != nullptr; }

    // A new object from the creation function; null without one, and null
    // when the function throws.
    GuObject* CreateDynObject() const;

    // Whether this record or one of its bases is the given record; false for
    // null.
    bool IsDerivedFrom(const GuRuntimeClass* record) const;
    // The same walk by class name, compared exactly (case included); false
    // for null.
    bool IsDerivedFrom(const char* className) const;

    GuRuntimeClass(const GuRuntimeClass&) = delete;
    GuRuntimeClass& operator=(const GuRuntimeClass&) = delete;

private:
    const char* m_lpszClassName;
    uint64_t m_nObjectSize;
    CreateFunction m_pfnCreateObject;
    const GuRuntimeClass* m_pBaseClass;
    const GWCHAR* m_lpszObjectTypeName;
};

namespace duvuro {
namespace detail {

// Object storage on the platform heap; null when it is exhausted.
DUVURO_API void* GuObjectStorageAlloc(size_t size) noexcept;
DUVURO_API void GuObjectStorageFree(void* p) noexcept;

} // namespace detail
} // namespace duvuro

class DUVURO_API GuObject {
public:
    static const GuRuntimeClass GuClassGuObject;

    GuObject() {}

    // The virtual operations, in their slot order.
    virtual const GuRuntimeClass* GetRuntimeClass() const;
    virtual ~GuObject();

protected:
    // Called after creation by the framework; false refuses the object.
    virtual bool OnDynamicCreation();
    // The framework's way to dispose of the object: here, delete.
    virtual bool OnDynamicDeletion();

public:
    // The class name.
    virtual GuString ToString() const;

    bool IsKindOf(const GuRuntimeClass* record) const;
    bool IsDerivedFrom(const GuRuntimeClass* record) const { return IsKindOf(record); }
    // Hidden by every runtime-typed class; GuObject has no base.
    const GuRuntimeClass* GetBaseRuntimeClass() const { return nullptr; }

    // Platform heap storage; new gives null instead of throwing when the
    // heap is exhausted.
    static void* operator new(size_t size) noexcept { return duvuro::detail::GuObjectStorageAlloc(size); }
    static void operator delete(void* p) noexcept { duvuro::detail::GuObjectStorageFree(p); }
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

protected:
    // The end of a class's CreateDynObject: runs OnDynamicCreation on the
    // object just constructed in platform heap storage; a refusal destroys
    // it, frees the storage and gives null.
    static GuObject* CompleteDynCreation(GuObject* object);
};

// Declares the runtime class members of ClassName (see the top of this file).
#define GU_DECLARE_DYNAMIC(ClassName)                                                                                  \
public:                                                                                                                \
    static const GuRuntimeClass GuClass##ClassName;                                                                    \
    const GuRuntimeClass* GetRuntimeClass() const override;                                                            \
    const GuRuntimeClass* GetBaseRuntimeClass() const;

// The same for a class that can be created from its record.
#define GU_DECLARE_DYNCREATE(ClassName)                                                                                \
    GU_DECLARE_DYNAMIC(ClassName)                                                                                      \
    static GuObject* CreateDynObject();

#define GU_IMPLEMENT_RUNTIMECLASS_(ClassName, BaseName, create)                                                        \
    const GuRuntimeClass ClassName::GuClass##ClassName(#ClassName, sizeof(ClassName), create,                          \
                                                       &BaseName::GuClass##BaseName, nullptr);                         \
    const GuRuntimeClass* ClassName::GetRuntimeClass() const { return &ClassName::GuClass##ClassName; }                \
    const GuRuntimeClass* ClassName::GetBaseRuntimeClass() const                                                       \
    {                                                                                                                  \
        const GuRuntimeClass* record = GetRuntimeClass();                                                              \
        return record ? record->GetBaseRuntimeClass() : nullptr;                                                       \
    }

// Defines the record of ClassName (no creation function) and its members.
#define GU_IMPLEMENT_DYNAMIC(ClassName, BaseName) GU_IMPLEMENT_RUNTIMECLASS_(ClassName, BaseName, nullptr)

// Defines the record of a creatable ClassName, its members and CreateDynObject.
#define GU_IMPLEMENT_DYNCREATE(ClassName, BaseName)                                                                    \
    GuObject* ClassName::CreateDynObject()                                                                             \
    {                                                                                                                  \
        void* storage = duvuro::detail::GuObjectStorageAlloc(sizeof(ClassName));                                       \
        if (!storage)                                                                                                  \
            return nullptr;                                                                                            \
        GuObject* object = nullptr;                                                                                    \
        try {                                                                                                          \
            object = ::new (storage) ClassName();                                                                      \
        } catch (...) {                                                                                                \
            duvuro::detail::GuObjectStorageFree(storage);                                                              \
            throw;                                                                                                     \
        }                                                                                                              \
        return CompleteDynCreation(object);                                                                            \
    }                                                                                                                  \
    GU_IMPLEMENT_RUNTIMECLASS_(ClassName, BaseName, &ClassName::CreateDynObject)

// A GuObject with an atomic reference count and an object type id. It starts
// uncounted (-1): AddRef and Release then answer INVALID_REFERENCE and the
// owner deletes it. InitializeReference or DynamicCreateObject make it
// counted with 1, and the Release that reaches 0 disposes of it through
// OnDynamicDeletion.
class DUVURO_API GuDynObject : public GuObject {
    GU_DECLARE_DYNAMIC(GuDynObject)

public:
    static constexpr uint32_t INVALID_REFERENCE = 0xFFFFFFFFu;

    GuDynObject() : m_nReferenceCounter(-1), m_nObjectType(0) {}
    // A copy is a new object: it starts uncounted, whatever the original's
    // count.
    GuDynObject(const GuDynObject& other) : GuObject(other), m_nReferenceCounter(-1), m_nObjectType(other.m_nObjectType)
    {
    }
    GuDynObject& operator=(const GuDynObject& other)
    {
        m_nObjectType = other.m_nObjectType;
        return *this;
    }
    ~GuDynObject() override;

    // Destroys the object in place and returns its storage to the platform
    // heap.
    bool OnDynamicDeletion() override;
    // The class name, then " : n reference(s)" while counted.
    GuString ToString() const override;
    virtual uint32_t AddRef();
    virtual uint32_t Release();

    // Makes an uncounted object counted with 1 (and, when asked, gives the
    // result of OnDynamicCreation); a counted object is left as it is.
    bool InitializeReference(bool callCreate);
    bool IsReferenceUsed() const { return m_nReferenceCounter.load() != -1; }
    uint32_t NbReferences() const { return uint32_t(m_nReferenceCounter.load()); }
    uint32_t GetReferenceCounter() const { return uint32_t(m_nReferenceCounter.load(std::memory_order_relaxed)); }
    uint64_t GetType() const { return m_nObjectType; }

    // A new counted object of a creatable class derived from GuDynObject;
    // null for any other record or when creation fails.
    static GuDynObject* DynamicCreateObject(const GuRuntimeClass* record);

private:
    // The object type manager stamps the objects it creates with the id of
    // their registered type.
    friend class GuObjectTypeManager;

    std::atomic<int32_t> m_nReferenceCounter;
    uint64_t m_nObjectType;
};

extern "C" {
// The object when record lies on its class chain, else null (also for a null
// object, record or class).
DUVURO_API GuObject* GuDynamicCast(const GuRuntimeClass* record, GuObject* object);
// Whether b lies on a's chain, a itself included; false when either is null.
DUVURO_API bool GuIsKindOf(const GuRuntimeClass* a, const GuRuntimeClass* b);
} // extern "C"

#endif
