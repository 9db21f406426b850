// Error records, the last-error slot and the error-code texts.
#include "duvuro/guerrobj.h"

#include <cerrno>
#include <new>

#include "duvuro/detail/gutrace.h"
#include "duvuro/localization/gulocutl.h"

// Builds error records and keeps the latest one in a static slot that owns it. The setter
// functions go through the Make helpers to a GuErrObj constructor, which fills in the message and
// then stores the record with SetLastError, deleting the one before it. Queries read that slot and
// filter by severity, while cascading extends the record already held there. A second slot lets
// one record be set aside and brought back. Descriptions are put together on demand from message
// and code, the code's text coming from a table by way of the localizer.
GuErrObj* GuErrObj::m_pLastErrObj = nullptr;
// Owns at most one set-aside record. Both slots are constant-initialized, so a record made while
// another unit's statics are being constructed finds them null.
GuErrObj* GuErrObj::m_pBackupErrObj = nullptr;

namespace {

// The location under which a new last error is traced: always this line,
// wherever the trace stands.
const char kTraceFile[] = "duvuro/src/duvuro/guerrobj.cpp";
const int kLastErrorTraceLine = 244;

// Flags of 0 mean the record is neither output nor thrown. The caller gets a borrowed pointer,
// since the constructor has already handed the record to the last-error slot.
GuErrObj* MakeWithCode(GuErrObj::Severity severity, int code, const GWCHAR* format, va_list* args)
{
    // When the allocation gives null the constructor does not run, so the previous last error
    // stays in its slot.
    return new (std::nothrow) GuErrObj(severity, code, 0, format, args);
}

GuErrObj* MakeWithoutCode(GuErrObj::Severity severity, const GWCHAR* format, va_list* args)
{
    // This constructor takes its flags last, after the argument list, unlike the one with a code.
    return new (std::nothrow) GuErrObj(severity, format, args, 0);
}

GuErrObj* MakeWithCodeV(GuErrObj::Severity severity, int code, const GWCHAR* format, va_list args)
{
    // The constructor wants a va_list*. Where va_list is an array type, a parameter of that type
    // decays to a pointer and &args would have the wrong type, so the address is taken of a real
    // local copy. The caller's list is also left unread.
    va_list copy;
    va_copy(copy, args);
    GuErrObj* record = MakeWithCode(severity, code, format, &copy);
    va_end(copy);
    return record;
}

GuErrObj* MakeWithoutCodeV(GuErrObj::Severity severity, const GWCHAR* format, va_list args)
{
    // A local copy for the same reason as in MakeWithCodeV: its address is a true va_list*.
    va_list copy;
    va_copy(copy, args);
    GuErrObj* record = MakeWithoutCode(severity, format, &copy);
    va_end(copy);
    return record;
}

// The GuError_ forms: the code -32768 stands for "no code".
GuErrObj* MakeEitherV(GuErrObj::Severity severity, int code, const GWCHAR* format, va_list args)
{
    // The choice also affects an empty format: the route without a code still runs it through
    // FormatV, the route with a code stores it as plain text.
    return code == GuErrObj::NO_ERROR_CODE ? MakeWithoutCodeV(severity, format, args)
                                           : MakeWithCodeV(severity, code, format, args);
}

// The record's code as it is stored (-32768 when it has none); 0 for no
// record.
int CodeOfLast(GuErrObj* record)
{
    if (!record)
        return 0;
    // GetErrorCode leaves its argument alone when the record has no code, so this starting value
    // is what is then returned. A result of 0 can mean no record or a record whose code is 0.
    int code = GuErrObj::NO_ERROR_CODE;
    record->GetErrorCode(code);
    return code;
}

// Maps the platform's error numbers onto the library's own codes, so that records carry the same
// code whatever number the platform uses; ENOENT, for example, gives 25.
int ErrnoToErrorCode(int number)
{
    switch (number) {
    case ENOENT:
        return GU_ERR_NO_SUCH_ENTRY;
    case EIO:
        return GU_ERR_IO;
    case ENOMEM:
        return GU_ERR_OUT_OF_MEMORY;
    case EACCES:
        return GU_ERR_ACCESS_DENIED;
    case EBUSY:
        return GU_ERR_BUSY;
    case EEXIST:
        return GU_ERR_EXISTS;
    case ENOSPC:
        return GU_ERR_NO_SPACE;
    case ENAMETOOLONG:
        return GU_ERR_NAME_TOO_LONG;
    case ENOTEMPTY:
        return GU_ERR_NOT_EMPTY;
    case ELOOP:
        return GU_ERR_LIMIT_EXCEEDED;
    // Numbers without a case, 0 included, end up here as code 15.
    default:
        return GU_ERR_CATASTROPHIC;
    }
}

// The table of ErrCodeToStr.
const struct {
    // Each code has one row, so the order of the rows does not affect the lookup. A code left out
    // of the table gets the "Unsupported error code" text.
    GuErrorCode code;
    // The source text handed to the localizer when the row matches, not the final wording.
    const GWCHAR* text;
} kCodeTexts[] = {
    {GU_ERR_RESULT_TRUNCATED, u"Returned value has been truncated."},
    {GU_ERR_RESULT_EMPTY, u"Empty result."},
    {GU_ERR_RESULT_NOT_FOUND, u"The requested data was not found."},
    {GU_ERR_ALREADY_DONE, u"The request operation has been already done."},
    {GU_ERR_LOAD_FAILED, u"The request loading operation failed."},
    {GU_ERR_NOT_INITIALIZED,
     u"The feature or object has been not initialized or the initialization has been not done properly yet."},
    {GU_ERR_NOT_FOUND, u"The requested data was not found."},
    {GU_ERR_INVALID_ARGUMENT, u"One of the input argument is not properly defined."},
    {GU_ERR_UNSUPPORTED, u"An unsupported error occurred."},
    {GU_ERR_TRUNCATED, u"Returned value has been truncated."},
    {GU_ERR_EMPTY, u"Empty result."},
    {GU_ERR_OPEN_FAILED, u"Failed to open file."},
    {GU_ERR_OUT_OF_MEMORY, u"Ran out of memory."},
    {GU_ERR_CANCELED, u"The operation was canceled by the user."},
    {GU_ERR_NOT_SAVED, u"Data was not saved."},
    {GU_ERR_REFUSED, u"Operation has been refused."},
    {GU_ERR_PARSE_FAILED, u"Parsing operation failed."},
    {GU_ERR_CATASTROPHIC, u"Catastrophic error."},
    {GU_ERR_INVALID_DATA, u"Invalid or incorrect information."},
    {GU_ERR_WRITE_FAILED, u"A disk error occurred during a write operation."},
    {GU_ERR_SKIPPED, u"The requested operation has been skipped."},
    {GU_ERR_NOT_SUPPORTED, u"This function is not supported on this system."},
    {GU_ERR_BUSY, u"The requested object is currently used (or lock) by another object."},
    {GU_ERR_IO, u"The request operation could not be performed because of an I/O device error."},
    {GU_ERR_EXISTS, u"An attempt has been made to create a file or directory that already exists."},
    {GU_ERR_NO_SUCH_ENTRY, u"The specified file or directory does not exist or cannot be found."},
    {GU_ERR_LIMIT_EXCEEDED, u"An infinite recursive call or an operation exceeds the maximum limits."},
    {GU_ERR_NAME_TOO_LONG, u"The length of the specified or path component exceeds the platform limits."},
    {GU_ERR_NO_SPACE, u"No more space for writing is available on the device (for example, when the disk is full)."},
    {GU_ERR_ACCESS_DENIED,
     u"An attempt was made to access a file, or directory, in a way that is incompatible with the file's attributes."},
    {GU_ERR_NOT_EMPTY, u"The specified file,directory or object is not empty."},
};

} // namespace

// ---- construction --------------------------------------------------------------------

GuErrObj::GuErrObj(Severity severity, int code, uint32_t flags, const GWCHAR* format, va_list* args)
    : m_eSeverity(severity), m_nErrorCode(code)
{
    // The message is built before SetLastError deletes the previous record, so format arguments
    // that point into that record's text can still be read.
    InitMessage(format, args, false);
    if (flags & FlagOutput)
        Output();
    // Comes after the output, so while the message is being written the slot still holds the
    // previous record.
    SetLastError(this);
    if (flags & FlagThrow)
        ThrowAsLastError();
}

// The message is formatted even when the format is empty, and the slot is updated before any
// output, the reverse of the constructor with a code.
GuErrObj::GuErrObj(Severity severity, const GWCHAR* format, va_list* args, uint32_t flags)
    : m_eSeverity(severity), m_nErrorCode(NO_ERROR_CODE)
{
    InitMessage(format, args, true);
    SetLastError(this);
    if (flags & FlagOutput)
        Output();
    // Has to be the last step, because ThrowAsLastError does not return.
    if (flags & FlagThrow)
        ThrowAsLastError();
}

// A blank record with neither severity nor code. It takes the slot like the others, but the three
// severity queries do not report it.
GuErrObj::GuErrObj() : m_eSeverity(SeverityUnset), m_nErrorCode(NO_ERROR_CODE) { SetLastError(this); }

// Copies the fields only and makes no SetLastError call, because ThrowAsLastError places the copy
// in the slot itself.
GuErrObj::GuErrObj(const GuErrObj& other)
    : m_eSeverity(other.m_eSeverity),
      m_nErrorCode(other.m_nErrorCode),
      m_strMessage(other.m_strMessage),
      m_strDescription(other.m_strDescription)
{
}

// A record held in a slot should go through SetLastError or BackupLastError, which overwrite the
// slot's pointer after deleting; deleting it directly would leave that pointer behind.
GuErrObj::~GuErrObj() {}

// Without an argument list the format is taken as literal text, so percent signs in it stay as
// they are. formatEmpty decides whether an empty format still goes through FormatV.
void GuErrObj::InitMessage(const GWCHAR* format, va_list* args, bool formatEmpty)
{
    if (args && format && (formatEmpty || *format)) {
        va_list copy;
        // Formatting uses up the list it reads, so it works on a copy and the list behind args
        // stays at its start.
        va_copy(copy, *args);
        m_strMessage.FormatV(format, copy);
        va_end(copy);
    } else {
        m_strMessage = format;
    }
}

void GuErrObj::Output() const
{
    // Maps severity to the logger's level. The two scales differ: an error (3) is written at level
    // 2 and a fatal record (4) at level 3. An unset severity shares level 2 with errors.
    unsigned char level;
    switch (m_eSeverity) {
    case SeverityInfo:
        level = 0;
        break;
    case SeverityWarning:
        level = 1;
        break;
    case SeverityFatal:
        level = 3;
        break;
    default:
        level = 2;
        break;
    }
    // The message is data: a percent sign in it is printed as it stands.
    GuOutputMessage(level, u"%s", static_cast<const GWCHAR*>(m_strMessage));
}

void GuErrObj::ThrowAsLastError()
{
    // An exception leaving a constructor destroys the object (and frees it
    // when it came from new), so a pointer to this record would dangle, in
    // the slot and in the catcher's hands. A copy of it takes its place as
    // the last error and is what is thrown.
    GuErrObj* thrown = new (std::nothrow) GuErrObj(*this);
    // The pointer is assigned directly because SetLastError would delete this record while its
    // constructor is still running. If the copy could not be allocated, the slot becomes null and
    // a null pointer is thrown.
    if (m_pLastErrObj == this)
        m_pLastErrObj = thrown;
    // The catcher receives a GuErrObj* that the slot still owns, so it must not delete it, and the
    // pointer ends with the next record made.
    throw thrown;
}

// ---- the record --------------------------------------------------------------------

bool GuErrObj::GetErrorCode(int& code) const
{
    // On false the caller's variable is left untouched; CodeOfLast relies on this.
    if (m_nErrorCode == NO_ERROR_CODE)
        return false;
    code = m_nErrorCode;
    return true;
}

bool GuErrObj::GetMessageString(GuString& message) const
{
    // An empty message leaves the caller's string as it was.
    if (m_strMessage.IsEmpty())
        return false;
    message = m_strMessage;
    return true;
}

// Changes the message only. The description keeps its old text until GenerateErrorMessage is
// called again.
bool GuErrObj::AppendText(const GWCHAR* text, const GWCHAR* separator)
{
    if (!text)
        return false;
    // A null separator joins the text directly and keeps the trailing dots; an empty one still
    // strips them.
    if (separator) {
        const GWCHAR* message = m_strMessage;
        int n = m_strMessage.GetLength();
        // Finds the length without trailing dots. With the message "Load failed..", n goes from 13
        // to 11, so a separator ": " and the text "no file" give "Load failed: no file". A message
        // made only of dots ends at n == 0 and is emptied.
        while (n > 0 && message[n - 1] == u'.')
            --n;
        if (n == 0)
            m_strMessage.Empty();
        else if (n < m_strMessage.GetLength())
            m_strMessage = GuString(message, n);
        m_strMessage += separator;
    }
    m_strMessage += text;
    return true;
}

// The returned pointer is the text of m_strDescription, so it holds only until the next call on
// this record or the record's deletion. Callers that need it longer must copy it.
const GWCHAR* GuErrObj::GenerateErrorMessage(bool withCode) const
{
    // Code 0 counts as a code here; only -32768 means there is none.
    const bool hasCode = m_nErrorCode != NO_ERROR_CODE;
    // With withCode, the message "a.txt" and code 9 give "a.txt : " followed by the translated
    // text for a failed open.
    if (!m_strMessage.IsEmpty()) {
        // A code without text (0) adds nothing rather than "(null)".
        const GWCHAR* codeText = withCode && hasCode ? ErrCodeToStr(m_nErrorCode) : nullptr;
        if (codeText)
            m_strDescription.Format(u"%s : %s", static_cast<const GWCHAR*>(m_strMessage), codeText);
        else
            m_strDescription = m_strMessage;
    } else if (hasCode) {
        // Without a message the code's text is used even when withCode is false, so a record made
        // from a code alone still has something to show.
        m_strDescription = ErrCodeToStr(m_nErrorCode);
    } else {
        // Clears what an earlier call may have left, so that a record with neither message nor
        // code describes itself as empty.
        m_strDescription.Empty();
    }
    return m_strDescription;
}

GuString GuErrObj::ErrorToString(int code) { return GuString(ErrCodeToStr(code)); }

// ---- the slots ----------------------------------------------------------------------

GuErrObj* GuErrObj::GetLastError()
{
    // Only the newest record is looked at. A warning made after an error has already replaced and
    // deleted it, so this then returns null.
    GuErrObj* last = m_pLastErrObj;
    return last && (last->IsError() || last->IsFatalError()) ? last : nullptr;
}

GuErrObj* GuErrObj::GetLastWarning()
{
    GuErrObj* last = m_pLastErrObj;
    return last && last->IsWarning() ? last : nullptr;
}

GuErrObj* GuErrObj::GetLastInformation()
{
    GuErrObj* last = m_pLastErrObj;
    return last && last->IsInfo() ? last : nullptr;
}

const GWCHAR* GuErrObj::GetErrorDescription()
{
    // Goes through the severity filter, so a warning or information gives null here, whereas
    // GuGetLastErrorDescription describes it.
    GuErrObj* last = GetLastError();
    return last ? last->GenerateErrorMessage(false) : nullptr;
}

// Takes ownership of the record, which must therefore come from new. Pointers to the previous
// record become invalid here, including descriptions taken from it.
void GuErrObj::SetLastError(GuErrObj* record)
{
    // Storing the record already held must not delete it.
    if (m_pLastErrObj != record)
        delete m_pLastErrObj;
    // Stored before the trace, so the slot no longer points at the deleted record while the
    // description is made and written.
    m_pLastErrObj = record;
    // The description is made for a trace that is written only.
    if (record)
        DUVURO_TRACE_AT(kLastErrorTraceLine, 0, g_VerboseModuleError, u"%s", record->GenerateErrorMessage(false));
}

// Moves the pointer by hand because SetLastError would delete the record being saved. There is one
// level only: a second backup deletes the first, and a backup with no last record leaves both
// slots empty.
void GuErrObj::BackupLastError()
{
    delete m_pBackupErrObj;
    m_pBackupErrObj = m_pLastErrObj;
    m_pLastErrObj = nullptr;
}

// A record made since the backup is deleted: after backing up A and then making B, restoring drops
// B and makes A the last error again, tracing it once more. With no backup, the last error is
// simply cleared.
void GuErrObj::RestoreLastError()
{
    GuErrObj* backup = m_pBackupErrObj;
    // Emptied first so that the record has one owner when SetLastError takes it; otherwise the
    // next backup would delete a record the other slot still held.
    m_pBackupErrObj = nullptr;
    SetLastError(backup);
}

// ---- code texts ---------------------------------------------------------------------

const GWCHAR* ErrCodeToStr(int code)
{
    // Tested ahead of the table because 0 has no row and would otherwise come out as "0 :
    // Unsupported error code".
    if (code == GU_ERR_NONE)
        return nullptr;
    // A plain scan over about thirty rows. Code 22 matches none and gives "22 : Unsupported error
    // code" through the localized format below.
    for (const auto& row : kCodeTexts)
        if (row.code == code)
            return GuLocalizeStringExW(row.text, nullptr);
    // 22, 23 and every value outside the table.
    return GuLocalizeStringVW(u"%d : Unsupported error code", code);
}

// ---- making records --------------------------------------------------------------------

// The setters of one severity, which differ only in the severity they give
// the record: a code alone, a code and a message, a message alone, and the
// GuError_ form, whose code -32768 stands for "no code". The va_list forms
// do the work; each variadic form needs a va_start of its own, so the
// family is written once here for the three severities.
#define DUVURO_SEVERITY_SETTERS(Set, SetV, PlainSet, PlainSetV, severity)                                              \
    GuErrObj* Set(int code) { return MakeWithCode(severity, code, nullptr, nullptr); }                                 \
                                                                                                                       \
    GuErrObj* SetV(int code, const GWCHAR* format, va_list args)                                                       \
    {                                                                                                                  \
        return MakeWithCodeV(severity, code, format, args);                                                            \
    }                                                                                                                  \
                                                                                                                       \
    GuErrObj* SetV(const GWCHAR* format, va_list args) { return MakeWithoutCodeV(severity, format, args); }            \
                                                                                                                       \
    GuErrObj* PlainSetV(int code, const GWCHAR* format, va_list args)                                                  \
    {                                                                                                                  \
        return MakeEitherV(severity, code, format, args);                                                              \
    }                                                                                                                  \
                                                                                                                       \
    GuErrObj* Set(int code, const GWCHAR* format, ...)                                                                 \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        GuErrObj* record = SetV(code, format, args);                                                                   \
        va_end(args);                                                                                                  \
        return record;                                                                                                 \
    }                                                                                                                  \
                                                                                                                       \
    GuErrObj* Set(const GWCHAR* format, ...)                                                                           \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        GuErrObj* record = SetV(format, args);                                                                         \
        va_end(args);                                                                                                  \
        return record;                                                                                                 \
    }                                                                                                                  \
                                                                                                                       \
    GuErrObj* PlainSet(int code, const GWCHAR* format, ...)                                                            \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        GuErrObj* record = PlainSetV(code, format, args);                                                              \
        va_end(args);                                                                                                  \
        return record;                                                                                                 \
    }

// Each use defines seven functions. The names declared extern "C" in the header keep that linkage,
// and the overloads beside them stay C++. GuSetError(10) passes a null format, so its message is
// empty and its description is the code's text, while GuSetError with only a format goes through
// MakeWithoutCodeV.
DUVURO_SEVERITY_SETTERS(GuSetError, GuSetErrorV, GuError_SetError, GuError_SetErrorV, GuErrObj::SeverityError)
DUVURO_SEVERITY_SETTERS(GuSetWarning, GuSetWarningV, GuError_SetWarning, GuError_SetWarningV, GuErrObj::SeverityWarning)
DUVURO_SEVERITY_SETTERS(GuSetInfo, GuSetInfoV, GuError_SetInfo, GuError_SetInfoV, GuErrObj::SeverityInfo)

#undef DUVURO_SEVERITY_SETTERS

int GuSetErrorCode(int code)
{
    // A null result means no constructor ran, so the previous record is still in the slot and its
    // code is reported below: -32768 if it has none, 0 if it is not an error or fatal.
    if (GuSetError(code))
        return code;
    return CodeOfLast(GuErrObj::GetLastError());
}

int GuSetErrorCodeV(int code, const GWCHAR* format, va_list args)
{
    MakeWithCodeV(GuErrObj::SeverityError, code, format, args);
    return code;
}

int GuSetErrorCode(int code, const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = GuSetErrorCodeV(code, format, args);
    va_end(args);
    return result;
}

// Adds context to an error on its way up the call chain. The record is changed in place, so its
// code and severity stay, pointers to it remain valid, and it is not traced again.
GuErrObj* GuCascadeErrorV(const GWCHAR* format, const GWCHAR* separator, va_list args)
{
    // Reads the slot directly, so the result may be a warning or information, or null when there
    // is no record.
    if (!format)
        return GuErrObj::m_pLastErrObj;
    // Formatted into a separate string before the record is touched, because the arguments may
    // point into the very message that AppendText rewrites.
    GuString text;
    va_list copy;
    va_copy(copy, args);
    text.FormatV(format, copy);
    va_end(copy);
    if (GuErrObj* last = GuErrObj::m_pLastErrObj) {
        last->AppendText(text, separator);
        return last;
    }
    // The formatted text becomes the message as it stands.
    return MakeWithoutCode(GuErrObj::SeverityError, text, nullptr);
}

GuErrObj* GuCascadeError(const GWCHAR* format, const GWCHAR* separator, ...)
{
    va_list args;
    // va_start has to name the last parameter before the ellipsis, which is separator and not
    // format.
    va_start(args, separator);
    GuErrObj* record = GuCascadeErrorV(format, separator, args);
    va_end(args);
    return record;
}

// ---- queries -----------------------------------------------------------------------------

const GWCHAR* GuGetErrorDescription(const GuErrObj* record)
{
    return record ? record->GenerateErrorMessage(false) : nullptr;
}

// Reads the slot without a severity filter, so warnings and information are described too.
const GWCHAR* GuGetLastErrorDescription() { return GuGetErrorDescription(GuErrObj::m_pLastErrObj); }

// This query and the next two read the same slot, so at most one of them returns a record at a
// time.
GuErrObj* GuGetLastError() { return GuErrObj::GetLastError(); }
GuErrObj* GuGetLastWarning() { return GuErrObj::GetLastWarning(); }
GuErrObj* GuGetLastInformation() { return GuErrObj::GetLastInformation(); }

// A record of the right severity but without a code gives -32768, not 0, so a nonzero result is
// not by itself a real code.
int GuGetLastErrorCode() { return CodeOfLast(GuErrObj::GetLastError()); }
int GuGetLastWarningCode() { return CodeOfLast(GuErrObj::GetLastWarning()); }
int GuGetLastInformationCode() { return CodeOfLast(GuErrObj::GetLastInformation()); }

// Clears the last-error slot only; a record set aside by BackupLastError stays and can still be
// restored.
void GuResetError() { GuErrObj::ResetLastError(); }

// ---- the plain-name twins ----------------------------------------------------------------

GuErrObj* GuError_SetFromErrnoV(const GWCHAR* format, va_list args)
{
    // Read before anything else can change it.
    const int code = ErrnoToErrorCode(errno);
    // The system's own number is not kept: an unmapped value leaves just code 15 and whatever text
    // the caller formats.
    return MakeWithCodeV(GuErrObj::SeverityError, code, format, args);
}

// The caller's arguments are evaluated before errno is read, so a call among them that changes
// errno changes the code of the record. Work such values out before the failing operation.
GuErrObj* GuError_SetFromErrno(const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    GuErrObj* record = GuError_SetFromErrnoV(format, args);
    va_end(args);
    return record;
}

// The list is passed straight on, because GuCascadeErrorV reads a copy and leaves this one as it
// was.
GuErrObj* GuError_CascadeErrorV(const GWCHAR* format, const GWCHAR* separator, va_list args)
{
    return GuCascadeErrorV(format, separator, args);
}

GuErrObj* GuError_CascadeError(const GWCHAR* format, const GWCHAR* separator, ...)
{
    va_list args;
    // Again the last named parameter, separator, as in GuCascadeError.
    va_start(args, separator);
    GuErrObj* record = GuError_CascadeErrorV(format, separator, args);
    va_end(args);
    return record;
}

// This and the getters below work on the same records and slots as the GuGet names, so the two
// families can be mixed, and a record made through one invalidates pointers obtained through the
// other.
const GWCHAR* GuError_GetErrorDescription(const GuErrObj* record) { return GuGetErrorDescription(record); }
GuErrObj* GuError_GetLastError() { return GuErrObj::GetLastError(); }
GuErrObj* GuError_GetLastWarning() { return GuErrObj::GetLastWarning(); }
GuErrObj* GuError_GetLastInformation() { return GuErrObj::GetLastInformation(); }
