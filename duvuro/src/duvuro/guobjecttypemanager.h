// GuObjectTypeManager: the application's registry of creatable object
// types. A type is registered under a name (compared without regard to
// case), gets a process-wide id, and is created through its runtime class
// or through the creator function of a dynamic library loaded on first use.
// Types can be registered in bulk from an object registry file:
//
//   anything before the marker is ignored
//   ObjectRegistry
//   libshapes.so                  <- the library of the block
//   Object|Circle|a round one     <- keyword (any case) | type name | extra text [| ignored]
//   end
//   C:\plugins\other.dll          <- the next block's library
//   object|Square|
//   end
//
// A library that creates objects exports, with C linkage, a
// GuObjectCreatorFunction named after its file name without a leading "lib"
// and the extension, an underscore and "ObjectCreator" (libshapes.so and
// shapes.dll: shapes_ObjectCreator). The objects it makes are freed by
// whoever holds them through the library's own allocator (GuObject's
// operator new and delete, GuMemAlloc and GuMemFree, which the program
// exports to its libraries): a creator makes them with new, never with a
// heap of its own, since a block freed on another heap corrupts it.
// Not locked: one thread at a time.
#ifndef DUVURO_GUOBJECTTYPEMANAGER_H
#define DUVURO_GUOBJECTTYPEMANAGER_H

#include <cstdint>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gulibrary.h"
#include "duvuro/gumap.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class GuDynObject;
class GuRuntimeClass;

// The creator a library exports: a new object of the named type, or null.
typedef GuDynObject* (*GuObjectCreatorFunction)(const GWCHAR* typeName);

class DUVURO_API GuObjectTypeManager {
public:
    // One registered type.
    struct GuObjectTypeInfoStr {
        GuString name;
        uint64_t id;
        GuString library; // a file name or path; empty for none
        GuString extra;
        const GuRuntimeClass* runtimeClass; // borrowed; null for none
        GuModuleHandle module;              // null until the library is first needed
    };

    // The last id given, shared by every manager of the process; ids start
    // at 1.
    static uint64_t g_ObjectTypeCounter;

    GuObjectTypeManager();
    // A copy takes over the source's records and buckets; the source is
    // left empty, and usable.
    GuObjectTypeManager(const GuObjectTypeManager& other);
    GuObjectTypeManager& operator=(const GuObjectTypeManager& other);
    virtual ~GuObjectTypeManager();

    // The new type's id; 0 for a null name or library, or a runtime class
    // that cannot create objects. A name registered already is taken over
    // by the new type; the earlier one stays reachable by its id.
    uint64_t RegisterType(const GWCHAR* name, const GuRuntimeClass* runtimeClass, const GWCHAR* library,
                          const GWCHAR* extra);
    // Removes and destroys the type registered under name; false when there
    // is none. Its library, once loaded, stays loaded: objects it made may
    // still be alive.
    bool UnregisterType(const GWCHAR* name);
    // The number of types registered from the file; -1 when it cannot be
    // read, 0 without the "ObjectRegistry" marker.
    int LoadRegistryFile(const GWCHAR* path);

    // A new object of the named type, of class required or one derived from
    // it when required is given; null with the last error set (4: library
    // or creator not found; 5: unknown name, or an object of another class,
    // which is released; 10: the creator made nothing).
    GuDynObject* CreateObjectByName(const GWCHAR* name, const GuRuntimeClass* required);
    // A new object of the type with that id; null when there is none.
    GuDynObject* CreateObjectByType(const uint64_t& id);
    // 0 when the name is not registered.
    uint64_t GetObjectTypeFromName(const GWCHAR* name);
    // Empty when the name is not registered.
    GuString GetLibraryNameFromTypeName(const GWCHAR* name);

private:
    typedef GuTMap<uint64_t, GuObjectTypeInfoStr*, GuTMapPtrHasher, GuCRTAllocator> IdMap;
    // Keyed by the record's own name text.
    typedef GuTMap<const GWCHAR*, GuObjectTypeInfoStr*, GuTMapStringHasherNoCase, GuCRTAllocator> NameMap;

    GuObjectTypeInfoStr* GetInfoFromName(const GWCHAR* name);
    GuObjectTypeInfoStr* GetInfoFromType(const uint64_t& id);
    GuDynObject* CreateObjectFromTypeInfo(GuObjectTypeInfoStr* info);
    void DestroyAll();
    void TakeOver(GuObjectTypeManager& other);

    IdMap m_mapTypes;
    NameMap m_mapNames;
};

#endif
