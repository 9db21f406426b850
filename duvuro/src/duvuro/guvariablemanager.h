// GuVariableManager: the application's store of framework variables, with
// expansion of "%NAME%", "${NAME}" and "$NAME" references and the process
// environment as fallback.
#ifndef DUVURO_GUVARIABLEMANAGER_H
#define DUVURO_GUVARIABLEMANAGER_H

#include <cstddef>
#include <cstdint>

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gulist.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

// Status bits of a variable record.
enum GuVariableStatus : unsigned {
    GU_VARSTATUS_PRIVATE = 0x01,     // left out of the public lists unless GU_ROOTMODE reads true
    GU_VARSTATUS_USER2 = 0x02,       // carried for callers, not interpreted
    GU_VARSTATUS_USER4 = 0x04,       // carried for callers, not interpreted
    GU_VARSTATUS_IMPORTED = 0x08,    // taken from the process environment; never removed
    GU_VARSTATUS_ALIAS = 0x10,       // the value names another variable
    GU_VARSTATUS_DEFAULT = 0x20,     // a default: kept by AddVariable, refreshed once from the environment
    GU_VARSTATUS_LIST = 0x40,        // written by the list-merging operations
    GU_VARSTATUS_HIDDENALIAS = 0x80, // an alias that GetRealVariableName does not report
    GU_VARSTATUS_PATH = 0x100,       // the expanded value is a canonical backslash path
    GU_VARSTATUS_PATH2 = 0x200       // the same
};

// One variable; owned by its manager.
struct tagGuEnvVarStr {
    GuString name;      // compared without regard to case
    GuString value;     // the stored value, expanded when it was assigned
    GuString expansion; // the last expanded value, rewritten at each expanded read
    unsigned status = 0;
};

// A copy of a variable, as the public array hands it out.
struct GuVarDefStr {
    GuString name;
    GuString value; // the stored value
    unsigned status = 0;
};

// A view of a variable: the texts are the manager's own and stay valid
// until the variable changes.
struct GuEnvVariableStr {
    const GWCHAR* name;
    const GWCHAR* value;
    unsigned status;
};

// Called with a variable's name and stored value after it changed; false
// unregisters the callback.
typedef bool (*GuVariableNotificationCallback)(const GWCHAR* name, const GWCHAR* value);

class GuVariableManager;
class GuXmlDocument;

namespace duvuro {
namespace detail {

// The current application's manager, or null when there is no application.
DUVURO_API GuVariableManager* CurrentVariableManager();
// Tests only: the manager the plain variable functions work on while there
// is no application of the test's own (null ends it).
DUVURO_API void SetVariableManagerForTesting(GuVariableManager* manager);
DUVURO_API GuVariableManager* GetVariableManagerForTesting();

// The whole expansion of source (never cut) into out; the result is that of
// GuVariableManager::ExpandVariable (1 + the length, 0 for an unknown
// reference under failOnUnknown, -1 for a null source, an expansion longer
// than 32,767 units or when memory runs out).
DUVURO_API int ExpandVariableText(GuVariableManager& manager, const GWCHAR* source, GuString& out,
                                  const GWCHAR* selfName, const GWCHAR* selfValue, bool failOnUnknown);

// Tests only: the wall clock (seconds since 1970-01-01 00:00 UTC) whose
// local time the computed time variables show. Null restores the system's
// clock; the previous clock is returned (null for the system's).
typedef int64_t (*WallClock)();
DUVURO_API WallClock SetWallClockForTests(WallClock clock);

} // namespace detail
} // namespace duvuro

class DUVURO_API GuVariableManager {
public:
    typedef GuTList<tagGuEnvVarStr*, GuCRTAllocator> VariableList;
    typedef GuTList<GuVariableNotificationCallback, GuCRTAllocator> CallbackList;

    GuVariableManager();
    // Own copies of the records; the same callbacks, parent and flags.
    GuVariableManager(const GuVariableManager& other);
    GuVariableManager& operator=(const GuVariableManager& other);
    virtual ~GuVariableManager();

    // Destroys every record.
    void Terminate();

    // Stores the variables of a configuration document: each element below
    // the element "Section" whose "Name" is "variables", itself below the
    // document element's child "Section" whose "Name" is "duvuro", with its
    // attributes "Name", "Value" (absent: no value) and "Status"
    // (hexadecimal; absent: 0x02), in document order; an element without
    // "Name" is passed over. Nothing for a null document or without those
    // sections.
    //   <Configuration>
    //     <Section Name="duvuro">
    //       <Section Name="variables">
    //         <Variable Name="GU_DATA_DIR" Value="C:\Data" Status="2"/>
    void LoadFromXml(GuXmlDocument* document);

    // Creates or assigns. A null name gives false; a null value empties the
    // variable. With GU_VARSTATUS_DEFAULT an existing value is kept. A value
    // whose expansion would pass 32,767 units (the Windows limit of an
    // environment value) is refused: false, the manager unchanged.
    bool AddVariable(const GWCHAR* name, const GWCHAR* value, unsigned status);
    // The stored or expanded value; null for an unknown or empty variable.
    // The text lives in the record until its next read or assignment.
    const GWCHAR* GetVariable(const GWCHAR* name, bool expand);
    // The record of this manager (no environment import for the name
    // itself), an alias replaced by its target; null when absent.
    tagGuEnvVarStr* GetRealVariableData(const GWCHAR* name);
    // The target's name of an alias (GU_VARSTATUS_ALIAS), else name.
    const GWCHAR* GetRealVariableName(const GWCHAR* name);
    unsigned GetVariableStatus(const GWCHAR* name);
    // ORs the bits into the record; false when there is none.
    bool SetVariableStatus(const GWCHAR* name, unsigned status);
    // The expanded value as a canonical backslash path, or null.
    const GWCHAR* GetExpandedPath(const GWCHAR* name);

    // The variables that are not private (all of them when GU_ROOTMODE
    // reads true), imported ones included, with their real values, in list
    // order. Text written out from them (a trace, a log) masks the values by
    // the library's one rule for secrets. The array comes from GuMemAlloc
    // and is freed by the caller with GuMemFree; 0 and no array when there
    // are none.
    int GetPublicVariableList(GuEnvVariableStr** out);
    int GetPublicVariableArray(GuTemplateArray<GuVarDefStr, GuCRTAllocator>& out);
    VariableList* GetVariablesList() { return &m_variables; }

    bool RegisterNotificationCallback(GuVariableNotificationCallback callback);
    bool UnregisterNotificationCallback(GuVariableNotificationCallback callback);
    // Not owned.
    void SetParent(GuVariableManager* parent) { m_pParent = parent; }
    GuVariableManager* GetParent() const { return m_pParent; }

    // Expands source into destination (room units, terminator included; a
    // room of 0 or less writes nothing). Returns 1 + the full length of the
    // expansion, cut or not; -1 for a null source and for an expansion that
    // fails (longer than 32,767 units at any level, or out of memory), with
    // destination emptied; 0 when failOnUnknown and a reference cannot be
    // resolved. A reference to selfName (exact case)
    // becomes selfValue; both or neither are used.
    int ExpandVariable(const GWCHAR* source, GWCHAR* destination, int room, const GWCHAR* selfName,
                       const GWCHAR* selfValue, bool failOnUnknown);

    // ---- lists of entries separated by ";" ----------------------------------------
    // The variable becomes its previous value, separator and value (";"
    // with no previous value: value alone). False for an empty name or value.
    bool AppendVariable(const GWCHAR* name, const GWCHAR* value, GWCHAR separator, unsigned status);
    // Appends value after ";"; marks the variable as a list.
    bool AddValueToList(const GWCHAR* name, const GWCHAR* value, unsigned status);
    // The list value with every relative entry made absolute against
    // baseFolder (null: GU_BASE_DIR); lives in the record's expansion.
    const GWCHAR* GetVariableWithFullPathName(const GWCHAR* name, const GWCHAR* baseFolder);

protected:
    // Record lookup: aliases resolved one step, the environment imported
    // for a name the manager lacks.
    tagGuEnvVarStr* GetVariableData(const GWCHAR* name, unsigned status);
    // False, the record unchanged, when the value's expansion fails.
    bool AssignAndNotify(tagGuEnvVarStr* record, const GWCHAR* value, unsigned status);
    bool AssignVariable(tagGuEnvVarStr* record, const GWCHAR* value);
    virtual void OnVariableModification(tagGuEnvVarStr* record);

private:
    friend int duvuro::detail::ExpandVariableText(GuVariableManager&, const GWCHAR*, GuString&, const GWCHAR*,
                                                  const GWCHAR*, bool);
    class Output;

    // The first record of that name in this manager, or null.
    tagGuEnvVarStr* FindRecord(const GWCHAR* name, size_t length) const;
    // Value lookup in this manager and its parents; *failed is set when the
    // value is there but its expansion failed.
    const GWCHAR* FetchVariable(const GWCHAR* name, size_t length, bool expand, bool* failed = nullptr);
    bool AddFetchedVariable(const GuString& name);
    void RemoveFetchedVariable(const GuString& name);
    bool IsFetched(const GuString& name) const;
    // Recomputes the record's expansion; its length, or -1.
    int GetExpandedVariable(tagGuEnvVarStr* record);
    // Stored value expanded into the expansion, without the computed names
    // and the path form; false on a cycle, and with *failed set when the
    // expansion failed (too long, or memory ran out).
    bool ExpandStoredValue(tagGuEnvVarStr* record, bool* failed = nullptr);
    int Expand(const GWCHAR* source, Output& out, const GWCHAR* selfName, const GWCHAR* selfValue, bool failOnUnknown);
    bool RootMode();
    void CopyFrom(const GuVariableManager& other);

    VariableList m_variables;
    GuObjectArrayTempl<GuString> m_fetched; // names under expansion right now
    CallbackList m_callbacks;
    GuVariableManager* m_pParent = nullptr; // borrowed
    bool m_bSilent = false;                 // while an environment import assigns
};

#endif
