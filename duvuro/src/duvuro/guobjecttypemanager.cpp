// The object type registry of an application: registration, the registry
// file, and creation through runtime classes or library creators.
#include "duvuro/guobjecttypemanager.h"

#include <new>
#include <utility>

#include "duvuro/detail/gutrace.h"
#include "duvuro/guarray.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gulogger.h"
#include "duvuro/gumem.h"
#include "duvuro/gumemfile.h"
#include "duvuro/guobject.h"
#include "duvuro/gupath.h"
#include "duvuro/guwstr.h"
#include "duvuro/localization/gulocutl.h"

namespace {

// Keeps a record for each registered type in two maps, one keyed by id and one by name, and makes
// objects from those records. RegisterType fills both maps, whether called directly or by
// LoadRegistryFile for each entry it accepts. The id map owns the records, while the name map
// borrows both the record and its key text, so an entry must leave the maps before its record is
// deleted. Both creation calls look up a record and hand it to CreateObjectFromTypeInfo, which
// uses the runtime class or loads the library on first need.
const char kTraceFile[] = "duvuro/src/duvuro/guobjecttypemanager.cpp";
// The lines the traces report, whatever lines their calls stand on, so that
// a tracing configuration that names them keeps finding them.
const int kTraceLineLoading = 271;
const int kTraceLineNoCreator = 287;
const int kTraceLineNotCreated = 304;

const uint64_t kBucketCount = 89;

const GWCHAR kRegistryMarker[] = u"ObjectRegistry";
const GWCHAR kBlockEnd[] = u"end";
const GWCHAR kTypeKeyword[] = u"Object";
const GWCHAR kFieldSeparator = u'|';
const GWCHAR kCreatorSymbol[] = u"ObjectCreator";
const GWCHAR kCreatorSeparator = u'_';

// Compares only as many characters as the prefix has, so longer lines match too: "end of block"
// counts as "end". Leading white space prevents a match.
bool BeginsWith(const GuString& line, const GWCHAR* prefix) { return GuWcsNCmp(line, prefix, GuWcsLen(prefix)) == 0; }

// An empty line counts as blank, since the loop then finds nothing to reject.
bool IsBlank(const GuString& line)
{
    for (int i = 0; i < line.GetLength(); ++i)
        if (!GuWIsSpace(line.GetAt(i)))
            return false;
    return true;
}

const GWCHAR* Translated(const GWCHAR* text) { return GuLocalizeStringExW(text, nullptr); }

} // namespace

uint64_t GuObjectTypeManager::g_ObjectTypeCounter = 0;

GuObjectTypeManager::GuObjectTypeManager()
{
    m_mapTypes.Rehash(kBucketCount, false);
    m_mapNames.Rehash(kBucketCount, false);
}

GuObjectTypeManager::GuObjectTypeManager(const GuObjectTypeManager& other)
{
    // The source is emptied despite its const reference; if both managers kept the records, each
    // destructor would delete them.
    TakeOver(const_cast<GuObjectTypeManager&>(other));
}

GuObjectTypeManager& GuObjectTypeManager::operator=(const GuObjectTypeManager& other)
{
    // Without this test, self-assignment would delete the very records that are about to be taken
    // over.
    if (this != &other) {
        DestroyAll();
        TakeOver(const_cast<GuObjectTypeManager&>(other));
    }
    return *this;
}

GuObjectTypeManager::~GuObjectTypeManager() { DestroyAll(); }

// The records are owned through the id map: a record replaced in the name
// map is still there.
void GuObjectTypeManager::DestroyAll()
{
    // From the first delete until the name map is emptied below, its keys and values point into
    // freed records, so no lookup may come in between.
    for (uint64_t i = 0; i < m_mapTypes.GetBucketCount(); ++i)
        for (IdMap::Node* node = m_mapTypes.GetBucket(i); node; node = node->next)
            delete node->value;
    m_mapTypes.Rehash(0, true);
    m_mapNames.Rehash(0, true);
}

// The maps move over whole, so each record and bucket array keeps one
// owner; the source gets empty buckets of its own again.
void GuObjectTypeManager::TakeOver(GuObjectTypeManager& other)
{
    m_mapTypes = std::move(other.m_mapTypes);
    m_mapNames = std::move(other.m_mapNames);
    other.m_mapTypes.Rehash(kBucketCount, false);
    other.m_mapNames.Rehash(kBucketCount, false);
}

uint64_t GuObjectTypeManager::RegisterType(const GWCHAR* name, const GuRuntimeClass* runtimeClass,
                                           const GWCHAR* library, const GWCHAR* extra)
{
    // A null runtime class is accepted and means that the library's creator will make the objects.
    if (!name || !library || (runtimeClass && !runtimeClass->IsDynamicCreationEnabled()))
        return 0;
    // The record gets the next id, but the counter itself advances only on success. With the
    // counter at 4 the record gets id 5; if a map insertion fails, the counter is still 4 and the
    // next attempt uses 5 again.
    GuObjectTypeInfoStr* info = new (std::nothrow) GuObjectTypeInfoStr{GuString(name),    g_ObjectTypeCounter + 1,
                                                                       GuString(library), GuString(extra ? extra : u""),
                                                                       runtimeClass,      nullptr};
    if (!info)
        return 0;
    if (!m_mapTypes.SetAt(info->id, info)) {
        delete info;
        return 0;
    }
    // The key is the record's own name: the replaced record's name goes
    // with its entry.
    m_mapNames.RemoveKey(info->name);
    if (!m_mapNames.SetAt(info->name, info)) {
        // The id entry goes first, so that the map is not left pointing at a deleted record.
        m_mapTypes.RemoveKey(info->id);
        delete info;
        return 0;
    }
    return ++g_ObjectTypeCounter;
}

bool GuObjectTypeManager::UnregisterType(const GWCHAR* name)
{
    // Finds only the record that holds the name now; an earlier one it replaced stays in the id
    // map.
    GuObjectTypeInfoStr* info = GetInfoFromName(name);
    if (!info)
        return false;
    // Both removals run before their results are combined, so a failure of the first cannot skip
    // the second. They also precede the delete, because the name key lies inside the record.
    const bool fromTypes = m_mapTypes.RemoveKey(info->id);
    const bool fromNames = m_mapNames.RemoveKey(info->name);
    delete info;
    return fromTypes && fromNames;
}

int GuObjectTypeManager::LoadRegistryFile(const GWCHAR* path)
{
    // A folder is no file (and POSIX would open one for reading).
    if (!path || !GuPathFileExistsW(path))
        return -1;
    GuMemFile file(path, false, GuMemFile::EncodingAnsi, false, 0);
    // An empty file loads as empty content; a file that cannot be opened
    // or decoded leaves none.
    if (!file.IsValid())
        return -1;

    GuString line;
    bool marked = false;
    while (!marked && file.ReadLine(line))
        marked = BeginsWith(line, kRegistryMarker);
    if (!marked)
        return 0;

    int registered = 0;
    bool haveLibraryLine = false;
    // A pending library line is used before another is read. For "a.so", "Object|A|", "b.so",
    // "Object|B|", the inner loop stops at "b.so" with the flag set, and this condition then keeps
    // that line instead of reading past it.
    while (haveLibraryLine || file.ReadLine(line)) {
        haveLibraryLine = false;
        // A blank line between blocks names no library.
        if (IsBlank(line))
            continue;
        // Copied out because the reads below overwrite the line.
        GuString library(line);
        library.Trim();
        while (file.ReadLine(line)) {
            // Tested before the separator check, which would otherwise take "end" for the next
            // library's name.
            if (BeginsWith(line, kBlockEnd))
                break;
            // A line that is no field list is the next block's library: the
            // block before it lacked its "end".
            if (!GuWcsChr(line, kFieldSeparator)) {
                if (IsBlank(line))
                    continue;
                haveLibraryLine = true;
                break;
            }
            GuObjectArrayTempl<GuString> fields;
            // An entry with too few fields or another keyword is skipped, and the block goes on.
            if (GuDecomposeList(line, kFieldSeparator, fields) < 3 || fields[0].CompareNoCase(kTypeKeyword) != 0)
                continue;
            // The library is only recorded here, not loaded, so a missing one shows up at the
            // first creation. A repeated name counts each time.
            if (RegisterType(fields[1], nullptr, library, fields[2]) != 0)
                ++registered;
        }
    }
    return registered;
}

GuObjectTypeManager::GuObjectTypeInfoStr* GuObjectTypeManager::GetInfoFromName(const GWCHAR* name)
{
    // A type registered under an empty name can therefore be reached only by its id.
    if (!name || !*name)
        return nullptr;
    GuObjectTypeInfoStr* info = nullptr;
    return m_mapNames.Lookup(name, info) ? info : nullptr;
}

GuObjectTypeManager::GuObjectTypeInfoStr* GuObjectTypeManager::GetInfoFromType(const uint64_t& id)
{
    GuObjectTypeInfoStr* info = nullptr;
    return m_mapTypes.Lookup(id, info) ? info : nullptr;
}

GuDynObject* GuObjectTypeManager::CreateObjectByName(const GWCHAR* name, const GuRuntimeClass* required)
{
    GuObjectTypeInfoStr* info = GetInfoFromName(name);
    if (!info) {
        GuSetError(GU_ERR_INVALID_ARGUMENT, Translated(u"'%s' : No information found for this object name"),
                   name ? name : u"(nil)");
        return nullptr;
    }
    GuDynObject* object = CreateObjectFromTypeInfo(info);
    // CreateObjectFromTypeInfo has already set the last error.
    if (!object)
        return nullptr;
    // What a library's creator makes can be checked only once the object exists, so a mismatch has
    // to dispose of it.
    if (required && !object->IsKindOf(required)) {
        GuSetError(GU_ERR_INVALID_ARGUMENT, Translated(u"'%hs' : Unsupported by the registered object"),
                   required->GetClassName());
        // A reference-counted object is given up by releasing it, any other through its own
        // deletion hook.
        if (object->IsReferenceUsed())
            object->Release();
        else
            object->OnDynamicDeletion();
        return nullptr;
    }
    return object;
}

GuDynObject* GuObjectTypeManager::CreateObjectByType(const uint64_t& id)
{
    GuObjectTypeInfoStr* info = GetInfoFromType(id);
    // Unlike creation by name, an unknown id sets no error here.
    return info ? CreateObjectFromTypeInfo(info) : nullptr;
}

uint64_t GuObjectTypeManager::GetObjectTypeFromName(const GWCHAR* name)
{
    GuObjectTypeInfoStr* info = GetInfoFromName(name);
    return info ? info->id : 0;
}

GuString GuObjectTypeManager::GetLibraryNameFromTypeName(const GWCHAR* name)
{
    GuObjectTypeInfoStr* info = GetInfoFromName(name);
    // A type registered with an empty library name gives the same empty result as an unknown one.
    return info ? info->library : GuString();
}

GuDynObject* GuObjectTypeManager::CreateObjectFromTypeInfo(GuObjectTypeInfoStr* info)
{
    // A runtime class takes precedence, and its library is then never loaded. The handle is kept
    // in the record, so later creations skip the load; after a failed load it stays null and the
    // next creation tries again.
    if (!info->runtimeClass && !info->module) {
        DUVURO_TRACE_AT(kTraceLineLoading, 2, g_VerboseModuleObjectTypeManager,
                        u"'%s' : This module is not loaded yet, so try to load it now\n",
                        static_cast<const GWCHAR*>(info->library));
        info->module = GuLibraryLoad(info->library);
        if (!info->module) {
            GuSetError(GU_ERR_NOT_FOUND, Translated(u"'%s' : module not found"),
                       static_cast<const GWCHAR*>(info->library));
            return nullptr;
        }
    }

    GuDynObject* object = nullptr;
    if (info->runtimeClass) {
        object = GuDynObject::DynamicCreateObject(info->runtimeClass);
    } else {
        // The symbol is looked up at each creation, from the file name without its folder:
        // "plugins/libshapes.so" leads to shapes_ObjectCreator.
        void* address =
            GuLibraryGetSymbolEx(info->module, GuPathFindFileNameW(info->library), kCreatorSymbol, kCreatorSeparator);
        if (!address) {
            DUVURO_TRACE_AT(kTraceLineNoCreator, 0, g_VerboseModuleObjectTypeManager,
                            u"'%s' : Failed to retrieve pointer to the object creator function\n",
                            static_cast<const GWCHAR*>(info->library));
            GuSetError(GU_ERR_NOT_FOUND, Translated(u"'CreateObject' : function not found"));
            return nullptr;
        }
        GuObjectCreatorFunction creator;
        static_assert(sizeof creator == sizeof address, "an export's address fits a pointer");
        // The address is copied bytewise because C++ does not guarantee a cast from an object
        // pointer to a function pointer.
        GuMemCpy(&creator, &address, sizeof creator);
        // The creator receives the name as registered, whatever letter case the caller used.
        object = creator(info->name);
    }

    if (object) {
        // Stamps the object with its type's id, which CreateObjectByType accepts to make another
        // of the same type.
        object->m_nObjectType = info->id;
        return object;
    }
    // A null from either path ends here and is reported as out of memory, whatever the cause.
    GuSetError(GU_ERR_OUT_OF_MEMORY);
    GuOutputMessage(GuLogger::LevelDeveloperWarning,
                    u"GuObjectTypeManager::CreateObjectFromTypeInfo=> %s (from %s): Failed to create object",
                    static_cast<const GWCHAR*>(info->name), static_cast<const GWCHAR*>(info->library));
    DUVURO_TRACE_AT(kTraceLineNotCreated, 0, g_VerboseModuleObjectTypeManager, u"%s (from %s): Failed to create object",
                    static_cast<const GWCHAR*>(info->name), static_cast<const GWCHAR*>(info->library));
    return nullptr;
}
