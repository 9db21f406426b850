// The verbose tracing configuration file: search, reader and writer.
#include "duvuro/verbose/guverboseconfig.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "duvuro/detail/gutrace.h"
#include "duvuro/guapplication.h"
#include "duvuro/gufile.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"

namespace duvuro {
namespace detail {

// What the configuration code reads of a manager beyond its public members:
// its modules' records, and the lock under which saving runs.
class VerboseManagerAccess {
public:
    // A copy of a module's record, so that the caller can use it after the manager's thread lock
    // has been released.
    struct Module {
        GuString name;
        GuString description;
        bool enabled = false;
    };

    // Copies the record while the thread lock is held, since the pointer from GetModuleByID is not
    // used past the unlock. False means that the lock was refused or the id is unknown, and out is
    // then left as it was.
    static bool Describe(GuVerboseManager& manager, int id, Module& out)
    {
        if (!manager.LockThreadAccess())
            return false;
        const GuVerboseManager::GuVerboseModuleStr* record = manager.GetModuleByID(id);
        if (record) {
            out.name = record->name;
            out.description = record->description;
            out.enabled = manager.IsEnabledId(id);
        }
        manager.UnlockThreadAccess();
        return record != nullptr;
    }

    // Hands out the manager's own mutex by reference; the caller does the locking, as
    // GuVerboseSaveConfiguration does for the length of a save.
    static std::recursive_mutex& Control(GuVerboseManager& manager) { return manager.m_control; }
};

} // namespace detail
} // namespace duvuro

namespace {

using duvuro::detail::VerboseManagerAccess;

const char kTraceFile[] = "duvuro/src/duvuro/verbose/guverboseconfig.cpp";

// The name looked for when the caller of GuVerboseSearchConfigPathName gives none.
const GWCHAR kConfigFileName[] = u"guverbose.conf";

// The line of the module tree: 4096 bytes, as the writer composes it.
constexpr size_t kTreeLineBytes = 4096;

// Null when no application object exists, or when the application has no manager, so callers have
// to test it.
GuVerboseManager* CurrentVerboseManager()
{
    GuApplication* app = GuApplication::GetCurrentApp();
    return app ? app->GetVerboseManager() : nullptr;
}

// folder, a separator and name in a path buffer, when the file is there.
bool FindIn(const GWCHAR* folder, const GWCHAR* name, GuString* out)
{
    // The length test comes before the copy because the buffer holds GU_MAX_PATH units, terminator
    // included. Null and empty folders are refused too, so an unset folder does not turn into a
    // path that starts with the separator.
    if (!folder || !folder[0] || GuWcsLen(folder) >= size_t(GU_MAX_PATH))
        return false;
    GWCHAR path[GU_MAX_PATH];
    GuWcsCpy(path, folder);
    // The separator has to be in place before the name is appended. A path that grows too long in
    // either step counts as not found, and out is written only after the file has been seen to
    // exist.
    if (!GuPathAddSeparatorW(path) || !GuPathAppendW(path, name) || !GuPathFileExistsW(path))
        return false;
    *out = path;
    return true;
}

bool IsBlank(GWCHAR c) { return c == u' ' || c == u'\t'; }

// Only ASCII letters and digits belong to a module name; the first other unit ends it in
// ReadModuleLine.
bool IsNameUnit(GWCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

// Stops at the terminator at the latest, because a zero unit is not a blank; the result is
// therefore always a valid, possibly empty, text.
const GWCHAR* SkipBlanks(const GWCHAR* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// The text between from and to without the blanks at both ends.
GuString Trimmed(const GWCHAR* from, const GWCHAR* to)
{
    // The two loops share the bound from <= to, so a text of blanks alone shrinks to an empty
    // range and does not run past either end.
    while (from < to && IsBlank(*from))
        ++from;
    while (to > from && IsBlank(to[-1]))
        --to;
    // A count of 0 would take the text up to its terminator.
    return to > from ? GuString(from, int(to - from)) : GuString();
}

// Section names, keys and their fixed words are all compared through this, so "Level = DEBUG"
// reads the same as "level = debug".
bool Same(const GWCHAR* a, const GWCHAR* b) { return GuWcsICmp(a, b) == 0; }

// Which block the reader is in. None holds before the first header and after an unsupported one,
// and lines met in that state are passed over.
enum class Section { None, Config, Modules };

// One [modules] line (blanks and the disabled mark already skipped).
// Returns false for a malformed parent line.
bool ReadModuleLine(const GWCHAR* line, bool disabled, GuVerboseManager* manager, std::vector<int>& parents,
                    int& current)
{
    // Closes the innermost open parent; whatever follows the brace on the line is ignored. A
    // surplus brace finds the stack empty and leaves current at GU_VERBOSE_MODULE_NONE, so it does
    // no harm.
    if (line[0] == u'}') {
        if (!parents.empty())
            parents.pop_back();
        current = parents.empty() ? int(GU_VERBOSE_MODULE_NONE) : parents.back();
        return true;
    }
    // Two marks split the line: end is just past the name, and after is the first non-blank unit
    // beyond it. For "NET { $ Network", end stands on the blank after NET and after on the brace,
    // which makes it a parent line.
    const GWCHAR* end = line;
    while (IsNameUnit(*end))
        ++end;
    const GWCHAR* after = SkipBlanks(end);
    const bool parentLine = *after == u'{';
    GuString description;
    if (parentLine) {
        // NAME, at least one blank, "{", then an optional "$" and the
        // description.
        if (end == line || after == end || GuWcsChr(after + 1, u'{'))
            return false;
        // The text begins after the brace. One "$" is dropped as a mark, so "NET { $ Network" and
        // "NET { Network" both give the description "Network".
        const GWCHAR* text = SkipBlanks(after + 1);
        if (*text == u'$')
            text = SkipBlanks(text + 1);
        description = text;
    } else {
        // On a leaf line the "=" is optional: "TCP = Sockets" and "TCP Sockets" both give
        // "Sockets". A leaf may also have no description at all.
        const GWCHAR* text = after;
        if (*text == u'=')
            text = SkipBlanks(text + 1);
        description = text;
    }
    // A line without a name registers nothing.
    if (end == line)
        return true;
    const GuString name(line, int(end - line));
    // The module is added under current, the innermost open parent, or GU_VERBOSE_MODULE_NONE at
    // the outer level. A line that the manager answers with GU_VERBOSE_MODULE_NONE is skipped
    // without ending the read.
    const int id = manager->AddVerboseModule(name, description, current, false, !disabled);
    if (id == GU_VERBOSE_MODULE_NONE)
        return true;
    if (parentLine) {
        if (parents.empty() || parents.back() != id)
            parents.push_back(id);
        // The lines that follow become children of this module until a closing brace restores the
        // parent before it.
        current = id;
    }
    // A disabled line leaves a module that is already enabled as it is.
    if (!disabled)
        manager->EnableOutputMessage(id, true);
    return true;
}

// Writes one line of narrow text; false when the file refuses it.
bool Put(GuMemFile* file, const char* line) { return file->WriteLine(line) >= 0; }

// Writes the lines in order and stops at the first one refused, so a false result may leave the
// earlier lines in the file.
bool PutAll(GuMemFile* file, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        if (!Put(file, line))
            return false;
    return true;
}

// Indexed by the level number, by the reader and the writer alike. The order and length must match
// the run from GU_VERBOSE_SEVERE to GU_VERBOSE_DEBUG2; a level added to that range needs its name
// here.
const char* const kLevelNames[] = {"severe", "warning", "info", "config", "debug", "debug1", "debug2"};

// The narrow form of a text for the module tree; "Undefined" when it
// cannot be converted.
std::string TreeText(const GWCHAR* text)
{
    // The text is copied into a string with its explicit length before narrow goes out of scope,
    // so the result does not depend on the converter's storage.
    const duvuro::detail::FileNarrowText narrow(text);
    return narrow.Get() ? std::string(narrow.Get(), narrow.Length()) : std::string("Undefined");
}

} // namespace

// ---- the filer ------------------------------------------------------------------------------------

GuVerboseFiler::GuVerboseFiler() : GuMemFile(false, 1024) {}

GuVerboseFiler::GuVerboseFiler(const GWCHAR* path) : GuMemFile(path, false, EncodingAnsi, false, 1024) {}

GuVerboseFiler::~GuVerboseFiler() {}

// ---- finding the file -----------------------------------------------------------------------------

bool GuVerboseSearchConfigPathName(const GWCHAR* fileName, GuString* out)
{
    if (!out)
        return false;
    const GWCHAR* name = (fileName && fileName[0]) ? fileName : kConfigFileName;
    // The variable wins over both folders. Its path is returned as it stands, without a test that
    // the file exists and without regard to fileName.
    const GWCHAR* configured = GuVariableGetExpandedPath(u"GU_VERBOSECFGFILE_PATH");
    if (configured && configured[0]) {
        *out = configured;
        return true;
    }
    std::u16string current;
    // The current folder is tried before the home folder. Failing to read it is not an error here:
    // the search simply moves on.
    if (duvuro::os::CurrentFolder(&current) && FindIn(current.c_str(), name, out))
        return true;
    // Copied: the next variable read may reuse the result's storage.
    const GuString home(GuVariableGetExpandedPath(u"GU_HOME_DIR"));
    // The last place tried; FindIn refuses an empty folder, so without a home folder the search
    // ends in false.
    return FindIn(home, name, out);
}

// ---- reading --------------------------------------------------------------------------------------

bool GuVerboseSetConfigEntry(GuMemFile* file, GuVerboseManager* manager, const GWCHAR* key, const GWCHAR* value)
{
    // Applies one key to the manager at once. False means an unknown key or a word the key does
    // not take, and in both cases the manager's settings stay as they were; the reader reports it
    // and goes on.
    if (!manager || !key)
        return false;
    // From here on a missing value and an empty one are the same, and each key decides what empty
    // means: a default, no change, or an empty path.
    if (!value)
        value = u"";
    if (Same(key, u"file_path")) {
        manager->SetOutputPathName(value);
        return true;
    }
    if (Same(key, u"file_access")) {
        static const struct {
            const GWCHAR* word;
            GuVerboseManager::GuVerboseManagerFileAccess_t access;
        } kAccess[] = {{u"", GuVerboseManager::FileAccessAuto},
                       {u"auto", GuVerboseManager::FileAccessAuto},
                       {u"unique", GuVerboseManager::FileAccessUnique},
                       {u"append", GuVerboseManager::FileAccessAppend},
                       {u"none", GuVerboseManager::FileAccessNone}};
        // An empty value selects the automatic mode, like "auto". A word outside the table is
        // refused and leaves the present mode alone.
        for (const auto& row : kAccess)
            if (Same(value, row.word)) {
                manager->SetFileAccess(row.access);
                return true;
            }
        return false;
    }
    if (Same(key, u"file_format")) {
        // An empty format is accepted but changes nothing, so "file_format =" does not wipe the
        // format already set.
        if (value[0])
            manager->SetFileNameFormat(value);
        return true;
    }
    if (Same(key, u"print")) {
        // "none" is what the written file names as the default.
        static const struct {
            const GWCHAR* word;
            GuVerboseManager::GuVerbosePrint_t print;
        } kPrint[] = {{u"", GuVerboseManager::PrintNone},
                      {u"none", GuVerboseManager::PrintNone},
                      {u"app", GuVerboseManager::PrintApp},
                      {u"term", GuVerboseManager::PrintTerm}};
        // Works like the table of file_access: empty means the default, here no printing, and an
        // unknown word is refused.
        for (const auto& row : kPrint)
            if (Same(value, row.word)) {
                manager->SetPrintOptions(row.print);
                return true;
            }
        return false;
    }
    if (Same(key, u"time")) {
        // On unless the value is exactly "0", so an empty value or any other word gives the
        // default, which is on. The location key below is the mirror image, since its default is
        // off.
        manager->EnableTimePrefix(!Same(value, u"0"));
        return true;
    }
    if (Same(key, u"location")) {
        // Off unless the value is exactly "1".
        manager->EnableLocationPrefix(Same(value, u"1"));
        return true;
    }
    if (Same(key, u"level")) {
        // An empty value goes back to the default level, the same one that the writer leaves out
        // of the file.
        if (!value[0]) {
            manager->SetVerbosityLevel(GU_VERBOSE_CONFIG);
            return true;
        }
        // Levels are given by name, and the matching index is the level: "info" is entry 2 and
        // sets level 2. A number such as "2" matches no name and is refused.
        for (int level = GU_VERBOSE_SEVERE; level <= GU_VERBOSE_DEBUG2; ++level)
            if (Same(value, GuString(kLevelNames[level]))) {
                manager->SetVerbosityLevel(level);
                return true;
            }
        return false;
    }
    return false;
}

// Reads line by line and applies each entry as it is met. False can therefore come after part of
// the file has taken effect; nothing is rolled back. Keys that the file does not name keep the
// manager's present values.
bool GuVerboseReadConfiguration(GuMemFile* file, GuVerboseManager* manager)
{
    if (!manager || !file || !file->IsValid() || !file->Rewind())
        return false;
    Section section = Section::None;
    // The ids of the open parent modules, innermost last, with current as the id new modules go
    // under. Both last for the whole read, and a section header does not reset them.
    std::vector<int> parents;
    int current = GU_VERBOSE_MODULE_NONE;
    GuString text;
    // Every line, empty ones included: an empty line ends nothing here.
    while (file->ReadLine(text)) {
        // The pointer runs into text's own storage, so it is good only until the next ReadLine.
        // Lines that are empty or start with "$" are remarks.
        const GWCHAR* line = SkipBlanks(text);
        if (!line[0] || line[0] == u'$')
            continue;
        bool disabled = false;
        // The mark is removed but remembered, because the sections treat it differently: a
        // configuration entry is dropped, while a module line is still registered, as disabled. "#
        // $ text" remains a remark.
        if (line[0] == u'#') {
            disabled = true;
            line = SkipBlanks(line + 1);
            if (!line[0] || line[0] == u'$')
                continue;
        }
        if (line[0] == u'[') {
            const GWCHAR* close = GuWcsChr(line + 1, u']');
            // A header without its closing bracket ends the read with false, whereas a well-formed
            // header with an unknown name is reported and its lines are skipped.
            if (!close) {
                GuOutputMessage(2, u"Verbose: %s: Invalid category name\n", line + 1);
                return false;
            }
            // A count of 0 would take the text up to its terminator.
            const GuString name = close > line + 1 ? GuString(line + 1, int(close - line - 1)) : GuString();
            // The name is taken exactly as it stands between the brackets, so "[ config ]" with
            // blanks is not recognised.
            if (Same(name, u"config")) {
                section = Section::Config;
            } else if (Same(name, u"modules")) {
                section = Section::Modules;
            } else {
                section = Section::None;
                GuOutputMessage(2, u"Verbose: %s: Unsupported category name\n", line + 1);
            }
            continue;
        }
        if (section == Section::Config) {
            // A disabled entry is not applied: "#" comments an entry out.
            if (disabled)
                continue;
            // The first "=" divides the entry, so the value may hold further ones: "file_format =
            // a=b.log" gives the key "file_format" and the value "a=b.log".
            const GWCHAR* equals = GuWcsChr(line, u'=');
            if (!equals) {
                GuOutputMessage(1, u"Verbose: %s: Invalid entry for the configuration block\n", line);
                continue;
            }
            const GuString key = Trimmed(line, equals);
            const GuString value = Trimmed(equals + 1, line + GuWcsLen(line));
            // A refused entry is reported and the next line is read; one bad setting does not cost
            // the rest of the file.
            if (!GuVerboseSetConfigEntry(file, manager, key, value))
                GuOutputMessage(1, u"Verbose: %s (%s): Unsupported configuration entry",
                                static_cast<const GWCHAR*>(key), static_cast<const GWCHAR*>(value));
        } else if (section == Section::Modules) {
            // A malformed parent line does end the read: its children would otherwise be
            // registered under the wrong parent.
            if (!ReadModuleLine(line, disabled, manager, parents, current))
                return false;
        }
    }
    return true;
}

// ---- writing --------------------------------------------------------------------------------------

bool GuVerboseWriteConfiguration(GuMemFile* file, GuVerboseManager* manager)
{
    // Writing starts from the beginning of the file, and nothing is written when the file is not
    // valid or cannot be rewound.
    if (!manager || !file || !file->IsValid() || !file->Rewind())
        return false;
    // The texts below carry no line ends of their own, so the file has to add them; this must come
    // before the first Put.
    file->EnableAutoEOL(true);
    // ok is carried through the whole function: after the first refused line the remaining steps
    // are skipped. Settings that have their default value get only their "$" explanation and no
    // entry, which the reader takes as no change.
    bool ok = PutAll(
        file, {"$ Specific entry used to define the specific properties related to the verbose mode", "[config]", ""});

    ok = ok && PutAll(file, {"$ Specify the full path name of the output directory or file name according",
                             "$ file access attribute. If not defined and file_access is auto, the verbose",
                             "$ file shall be generated from the current directory", "$",
                             "$ Default:", "$ file_path = ${GU_HOME_DIR}", "$"});
    const GuString outputPath(manager->GetOutputPathName());
    // An empty path is the default and gets no entry.
    if (ok && !outputPath.IsEmpty())
        ok = file->WriteLineFormatted(u"file_path = %s", static_cast<const GWCHAR*>(outputPath)) >= 0;
    ok = ok && Put(file, "");

    ok = ok && PutAll(file, {"$ Specify the file name format in case of automatic file name generation",
                             "$ This attribute shall be use only if file_access is \"auto\"",
                             "$ This file name format can be composed by any environment variables, text or a",
                             "$ set of predefined framework variables:", "$       GU_DATE_TEXT to use the current date",
                             "$        GU_TIME_TEXT to use the current time",
                             "$        GU_HOST_NAME to use the current computer name",
                             "$ If case of environment or framework variables, the variable name should be ",
                             "$ formatted with one of the below convention:",
                             "$        ${VAR1}    where VAR1 should be the name of the variable",
                             "$        %VAR2%     where VAR2 should be name of the variable", "$", "$ Default:",
                             "$ file_format = Verbose-${GU_HOST_NAME}-${GU_DATE_TEXT}-${GU_TIME_TEXT}.log", "$"});
    // Written whenever it is not the default: unique and append name their
    // file by it too, and a format left out would come back as the default.
    const GuString format(manager->GetFileNameFormat());
    // Compared without regard to case, so a format that differs from the default only in case
    // counts as the default and is left out.
    if (ok && !format.IsEmpty() && format.CompareNoCase(GuVerboseManager::kDefaultFileNameFormat) != 0)
        ok = file->WriteLineFormatted(u"file_format = %s", static_cast<const GWCHAR*>(format)) >= 0;
    ok = ok && Put(file, "");

    ok = ok && PutAll(file, {"$ Specify the file access mode. It can be one of the following values:",
                             "$   unique  to use only one verbose file which should be overwritten each time",
                             "$   append  to use only one verbose file any verbose information should be added",
                             "$           to the end of the existing file",
                             "$   auto    to generate automatically a verbose file name based on the current",
                             "$           date and time", "$   none    to not generate any verbose file",
                             "$ If \"unique\" or \"append\", file_path should specify the full path name of the",
                             "$ output verbose file.",
                             "$ If \"auto\", file_path should specify the full path name of the output directory",
                             "$ in which the verbose files should be written.", "$",
                             "$ Default:", "$ file_access = auto", "$"});
    // "none" too: left out, it would come back as auto and a file be written.
    static const char* const kAccessLines[] = {nullptr, "file_access = unique", "file_access = append",
                                               "file_access = none"};
    // Used as an index into kAccessLines, which relies on the modes being numbered 0 auto, 1
    // unique, 2 append and 3 none. Auto is the default and has no line, and the bounds keep other
    // numbers out of the table.
    const int access = manager->GetFileAccess();
    if (ok && access > 0 && access < 4)
        ok = Put(file, kAccessLines[access]);
    ok = ok && Put(file, "");

    ok =
        ok && PutAll(file, {"$ Specify if the output verbose messages should be print in the applicative",
                            "$ console or the terminal window from which the",
                            "$ application has been started. It can be one of the following values:",
                            "$        app        to print verbose messages into the applicative console",
                            "$        term    to print verbose messages into the terminal",
                            "$        none    to just use the verbose file", "$", "$ Default:", "$ print = none", "$"});
    // PrintNone is the default and matches neither branch, so no entry is written for it.
    if (ok && manager->GetPrintOptions() == GuVerboseManager::PrintApp)
        ok = Put(file, "print = app");
    else if (ok && manager->GetPrintOptions() == GuVerboseManager::PrintTerm)
        ok = Put(file, "print = term");
    ok = ok && Put(file, "");

    ok = ok && PutAll(file, {"$ Specify if the current time shall prefix any verbose messages",
                             "$ It can be 1 to add automatically the current time before any verbose message",
                             "$ or 0 to do not add it", "$ Default:", "$ time = 1", "$"});
    // Only the value that differs from the default is written: "time = 0" here, "location = 1"
    // further down.
    if (ok && !manager->IsTimePrefixEnabled())
        ok = Put(file, "time = 0");
    ok = ok && Put(file, "");

    ok = ok && PutAll(file, {"$ Specify if the source file name and the line number shall prefix each verbose",
                             "$ message. It can be 1 to add automatically the current source file name and the",
                             "$ and the line number of the calling function or 0 to do not add it",
                             "$ Default:", "$ location = 0", "$"});
    if (ok && manager->IsLocationPrefixEnabled())
        ok = Put(file, "location = 1");
    ok = ok && Put(file, "");

    ok =
        ok &&
        PutAll(file, {"$ Specify if the current verbosity level",
                      "$ It can be one of the following values:", "$    severe    to print only serious failure",
                      "$    warning   to print potential problem", "$    info      to print informational messages",
                      "$    config    to print configuration messages", "$    debug     to provide tracing information",
                      "$    debug1    to provide fairly detailed tracing message",
                      "$    debug2    to provide highly detailed tracing message",
                      "$ The previous values are given sorted by level, so since a level is defined,",
                      "$ all verbose messages associated to before level and this level shall be prompt",
                      "$ Default:", "$ level = config", "$"});
    const int level = manager->GetVerbosityLevel();
    // The range test protects the index into kLevelNames; a level outside it is left out like the
    // default. Level 4, for example, is written as "level = debug".
    if (ok && level >= GU_VERBOSE_SEVERE && level <= GU_VERBOSE_DEBUG2 && level != GU_VERBOSE_CONFIG)
        ok = Put(file, (std::string("level = ") + kLevelNames[level]).c_str());
    ok = ok && PutAll(file, {"", "", ""});

    ok = ok && PutAll(file, {"$ List of verbose modules", "[modules]", ""});
    if (!ok)
        return false;
    // One line buffer serves the whole tree. Sharing it down the recursion works because each line
    // is written out before the next call composes its own, and it keeps 4096 bytes from being
    // taken on the stack at each depth.
    char buffer[kTreeLineBytes];
    GuVerboseWriteModuleTree(file, manager, GU_VERBOSE_MODULE_ALL, buffer, buffer + sizeof buffer, 0);
    return PutAll(file, {"", ""});
}

// Writes a module's own line, then its children by recursion, then the closing brace, in the
// layout that ReadModuleLine parses. The root GU_VERBOSE_MODULE_ALL has neither line nor brace of
// its own; it just starts its children at depth 0.
void GuVerboseWriteModuleTree(GuMemFile* file, GuVerboseManager* manager, int module, char* buffer, char* bufferEnd,
                              int depth)
{
    if (!file || !manager || !buffer || bufferEnd <= buffer)
        return;
    GuTemplateArray<int, GuCRTAllocator> children;
    // Fetched before the line is composed, because having children decides between the parent form
    // with "{" and the leaf form with "=".
    manager->GetChildrenModules(module, children);
    const bool isRoot = module == GU_VERBOSE_MODULE_ALL;
    // One byte is set aside for the terminator, so a 4096-byte buffer takes 4095 bytes of text.
    const size_t room = size_t(bufferEnd - buffer) - 1;
    std::string indent;
    if (!isRoot) {
        VerboseManagerAccess::Module record;
        // A module that cannot be described is left out together with everything below it, since
        // its children would have no parent line to stand under.
        if (!VerboseManagerAccess::Describe(*manager, module, record))
            return;
        const bool parent = !children.IsEmpty();
        // A disabled module, parent or leaf, is written marked, so that it
        // reads back disabled; the mark counts towards the indentation.
        std::string line = record.enabled ? "" : "# ";
        // Pads up to four blanks a depth. At depth 1 an enabled name follows four blanks and a
        // disabled one follows "# " and two blanks, so the names line up. At depth 0 the mark
        // pushes the name two places to the right.
        while (line.size() < size_t(4 * depth))
            line += ' ';
        // Kept apart from line because the closing brace is indented without the disabled mark.
        indent.assign(size_t(4 * depth), ' ');
        line += TreeText(record.name);
        // The blank before the brace is required: the reader refuses a parent line whose name
        // touches it. An enabled parent comes out as "NET { $ Network" and a leaf as "TCP =
        // Sockets".
        line += parent ? " { " : " = ";
        if (!record.description.IsEmpty()) {
            std::string text = TreeText(record.description);
            if (parent) {
                // A parent line holds one "{" (the reader refuses a second):
                // a description a leaf line gave keeps the rest of its text.
                text.erase(std::remove(text.begin(), text.end(), '{'), text.end());
                line += "$ ";
            }
            line += text;
        }
        // A line longer than the buffer is cut, not refused. The count is in bytes of the narrow
        // text.
        const size_t n = std::min(line.size(), room);
        std::memcpy(buffer, line.data(), n);
        buffer[n] = 0;
        Put(file, buffer);
    }
    // Children of the root stay at depth 0, and others go one deeper than their parent. The
    // buffer's content is overwritten here, which is why this module's line has already been
    // written.
    for (int child : children)
        GuVerboseWriteModuleTree(file, manager, child, buffer, bufferEnd, isRoot ? 0 : depth + 1);
    // Needed exactly when the opening line had a brace, so both tests must agree for the reader's
    // parent stack to balance. At depth 1 the brace follows 4 + 8 = 12 blanks; the reader skips
    // them, so the indentation is for people only.
    if (!isRoot && !children.IsEmpty()) {
        // The closing line: the indentation of the module's own line, then
        // four blanks a depth below it, then "}".
        std::string line = indent + std::string(size_t(4 * (depth + 1)), ' ') + "}";
        // Cut to the buffer in the same way as the module's own line.
        const size_t n = std::min(line.size(), room);
        std::memcpy(buffer, line.data(), n);
        buffer[n] = 0;
        Put(file, buffer);
    }
}

// ---- saving ---------------------------------------------------------------------------------------

bool GuVerboseSaveConfiguration(const GWCHAR* path, bool setAsConfigPath)
{
    GuVerboseManager* manager = CurrentVerboseManager();
    if (!manager)
        return false;
    // Held until the function returns, so it covers choosing the target, composing the text, the
    // commit and the change of the configuration path.
    std::lock_guard<std::recursive_mutex> control(VerboseManagerAccess::Control(*manager));
    // A null or empty path means the manager's present configuration path. If that is empty too,
    // there is nowhere to save and the result is false.
    const GuString target = (path && path[0]) ? GuString(path) : GuString(manager->GetVerboseConfigPathName());
    if (target.IsEmpty())
        return false;
    DUVURO_TRACE(3, g_VerboseModuleVerbose, u"Saving verbose configuration in %s ...",
                 static_cast<const GWCHAR*>(target));
    // The text is first composed in memory and goes to the target only with CommitModifications,
    // so a failure while composing leaves an existing configuration file as it was.
    GuVerboseFiler file;
    if (!file.Create(false, 1024) || !GuVerboseWriteConfiguration(&file, manager)) {
        DUVURO_TRACE(0, g_VerboseModuleVerbose, u"Failed to generate file in memory");
        return false;
    }
    // The tree and settings were written as narrow text, and the file is committed in the matching
    // ANSI encoding.
    if (!file.CommitModifications(target, GuMemFile::EncodingAnsi, 0)) {
        DUVURO_TRACE(0, g_VerboseModuleVerbose, u"Failed to commit file modification");
        return false;
    }
    DUVURO_TRACE(3, g_VerboseModuleVerbose, u"%s generated successfully", static_cast<const GWCHAR*>(target));
    // Reached only after a successful commit, so the manager is not pointed at a file that could
    // not be saved.
    if (setAsConfigPath)
        manager->SetVerboseConfigPathName(target);
    return true;
}
