// The variable manager: records, lookup with aliases and environment import,
// assignment, expansion of references, the computed date and time variables,
// notification callbacks and the public listings.
#include "duvuro/guvariablemanager.h"

#include <climits>
#include <cstring>
#include <string>

#include "duvuro/detail/gusecretmask.h"
#include "duvuro/detail/gutext.h"
#include "duvuro/detail/gutrace.h"
#include "duvuro/guformat.h"
#include "duvuro/gumem.h"
#include "duvuro/gunumber.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/os/guos.h"

namespace {

const char kTraceFile[] = "duvuro/src/duvuro/guvariablemanager.cpp";

// Process-wide: an environment import never starts another one, and an
// alias is resolved one step at a time, never through the same lookup again.
bool s_importInProgress = false;
bool s_aliasInProgress = false;
bool s_realAliasInProgress = false;
// An imported alias hands its target over one step at a time: inside a
// handover the variable that receives it may be such an alias too, and
// aliases naming each other would hand over without end.
bool s_handoverInProgress = false;

constexpr unsigned kAliasBits = GU_VARSTATUS_ALIAS | GU_VARSTATUS_HIDDENALIAS;
constexpr unsigned kPathBits = GU_VARSTATUS_PATH | GU_VARSTATUS_PATH2;

// The longest expansion, the Windows limit of an environment value. No real
// value comes near it, but values that name each other several times
// multiply at each assignment (four of them reach hundreds of thousands of
// units, and a read then takes seconds); past the limit an expansion fails
// as a whole instead of being cut.
constexpr size_t kMaxExpansion = 32767;

// The references one expansion may resolve, nested ones included. A length
// limit alone does not bound the work: a reference to a long chain of
// variables costs the whole chain each time, so a short text can make
// millions of lookups while its result stays small. As many as the units an
// expansion may hold; a real value resolves a few dozen.
constexpr unsigned kMaxReferences = 32767;

// GetExpandedVariable's answer for an expansion that failed (too long, too
// much work, or memory ran out), as opposed to -1 for a value that is not
// there.
constexpr int kExpansionFailed = -2;

// The nesting of expansions on this thread and the references resolved
// since the outermost one began; parents and environment imports count into
// the same budget.
thread_local unsigned t_expansionDepth = 0;
thread_local unsigned t_referencesResolved = 0;

class ExpansionScope {
public:
    ExpansionScope()
    {
        if (t_expansionDepth++ == 0)
            t_referencesResolved = 0;
    }
    ~ExpansionScope() { --t_expansionDepth; }
    ExpansionScope(const ExpansionScope&) = delete;
    ExpansionScope& operator=(const ExpansionScope&) = delete;
};

} // namespace

namespace {

bool IsNameChar(GWCHAR c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Names compared case-blind from their end: names of one family share their
// beginning ("GU_", a numbered series), so most differ in the last units.
bool SameName(const GWCHAR* stored, size_t storedLength, const GWCHAR* name, size_t length)
{
    if (storedLength != length)
        return false;
    for (size_t i = length; i-- > 0;)
        if (stored[i] != name[i] && GuWToLower(stored[i]) != GuWToLower(name[i]))
            return false;
    return true;
}

bool HasReference(const GWCHAR* text)
{
    for (; *text; ++text)
        if (*text == u'%' || *text == u'$')
            return true;
    return false;
}

// The string becomes n units at p (p must not lie in s).
bool SetText(GuString& s, const GWCHAR* p, size_t n)
{
    if (n == 0) {
        s.Empty();
        return true;
    }
    if (n > size_t(INT_MAX - 2))
        return false;
    GWCHAR* buffer = s.GetBuffer(n);
    if (!buffer)
        return false;
    std::memcpy(buffer, p, n * sizeof(GWCHAR));
    buffer[n] = 0;
    s.ReleaseBuffer(n);
    return true;
}

// A name taken out of a text, terminated, without a heap block for the
// usual short names.
class NameText {
public:
    NameText(const NameText&) = delete;
    NameText& operator=(const NameText&) = delete;
    NameText(const GWCHAR* p, size_t n)
    {
        if (p[n] == 0) {
            m_p = p;
        } else if (n < sizeof(m_inline) / sizeof(m_inline[0])) {
            std::memcpy(m_inline, p, n * sizeof(GWCHAR));
            m_inline[n] = 0;
            m_p = m_inline;
        } else {
            m_long = GuString(p, int(n));
            m_p = m_long;
        }
    }
    operator const GWCHAR*() const { return m_p; }

private:
    GWCHAR m_inline[128];
    GuString m_long;
    const GWCHAR* m_p;
};

// The forms of the computed names' values.
enum class ComputedForm { TimeText, DateText, TimeStr, DateStr };

// The four names whose values are the local time of their read.
const struct {
    const GWCHAR* name;
    size_t length;
    ComputedForm form;
} kComputedNames[] = {
    {u"GU_TIME_TEXT", 12, ComputedForm::TimeText},
    {u"GU_DATE_TEXT", 12, ComputedForm::DateText},
    {u"GU_TIME_STR", 11, ComputedForm::TimeStr},
    {u"GU_DATE_STR", 11, ComputedForm::DateStr},
};

// The clock of the computed names; tests put one of their own in its place.
duvuro::detail::WallClock g_wallClock = nullptr;

int64_t WallSecondsNow() { return g_wallClock ? g_wallClock() : duvuro::os::WallSeconds(); }

// The "C" locale's names, so that the text never depends on the platform's
// locale.
const GWCHAR* const kDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                    u"Thursday", u"Friday", u"Saturday"};
const GWCHAR* const kMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                       u"July",    u"August",   u"September", u"October", u"November", u"December"};

// The computed value of name into out (32 units): "%H%M%S", "%y%m%d",
// "%H:%M:%S" or "%A %B %d %Y" of the local time now. -1 for any other name
// or when the local time cannot be had.
int FormatComputedVariable(const GuString& name, GWCHAR* out)
{
    const ComputedForm* form = nullptr;
    for (const auto& c : kComputedNames)
        if (SameName(c.name, c.length, name, size_t(name.GetLength())))
            form = &c.form;
    if (!form)
        return -1;
    duvuro::os::LocalTime t;
    if (!duvuro::os::LocalTimeOf(WallSecondsNow(), &t))
        return -1;
    int n = -1;
    switch (*form) {
    case ComputedForm::TimeText:
        n = GuFormatW(out, 32, u"%02d%02d%02d", t.hour, t.minute, t.second);
        break;
    case ComputedForm::DateText:
        n = GuFormatW(out, 32, u"%02d%02d%02d", t.year % 100, t.month, t.day);
        break;
    case ComputedForm::TimeStr:
        n = GuFormatW(out, 32, u"%02d:%02d:%02d", t.hour, t.minute, t.second);
        break;
    case ComputedForm::DateStr: {
        const GWCHAR* day = (t.weekday >= 0 && t.weekday < 7) ? kDayNames[t.weekday] : u"";
        const GWCHAR* month = (t.month >= 1 && t.month <= 12) ? kMonthNames[t.month - 1] : u"";
        n = GuFormatW(out, 32, u"%s %s %02d %d", day, month, t.day, t.year);
        break;
    }
    }
    return (n < 0 || n > 31) ? -1 : n;
}

// The canonical form of a path for joining (a relative text kept relative)
// into out; false when it cannot be had.
bool CanonicalJoined(const GuString& path, GuString* out)
{
    GWCHAR* canonical = static_cast<GWCHAR*>(GuMemAlloc((size_t(path.GetLength()) + 3) * sizeof(GWCHAR)));
    if (!canonical)
        return false;
    const bool ok = duvuro::detail::PathCanonicalizeJoined(canonical, path);
    if (ok)
        *out = canonical;
    GuMemFree(canonical);
    return ok;
}

} // namespace

// ---- the expansion buffer -------------------------------------------------------------------

// Grows up to kMaxExpansion units, so that no expanded value is ever cut:
// a longer one fails; always terminated.
class GuVariableManager::Output {
public:
    Output() { m_inline[0] = 0; }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { GuMemFree(m_heap); }

    void Put(const GWCHAR* p, size_t n)
    {
        if (n == 0 || m_failed)
            return;
        if (n > kMaxExpansion - m_length) {
            m_failed = true;
            return;
        }
        if (m_length + n + 1 > m_capacity && !Grow(m_length + n + 1))
            return;
        GWCHAR* data = Data();
        std::memcpy(data + m_length, p, n * sizeof(GWCHAR));
        m_length += n;
        data[m_length] = 0;
    }
    void Put(GWCHAR c) { Put(&c, 1); }

    GWCHAR* Data() { return m_heap ? m_heap : m_inline; }
    size_t Length() const { return m_length; }
    bool Failed() const { return m_failed; }

private:
    bool Grow(size_t need)
    {
        size_t capacity = m_capacity * 2;
        if (capacity < need)
            capacity = need;
        if (capacity > kMaxExpansion + 1)
            capacity = kMaxExpansion + 1;
        GWCHAR* block = static_cast<GWCHAR*>(GuMemRealloc(m_heap, capacity * sizeof(GWCHAR)));
        if (!block) {
            m_failed = true;
            return false;
        }
        if (!m_heap)
            std::memcpy(block, m_inline, (m_length + 1) * sizeof(GWCHAR));
        m_heap = block;
        m_capacity = capacity;
        return true;
    }

    GWCHAR m_inline[256];
    GWCHAR* m_heap = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 256;
    bool m_failed = false;
};

// ---- life cycle ---------------------------------------------------------------------------------

GuVariableManager::GuVariableManager() = default;

GuVariableManager::GuVariableManager(const GuVariableManager& other) { CopyFrom(other); }

GuVariableManager& GuVariableManager::operator=(const GuVariableManager& other)
{
    if (this != &other) {
        Terminate();
        m_callbacks.RemoveAll();
        m_fetched.RemoveAll();
        CopyFrom(other);
    }
    return *this;
}

GuVariableManager::~GuVariableManager()
{
    m_pParent = nullptr;
    Terminate();
    m_callbacks.RemoveAll();
    m_fetched.RemoveAll();
}

void GuVariableManager::CopyFrom(const GuVariableManager& other)
{
    for (auto* node = other.m_variables.GetHead(); node; node = node->next) {
        tagGuEnvVarStr* record = new (std::nothrow) tagGuEnvVarStr(*node->data);
        if (!record)
            continue;
        if (!m_variables.AddTail(record))
            delete record;
    }
    for (auto* node = other.m_callbacks.GetHead(); node; node = node->next)
        m_callbacks.AddTail(node->data);
    m_fetched = other.m_fetched;
    m_pParent = other.m_pParent;
    m_bSilent = other.m_bSilent;
}

void GuVariableManager::Terminate()
{
    for (auto* node = m_variables.GetHead(); node; node = node->next)
        delete node->data;
    m_variables.RemoveAll();
}

// ---- lookup -------------------------------------------------------------------------------------------

tagGuEnvVarStr* GuVariableManager::FindRecord(const GWCHAR* name, size_t length) const
{
    if (!name || length == 0)
        return nullptr;
    for (auto* node = m_variables.GetHead(); node; node = node->next) {
        tagGuEnvVarStr* record = node->data;
        if (SameName(record->name, size_t(record->name.GetLength()), name, length))
            return record;
    }
    return nullptr;
}

tagGuEnvVarStr* GuVariableManager::GetVariableData(const GWCHAR* name, unsigned status)
{
    if (!name || !name[0])
        return nullptr;
    tagGuEnvVarStr* record = FindRecord(name, GuWcsLen(name));
    if (record) {
        if (!(record->status & kAliasBits) || s_aliasInProgress)
            return record;
        // The target's name is copied: the lookup may import and assign.
        GuString target(record->value);
        s_aliasInProgress = true;
        tagGuEnvVarStr* found = GetVariableData(target, 0);
        s_aliasInProgress = false;
        if (found)
            return found;
    }
    // No record, or an alias whose target is nowhere: the environment, under
    // the name asked for.
    std::u16string environment;
    if (s_importInProgress || !duvuro::os::EnvGet(name, &environment) || environment.empty())
        return nullptr;
    s_importInProgress = true;
    m_bSilent = true;
    const bool added = AddVariable(name, environment.c_str(), (status & ~kAliasBits) | GU_VARSTATUS_IMPORTED);
    m_bSilent = false;
    tagGuEnvVarStr* imported = added ? GetVariableData(name, 0) : nullptr;
    if (imported)
        OnVariableModification(imported);
    s_importInProgress = false;
    return imported;
}

const GWCHAR* GuVariableManager::GetVariable(const GWCHAR* name, bool expand)
{
    if (!name)
        return nullptr;
    return FetchVariable(name, GuWcsLen(name), expand);
}

const GWCHAR* GuVariableManager::FetchVariable(const GWCHAR* text, size_t length, bool expand, bool* failed)
{
    if (length == 0)
        return nullptr;
    NameText name(text, length);
    tagGuEnvVarStr* record = GetVariableData(name, 0);
    if (!record)
        return m_pParent ? m_pParent->FetchVariable(name, length, expand, failed) : nullptr;
    if (record->status & kAliasBits) {
        // The second link of a chain.
        GuString target(record->value);
        record = GetVariableData(target, 0);
        if (!record)
            return nullptr;
    }
    if (record->status & GU_VARSTATUS_DEFAULT) {
        record->status &= ~unsigned(GU_VARSTATUS_DEFAULT);
        std::u16string environment;
        if (duvuro::os::EnvGet(name, &environment) && !environment.empty())
            AssignVariable(record, environment.c_str());
    }
    if (record->value.IsEmpty())
        return nullptr;
    if (!expand)
        return record->value;
    const int expanded = GetExpandedVariable(record);
    if (expanded < 0) {
        if (failed && expanded == kExpansionFailed)
            *failed = true;
        return nullptr;
    }
    return record->expansion;
}

tagGuEnvVarStr* GuVariableManager::GetRealVariableData(const GWCHAR* name)
{
    if (!name)
        return nullptr;
    tagGuEnvVarStr* record = FindRecord(name, GuWcsLen(name));
    if (!record || !(record->status & kAliasBits) || s_realAliasInProgress)
        return record;
    GuString target(record->value);
    s_realAliasInProgress = true;
    tagGuEnvVarStr* found = GetVariableData(target, 0);
    s_realAliasInProgress = false;
    return found;
}

const GWCHAR* GuVariableManager::GetRealVariableName(const GWCHAR* name)
{
    if (!name)
        return nullptr;
    tagGuEnvVarStr* record = FindRecord(name, GuWcsLen(name));
    if (record && (record->status & GU_VARSTATUS_ALIAS))
        return record->value;
    return name;
}

unsigned GuVariableManager::GetVariableStatus(const GWCHAR* name)
{
    tagGuEnvVarStr* record = GetVariableData(name, 0);
    return record ? record->status : 0;
}

bool GuVariableManager::SetVariableStatus(const GWCHAR* name, unsigned status)
{
    tagGuEnvVarStr* record = GetVariableData(name, status);
    if (!record)
        return false;
    record->status |= status;
    return true;
}

const GWCHAR* GuVariableManager::GetExpandedPath(const GWCHAR* name)
{
    const GWCHAR* value = GetVariable(name, true);
    if (!value)
        return nullptr;
    // Only a record of this manager is rewritten, never a parent's.
    tagGuEnvVarStr* record = nullptr;
    for (auto* node = m_variables.GetHead(); node && !record; node = node->next)
        if (static_cast<const GWCHAR*>(node->data->expansion) == value)
            record = node->data;
    if (!record)
        return nullptr;
    GuString& expansion = record->expansion;
    if (expansion.IsEmpty())
        return expansion;
    GuPathNormalizeW(expansion.GetUnicodeBuffer());
    expansion.ReleaseBuffer();
    GuString canonical;
    if (!CanonicalJoined(expansion, &canonical))
        return nullptr;
    expansion = canonical;
    return expansion;
}

// ---- expansion ------------------------------------------------------------------------------------

bool GuVariableManager::IsFetched(const GuString& name) const
{
    for (size_t i = 0; i < m_fetched.GetSize(); ++i)
        if (GuWcsICmp(m_fetched[i], name) == 0)
            return true;
    return false;
}

bool GuVariableManager::AddFetchedVariable(const GuString& name) { return m_fetched.Add(name) >= 0; }

void GuVariableManager::RemoveFetchedVariable(const GuString& name)
{
    for (size_t i = m_fetched.GetSize(); i-- > 0;)
        if (GuWcsICmp(m_fetched[i], name) == 0) {
            m_fetched.RemoveAt(int(i));
            return;
        }
}

int GuVariableManager::Expand(const GWCHAR* source, Output& out, const GWCHAR* selfName, const GWCHAR* selfValue,
                              bool failOnUnknown)
{
    if (!source)
        return -1;
    ExpansionScope scope;
    const bool self = selfName && selfValue;
    bool havePrevious = false;
    size_t previousOutput = 0;
    const GWCHAR* p = source;
    while (*p) {
        const size_t before = out.Length();
        const GWCHAR* token = p;
        const GWCHAR* name = nullptr;
        size_t nameLength = 0;
        bool reference = false;
        if (*p == u'%' || (*p == u'$' && p[1] == u'{')) {
            const bool percent = *p == u'%';
            name = p + (percent ? 1 : 2);
            const GWCHAR* close = GuWcsChr(name, percent ? u'%' : u'}');
            if (!close) {
                // Unclosed: the rest of the text stays as written.
                out.Put(p, GuWcsLen(p));
                break;
            }
            nameLength = size_t(close - name);
            p = close + 1;
            reference = true;
        } else if (*p == u'$') {
            name = p + 1;
            const GWCHAR* end = name;
            while (IsNameChar(*end))
                ++end;
            nameLength = size_t(end - name);
            p = nameLength ? end : p + 1;
            reference = true;
        } else {
            if (*p == u';' && self && havePrevious && previousOutput == 0) {
                // The separator after a self-reference whose previous value
                // was empty; the rest of the value being assigned is shown.
                DUVURO_TRACE(5, g_VerboseModuleVariables, u"[EXPANDVAR] empty entry detected from %s\n",
                             DUVURO_MASKED_VALUE(selfName, p));
            } else {
                out.Put(*p);
            }
            ++p;
        }
        if (reference) {
            const size_t tokenLength = size_t(p - token);
            if (nameLength == 0) {
                out.Put(token, tokenLength);
            } else if (self && GuWcsNCmp(name, selfName, nameLength) == 0 && selfName[nameLength] == 0) {
                out.Put(selfValue, GuWcsLen(selfValue));
            } else {
                // A value that could not be expanded ends this expansion too:
                // taken as unknown, its reference would stay as written, and
                // each outer reference would redo the failing work.
                if (++t_referencesResolved > kMaxReferences)
                    return -1;
                bool failed = false;
                const GWCHAR* value = FetchVariable(name, nameLength, true, &failed);
                if (failed)
                    return -1;
                if (value)
                    out.Put(value, GuWcsLen(value));
                else if (failOnUnknown)
                    return 0;
                else
                    out.Put(token, tokenLength);
            }
        }
        if (out.Failed())
            return -1;
        previousOutput = out.Length() - before;
        havePrevious = true;
    }
    if (out.Failed())
        return -1;
    return int(out.Length() + 1);
}

int GuVariableManager::ExpandVariable(const GWCHAR* source, GWCHAR* destination, int room, const GWCHAR* selfName,
                                      const GWCHAR* selfValue, bool failOnUnknown)
{
    if (!source)
        return -1;
    if (!selfName || !selfValue)
        selfName = selfValue = nullptr;
    // The destination is written once the expansion is complete, so it may
    // be the source itself; a room of 0 or less is never written.
    Output out;
    const int result = Expand(source, out, selfName, selfValue, failOnUnknown);
    if (destination && room > 0) {
        size_t n = result > 0 ? out.Length() : 0;
        if (n > size_t(room - 1))
            n = size_t(room - 1);
        std::memcpy(destination, out.Data(), n * sizeof(GWCHAR));
        destination[n] = 0;
    }
    return result;
}

int duvuro::detail::ExpandVariableText(GuVariableManager& manager, const GWCHAR* source, GuString& out,
                                       const GWCHAR* selfName, const GWCHAR* selfValue, bool failOnUnknown)
{
    if (!source)
        return -1;
    if (!selfName || !selfValue)
        selfName = selfValue = nullptr;
    GuVariableManager::Output text;
    const int result = manager.Expand(source, text, selfName, selfValue, failOnUnknown);
    if (result > 0 && !SetText(out, text.Data(), text.Length()))
        return -1;
    return result;
}

duvuro::detail::WallClock duvuro::detail::SetWallClockForTests(WallClock clock)
{
    const WallClock previous = g_wallClock;
    g_wallClock = clock;
    return previous;
}

bool GuVariableManager::ExpandStoredValue(tagGuEnvVarStr* record, bool* failed)
{
    if (!HasReference(record->value)) {
        record->expansion = record->value;
        return true;
    }
    // Copies: the guard entry must match what is removed, and the value may
    // be rewritten by what the expansion reads.
    GuString name(record->name);
    if (IsFetched(name))
        return false;
    if (!AddFetchedVariable(name)) {
        if (failed)
            *failed = true;
        return false;
    }
    GuString source(record->value);
    Output out;
    const int result = Expand(source, out, nullptr, nullptr, false);
    RemoveFetchedVariable(name);
    if (result > 0 && SetText(record->expansion, out.Data(), out.Length()))
        return true;
    if (failed)
        *failed = true;
    return false;
}

int GuVariableManager::GetExpandedVariable(tagGuEnvVarStr* record)
{
    GWCHAR computed[32];
    const int length = FormatComputedVariable(record->name, computed);
    if (length >= 0) {
        record->value = computed;
        record->expansion = computed;
        return length;
    }
    bool failed = false;
    if (!ExpandStoredValue(record, &failed))
        return failed ? kExpansionFailed : -1;
    if (!record->expansion.IsEmpty() && (record->status & kPathBits)) {
        GWCHAR* text = record->expansion.GetUnicodeBuffer();
        for (GWCHAR* c = text; *c; ++c)
            if (*c == u'/')
                *c = u'\\';
        // A path that cannot be made canonical has no value, rather than a
        // partly resolved one.
        GuString canonical;
        if (!CanonicalJoined(record->expansion, &canonical) || canonical.IsEmpty())
            return -1;
        record->expansion = canonical;
    }
    return record->expansion.GetLength();
}

// ---- assignment --------------------------------------------------------------------------------

bool GuVariableManager::AssignVariable(tagGuEnvVarStr* record, const GWCHAR* value)
{
    if (!value)
        return true;
    // The previous value is read from a copy: the expansion may read the
    // variable itself under another spelling and rewrite it.
    GuString selfName(record->name);
    GuString selfValue(record->value);
    Output out;
    const int result = Expand(value, out, selfName, selfValue, false);
    // An expansion that fails (too long, or out of memory) leaves the record
    // as it was: stored as given, a value that names the variable itself
    // would lose the previous value it stood for.
    if (result <= 0 || !SetText(record->expansion, out.Data(), out.Length()))
        return false;
    record->value = record->expansion;
    return true;
}

bool GuVariableManager::AssignAndNotify(tagGuEnvVarStr* record, const GWCHAR* value, unsigned status)
{
    if (!value) {
        if (!record->value.IsEmpty())
            DUVURO_TRACE(4, g_VerboseModuleVariables, u"[EMPTYVAR] %s from %s\n",
                         static_cast<const GWCHAR*>(record->name), DUVURO_MASKED_VALUE(record->name, record->value));
        record->value.Empty();
        record->expansion.Empty();
        return true;
    }
    bool changed = false;
    if (GuWcsCmp(value, record->value) != 0) {
        GuString before(record->value);
        if (!AssignVariable(record, value))
            return false;
        changed = record->value != before;
    }
    if (!(status & GU_VARSTATUS_DEFAULT))
        record->status &= ~unsigned(GU_VARSTATUS_DEFAULT);
    if (changed && !m_bSilent)
        OnVariableModification(record);
    return true;
}

bool GuVariableManager::AddVariable(const GWCHAR* name, const GWCHAR* value, unsigned status)
{
    if (!name)
        return false;
    // Copies of both texts: either may point into a record that the
    // assignment rewrites (setting a variable from its own expanded value).
    const GuString nameText(name);
    const bool hasValue = value != nullptr;
    const GuString valueText(hasValue ? value : u"");
    const GWCHAR* given = hasValue ? static_cast<const GWCHAR*>(valueText) : nullptr;

    tagGuEnvVarStr* record = GetVariableData(nameText, status);
    const bool created = record == nullptr;
    if (record) {
        if (status & GU_VARSTATUS_DEFAULT) {
            DUVURO_TRACE(4, g_VerboseModuleVariables, u"[KEEPVAR] %s=%s (%s)\n", static_cast<const GWCHAR*>(nameText),
                         DUVURO_MASKED_VALUE(nameText, record->value),
                         DUVURO_MASKED_VALUE(nameText, record->expansion));
            return true;
        }
        if ((record->status & kAliasBits) && (record->status & GU_VARSTATUS_IMPORTED) && hasValue &&
            !s_handoverInProgress) {
            // An imported alias hands its target over to a variable named by
            // the new value and becomes an ordinary variable.
            GuString oldValue(record->value);
            s_handoverInProgress = true;
            AddVariable(valueText, oldValue, record->status);
            s_handoverInProgress = false;
            record->name = nameText;
            record->value = valueText;
            record->status = status;
            record->expansion.Empty();
            DUVURO_TRACE(3, g_VerboseModuleVariables, u"[ADDSYSVAR] %s=%s (%s)\n", static_cast<const GWCHAR*>(nameText),
                         DUVURO_MASKED_VALUE(nameText, record->value),
                         DUVURO_MASKED_VALUE(nameText, record->expansion));
        }
    } else {
        record = new (std::nothrow) tagGuEnvVarStr;
        if (!record)
            return false;
        record->name = nameText;
        record->status = status;
        if (!m_variables.AddTail(record)) {
            delete record;
            return false;
        }
    }
    const GuString before(record->value);
    if (!AssignAndNotify(record, given, 0)) {
        // A value that cannot be stored leaves the manager as it was.
        if (created && m_variables.Remove(record))
            delete record;
        return false;
    }
    if (hasValue && !valueText.IsEmpty() && valueText != before) {
        if (created)
            DUVURO_TRACE(3, g_VerboseModuleVariables, u"[ADDVAR] %s=%s (%s)\n", static_cast<const GWCHAR*>(nameText),
                         DUVURO_MASKED_VALUE(nameText, given), DUVURO_MASKED_VALUE(nameText, record->expansion));
        else
            DUVURO_TRACE(3, g_VerboseModuleVariables, u"[UPDATEVAR] %s=%s (%s)\n", static_cast<const GWCHAR*>(nameText),
                         DUVURO_MASKED_VALUE(nameText, given), DUVURO_MASKED_VALUE(nameText, record->expansion));
    }
    return true;
}

// ---- callbacks ----------------------------------------------------------------------------------

bool GuVariableManager::RegisterNotificationCallback(GuVariableNotificationCallback callback)
{
    if (!callback)
        return false;
    for (auto* node = m_callbacks.GetHead(); node; node = node->next)
        if (node->data == callback)
            return true;
    return m_callbacks.AddTail(callback);
}

bool GuVariableManager::UnregisterNotificationCallback(GuVariableNotificationCallback callback)
{
    if (!callback)
        return false;
    for (auto* node = m_callbacks.GetHead(); node; node = node->next)
        if (node->data == callback) {
            m_callbacks.RemoveNode(node);
            return true;
        }
    return false;
}

void GuVariableManager::OnVariableModification(tagGuEnvVarStr* record)
{
    if (!record || m_callbacks.IsEmpty())
        return;
    // A callback may register or unregister callbacks and change variables,
    // so the walk goes over a snapshot and the callbacks get copies.
    GuArrayTempl<GuVariableNotificationCallback> snapshot;
    for (auto* node = m_callbacks.GetHead(); node; node = node->next)
        snapshot.Add(node->data);
    const GuString name(record->name);
    const GuString value(record->value);
    for (size_t i = 0; i < snapshot.GetSize(); ++i) {
        GuVariableNotificationCallback callback = snapshot[i];
        bool registered = false;
        for (auto* node = m_callbacks.GetHead(); node && !registered; node = node->next)
            registered = node->data == callback;
        if (registered && !callback(name, value))
            UnregisterNotificationCallback(callback);
    }
}

// ---- public listings ----------------------------------------------------------------------------

bool GuVariableManager::RootMode() { return GuVariableExtractBoolean(GetVariable(u"GU_ROOTMODE", true), false); }

namespace {

// Every variable that is not private, imported ones included, with its real
// value: the listings hand values to their caller. Whoever writes them out
// masks them (duvuro::detail::MaskedVariableValue).
bool IsPublic(const tagGuEnvVarStr* record, bool rootMode)
{
    return rootMode || !(record->status & GU_VARSTATUS_PRIVATE);
}

} // namespace

int GuVariableManager::GetPublicVariableList(GuEnvVariableStr** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    const bool rootMode = RootMode();
    size_t count = 0;
    for (auto* node = m_variables.GetHead(); node; node = node->next)
        if (IsPublic(node->data, rootMode))
            ++count;
    if (count == 0 || count > size_t(INT_MAX))
        return 0;
    GuEnvVariableStr* list = static_cast<GuEnvVariableStr*>(GuMemAlloc(count * sizeof(GuEnvVariableStr)));
    if (!list)
        return 0;
    size_t i = 0;
    for (auto* node = m_variables.GetHead(); node; node = node->next)
        if (IsPublic(node->data, rootMode))
            list[i++] = GuEnvVariableStr{node->data->name, node->data->value, node->data->status};
    *out = list;
    return int(count);
}

int GuVariableManager::GetPublicVariableArray(GuTemplateArray<GuVarDefStr, GuCRTAllocator>& out)
{
    out.RemoveAll();
    const bool rootMode = RootMode();
    for (auto* node = m_variables.GetHead(); node; node = node->next) {
        if (!IsPublic(node->data, rootMode))
            continue;
        GuVarDefStr item;
        item.name = node->data->name;
        item.value = node->data->value;
        item.status = node->data->status;
        if (out.Add(item) < 0) {
            out.RemoveAll();
            return 0;
        }
    }
    return int(out.GetSize());
}

// ---- the configuration file -----------------------------------------------------------------

void GuVariableManager::LoadFromXml(GuXmlDocument* document)
{
    if (!document)
        return;
    GuXmlNode* library = document->GetNode(u"Section", u"Name", u"duvuro", false);
    GuXmlNode* section = library ? library->GetNode(u"Section", u"Name", u"variables", false) : nullptr;
    if (!section)
        return;
    for (GuXmlNode* item = section->GetFirstNode(GU_XMLNODE_ELEMENT); item;
         item = item->GetNextSiblingNode(GU_XMLNODE_ELEMENT)) {
        const GWCHAR* name = item->GetAttribute(u"Name");
        if (!name)
            continue;
        const GWCHAR* status = item->GetAttribute(u"Status");
        AddVariable(name, item->GetAttribute(u"Value"),
                    status ? unsigned(GuStrToIntExW(status, 16)) : unsigned(GU_VARSTATUS_USER2));
    }
}
