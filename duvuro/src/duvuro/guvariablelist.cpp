// Variables as lists of entries separated by ";": appending and merging
// without duplicates, splitting, making relative entries absolute, and
// searching path lists for a file or folder.
#include "duvuro/guvariablelist.h"

#include <cstring>

#include "duvuro/detail/gusecretmask.h"
#include "duvuro/detail/gutrace.h"
#include "duvuro/guconv.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gumem.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"

using duvuro::detail::CurrentVariableManager;

namespace {

const char kTraceFile[] = "duvuro/src/duvuro/guvariablelist.cpp";

// The fields of text between separators, in order, into out (emptied
// first). An empty text has no field; otherwise empty fields count, the
// last one too ("a;" gives a and an empty field).
size_t SplitFields(const GWCHAR* text, GWCHAR separator, GuObjectArrayTempl<GuString>& out)
{
    out.RemoveAll();
    if (!text || !text[0])
        return 0;
    const GWCHAR* start = text;
    for (const GWCHAR* p = text;; ++p) {
        if (*p == separator || *p == 0) {
            const size_t n = size_t(p - start);
            out.Add(n ? GuString(start, int(n)) : GuString());
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
    return out.GetSize();
}

// The list text without its trailing ";", then ";" and the entries added.
GuString AppendToList(const GuString& list, const GWCHAR* added)
{
    int length = list.GetLength();
    while (length > 0 && list.GetAt(length - 1) == u';')
        --length;
    GuString text(static_cast<const GWCHAR*>(list), length);
    text += u";";
    text += added;
    return text;
}

void NormalizeInPlace(GuString& path)
{
    if (path.IsEmpty())
        return;
    GuPathNormalizeW(path.GetUnicodeBuffer());
    path.ReleaseBuffer();
}

// Copies text into destination as the path searches do: cut to room - 1
// and room returned when it does not fit, else its length + 1; a room of 0
// or less is never written.
int CopyResult(const GuString& text, GWCHAR* destination, int room)
{
    const size_t length = size_t(text.GetLength());
    if (!destination)
        return int(length + 1);
    if (room <= 0)
        return 0;
    const size_t n = length < size_t(room - 1) ? length : size_t(room - 1);
    std::memcpy(destination, static_cast<const GWCHAR*>(text), n * sizeof(GWCHAR));
    destination[n] = 0;
    return n < length ? room : int(length + 1);
}

// Every entry of the variable's list joined with file, in list order, that
// names an existing file (or folder); visit returns false to end the walk.
// True when visit ended it.
template <class Visit>
bool WalkCandidates(GuVariableManager& manager, const GWCHAR* variable, const GWCHAR* file, bool directory, Visit visit)
{
    const GWCHAR* value = manager.GetVariable(variable, true);
    if (!value)
        return false;
    const GuString list(value);
    GuObjectArrayTempl<GuString> entries;
    GuVariableSplitValues(list, entries);
    for (size_t i = 0; i < entries.GetSize(); ++i) {
        const GuString candidate = GuFileUtl::BuildPath(entries[i], file);
        const bool exists = directory ? GuFileUtl::IsDirectoryName(candidate) : GuFileUtl::IsFileName(candidate);
        if (exists && !visit(candidate))
            return true;
    }
    return false;
}

} // namespace

// ---- manager members ------------------------------------------------------------------------

bool GuVariableManager::AppendVariable(const GWCHAR* name, const GWCHAR* value, GWCHAR separator, unsigned status)
{
    if (!name || !name[0] || !value || !value[0])
        return false;
    // The whole reference, however long the name: a reference cut short
    // would lose its brace and be stored as text.
    GuString text(u"${");
    text += name;
    text += u"}";
    text += separator;
    text += value;
    return AddVariable(name, text, status);
}

bool GuVariableManager::AddValueToList(const GWCHAR* name, const GWCHAR* value, unsigned status)
{
    if (!name || !name[0])
        return false;
    if (!value || !value[0])
        return true;
    status |= GU_VARSTATUS_LIST;
    tagGuEnvVarStr* record = GetVariableData(name, status);
    if (!record)
        return AddVariable(name, value, status);
    const GuString text = AppendToList(record->value, value);
    if (!AssignAndNotify(record, text, status))
        return false;
    record->status |= GU_VARSTATUS_LIST;
    // Values reach the trace masked by the library's one rule for secrets.
    DUVURO_TRACE(4, g_VerboseModuleVariables, u"[ADDVAR] %s=%s (%s)\n", static_cast<const GWCHAR*>(record->name),
                 DUVURO_MASKED_VALUE(record->name, record->value),
                 DUVURO_MASKED_VALUE(record->name, record->expansion));
    return true;
}

const GWCHAR* GuVariableManager::GetVariableWithFullPathName(const GWCHAR* name, const GWCHAR* baseFolder)
{
    tagGuEnvVarStr* record = GetVariableData(name, 0);
    if (!record)
        return nullptr;
    // The base first: when name is GU_BASE_DIR itself, reading it rewrites
    // the expansion this result is built in.
    GuString base;
    if (baseFolder) {
        base = baseFolder;
    } else if (const GWCHAR* value = GetVariable(u"GU_BASE_DIR", true)) {
        base = value;
    }
    if (!ExpandStoredValue(record))
        return nullptr;
    GuObjectArrayTempl<GuString> items;
    GuDecomposeList(record->expansion, u';', items);
    GuString joined;
    GuFileUtl pathObject;
    for (size_t i = 0; i < items.GetSize(); ++i) {
        pathObject.SetPath(items[i], false);
        GuString path(pathObject.GetPathName());
        if (GuPathIsRelativeW(path) && !base.IsEmpty())
            path = GuFileUtl::BuildPath(base, path);
        if (i)
            joined += u";";
        joined += path;
    }
    record->expansion = joined;
    return record->expansion;
}

// ---- plain functions --------------------------------------------------------------------------

const GWCHAR* GuVariableWithFullPathName(const GWCHAR* name, const GWCHAR* baseFolder)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->GetVariableWithFullPathName(name, baseFolder) : nullptr;
}

bool GuVariableConcatenateValue(const GWCHAR* name, const GWCHAR* value, GWCHAR separator, unsigned status)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->AppendVariable(name, value, separator, status) : false;
}

bool GuVariableMergeValue(const GWCHAR* name, const GWCHAR* values, GWCHAR separator, unsigned status)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager || !name)
        return false;
    status |= GU_VARSTATUS_LIST;
    GuString added(values ? values : u"");
    if (!added.IsEmpty() && separator) {
        GWCHAR* text = added.GetUnicodeBuffer();
        for (GWCHAR* c = text; *c; ++c)
            if (*c == separator)
                *c = u';';
    }
    const GWCHAR* stored = manager->GetVariable(name, false);
    if (!stored)
        return GuVariableSetValue(name, values ? static_cast<const GWCHAR*>(added) : nullptr, status);
    GuString storedText(stored);
    GuObjectArrayTempl<GuString> have, fresh;
    SplitFields(storedText, u';', have);
    SplitFields(added, u';', fresh);
    GuString collected;
    bool any = false;
    for (size_t i = 0; i < fresh.GetSize(); ++i) {
        bool known = false;
        for (size_t j = 0; j < have.GetSize() && !known; ++j)
            known = GuWcsICmp(fresh[i], have[j]) == 0;
        if (known)
            continue;
        if (any)
            collected += u";";
        collected += fresh[i];
        any = true;
    }
    if (!any)
        return true;
    if (!manager->AddVariable(name, AppendToList(storedText, collected), status))
        return false;
    // An existing variable keeps its status through the assignment; the
    // list mark is added here.
    manager->SetVariableStatus(name, GU_VARSTATUS_LIST);
    return true;
}

size_t GuVariableSplitValues(const GWCHAR* text, GuObjectArrayTempl<GuString>& out)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager)
        return 0;
    GuString expansion;
    if (duvuro::detail::ExpandVariableText(*manager, text, expansion, nullptr, nullptr, false) <= 1) {
        out.RemoveAll();
        return 0;
    }
    out.RemoveAll();
    return GuDecomposeList(expansion, u';', out);
}

int GuVariableGetPathName(const GWCHAR* variable, const GWCHAR* file, bool directory, GWCHAR* destination, int room)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager || !variable || !file)
        return 0;
    int result = 0;
    WalkCandidates(*manager, variable, file, directory, [&](const GuString& candidate) {
        result = CopyResult(candidate, destination, room);
        return false;
    });
    return result;
}

bool GuVariableTraversePathW(const GWCHAR* variable, const GWCHAR* file, bool directory,
                             GuVariableTraversePathCallbackW callback, void* callerData)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager || !variable || !file || !callback)
        return false;
    return WalkCandidates(*manager, variable, file, directory,
                          [&](const GuString& candidate) { return callback(candidate, callerData); });
}

bool GuVariableTraversePathA(const char* variable, const char* file, bool directory,
                             GuVariableTraversePathCallbackA callback, void* callerData)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager || !variable || !file || !callback)
        return false;
    GuConversionAllocator conversion;
    const GWCHAR* wideVariable = conversion.AnsiToUnicode(variable);
    const GWCHAR* wideFile = conversion.AnsiToUnicode(file);
    if (!wideVariable || !wideFile)
        return false;
    return WalkCandidates(*manager, wideVariable, wideFile, directory, [&](const GuString& candidate) {
        const char* narrow = conversion.UnicodeToAnsi(candidate);
        return !narrow || callback(narrow, callerData);
    });
}

bool GuVariablePathAreSame(const GWCHAR* a, const GWCHAR* b)
{
    if (!CurrentVariableManager() || !a || !b)
        return false;
    GWCHAR expandedA[GU_MAX_PATH], expandedB[GU_MAX_PATH];
    if (GuVariableExpandPathW(a, expandedA, GU_MAX_PATH) == 0 || GuVariableExpandPathW(b, expandedB, GU_MAX_PATH) == 0)
        return false;
    return GuFileUtl::AreSamePath(expandedA, expandedB);
}

int GuVariablePathIsIncluded(const GWCHAR* path, GWCHAR separator, const GWCHAR* variable)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager)
        return 0;
    if (!path || !variable)
        return -2;
    GuString expanded;
    {
        GWCHAR buffer[4096];
        if (GuVariableExpandPathW(path, buffer, 4096) == 0)
            return 0;
        expanded = buffer;
    }
    const GWCHAR* value = manager->GetVariable(variable, true);
    const GuString list(value ? value : u"");
    GuObjectArrayTempl<GuString> entries, components;
    SplitFields(list, u';', entries);
    SplitFields(expanded, separator, components);
    const size_t n = entries.GetSize(), m = components.GetSize();
    if (n == 0 || m < n)
        return -1;
    // Every place where the first entry occurs is tried, not only the
    // first: in a\b\a\c the entries a and c begin at the second a.
    for (size_t start = 0; start + n <= m; ++start) {
        size_t i = 0;
        while (i < n && GuWcsICmp(components[start + i], entries[i]) == 0)
            ++i;
        if (i == n)
            return m == n ? 1 : 2;
    }
    return -1;
}

int GuVariableBuildPath(const GWCHAR* variable, const GWCHAR* subPath, GWCHAR* destination, int room)
{
    if (!variable)
        return 0;
    GuString text(u"${");
    text += variable;
    text += u"}";
    if (subPath) {
        GuString sub(subPath);
        NormalizeInPlace(sub);
        text += u"\\";
        text += sub;
    }
    const size_t length = size_t(text.GetLength());
    if (!destination)
        return int(length);
    if (room <= 0)
        return 0;
    const size_t n = length < size_t(room - 1) ? length : size_t(room - 1);
    std::memcpy(destination, static_cast<const GWCHAR*>(text), n * sizeof(GWCHAR));
    destination[n] = 0;
    GuPathNormalizeW(destination);
    return int(n);
}
