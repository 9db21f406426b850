// Error records and the process-wide last error. Every record becomes the
// last error when it is made; the last-error slot owns it until the next
// record replaces and deletes it, so a pointer obtained from here is valid
// only until then. The slots are not locked: one thread at a time.
#ifndef DUVURO_GUERROBJ_H
#define DUVURO_GUERROBJ_H

#include <cstdarg>
#include <cstdint>

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuErrObj {
public:
    enum Severity : int32_t {
        SeverityUnset = 0,
        SeverityInfo = 1,
        SeverityWarning = 2,
        SeverityError = 3,
        SeverityFatal = 4,
    };

    // The code of a record that has none.
    static constexpr int32_t NO_ERROR_CODE = -32768;

    // Flags of the public constructors.
    enum : uint32_t {
        FlagThrow = 1,  // throw the record's pointer (GuErrObj*) once it is the last error
        FlagOutput = 2, // write the message to the logger (levels 0 info, 1 warning, 3 fatal, 2 else)
    };

    // The message is format applied to *args when both are given and the
    // format is not empty, else the format itself as text (null: empty).
    // Output (flag 2) comes before the record becomes the last error.
    // Records belong to the last-error slot, so they are made with new. With
    // flag 1 the pointer thrown is that of a copy, which has taken the
    // record's place as the last error (the record under construction does
    // not survive the exception); it is null when no copy could be had.
    GuErrObj(Severity severity, int code, uint32_t flags, const GWCHAR* format, va_list* args);
    // No code. The record becomes the last error before the output.
    GuErrObj(Severity severity, const GWCHAR* format, va_list* args, uint32_t flags);
    // Releases the texts; the slots are not touched.
    ~GuErrObj();

    GuErrObj& operator=(const GuErrObj&) = delete;

    Severity GetSeverity() const { return m_eSeverity; }
    bool IsInfo() const { return m_eSeverity == SeverityInfo; }
    bool IsWarning() const { return m_eSeverity == SeverityWarning; }
    bool IsError() const { return m_eSeverity == SeverityError; }
    bool IsFatalError() const { return m_eSeverity == SeverityFatal; }

    // False when the record has no code.
    bool GetErrorCode(int& code) const;
    const GWCHAR* GetErrorMessage() const { return m_strMessage; }
    operator const GWCHAR*() const { return m_strMessage; }
    // False when the message is empty.
    bool GetMessageString(GuString& message) const;
    // Appends text to the message; with a separator, the message's trailing
    // '.' characters go first and the separator comes before the text.
    // False for a null text.
    bool AppendText(const GWCHAR* text, const GWCHAR* separator);
    // Rebuilds the description: the message; with withCode and a code,
    // "message : code text"; the code's text alone when there is no message.
    const GWCHAR* GenerateErrorMessage(bool withCode) const;

    static GuString ErrorToString(int code);

    // The last record whatever its severity.
    static GuErrObj* GetLastErrorObject() { return m_pLastErrObj; }
    // The last record when it is an error or fatal, a warning, an
    // information; else null.
    static GuErrObj* GetLastError();
    static GuErrObj* GetLastWarning();
    static GuErrObj* GetLastInformation();
    // The last error's description (null unless the last record is an error
    // or fatal).
    static const GWCHAR* GetErrorDescription();

    static void ResetLastError() { SetLastError(nullptr); }
    // Moves the last record into the backup slot (deleting what was there).
    static void BackupLastError();
    // Makes the backed-up record the last error again.
    static void RestoreLastError();

    static GuErrObj* m_pLastErrObj;
    static GuErrObj* m_pBackupErrObj;

protected:
    // Deletes the last record and stores the new one (null empties the slot).
    static void SetLastError(GuErrObj* record);

private:
    GuErrObj();
    // The record thrown in place of one under construction (see the
    // constructors); it does not touch the slots.
    GuErrObj(const GuErrObj& other);

    void InitMessage(const GWCHAR* format, va_list* args, bool formatEmpty);
    void Output() const;
    [[noreturn]] void ThrowAsLastError();

    Severity m_eSeverity;
    int32_t m_nErrorCode;
    GuString m_strMessage;
    // Filled on demand by the describing calls, which may be made on a
    // const record.
    mutable GuString m_strDescription;
};

// The codes of the library's error table: the codes of its error records
// and the results of the functions that report one. Each has the text that
// ErrCodeToStr gives it. The three negative codes are the forms some
// results take (a translation that is cut, nothing found) and share the
// texts of 7, 8 and 4; 22 and 23 have no text.
enum GuErrorCode : int {
    GU_ERR_RESULT_TRUNCATED = -3, // "Returned value has been truncated."
    GU_ERR_RESULT_EMPTY = -2,     // "Empty result."
    GU_ERR_RESULT_NOT_FOUND = -1, // "The requested data was not found."
    GU_ERR_NONE = 0,              // no error: no text
    GU_ERR_ALREADY_DONE = 1,
    GU_ERR_LOAD_FAILED = 2,
    GU_ERR_NOT_INITIALIZED = 3,
    GU_ERR_NOT_FOUND = 4,
    GU_ERR_INVALID_ARGUMENT = 5,
    GU_ERR_UNSUPPORTED = 6,
    GU_ERR_TRUNCATED = 7,
    GU_ERR_EMPTY = 8,
    GU_ERR_OPEN_FAILED = 9, // a file could not be opened; the message is its path
    GU_ERR_OUT_OF_MEMORY = 10,
    GU_ERR_CANCELED = 11,
    GU_ERR_NOT_SAVED = 12,
    GU_ERR_REFUSED = 13,
    GU_ERR_PARSE_FAILED = 14,
    GU_ERR_CATASTROPHIC = 15, // also any error number GuError_SetFromErrno does not know
    GU_ERR_INVALID_DATA = 16, // e.g. bytes that do not decode
    GU_ERR_WRITE_FAILED = 17, // a write to disk failed; the message is the path
    GU_ERR_SKIPPED = 18,
    GU_ERR_NOT_SUPPORTED = 19,
    GU_ERR_BUSY = 20,
    GU_ERR_IO = 21,
    GU_ERR_EXISTS = 24,
    GU_ERR_NO_SUCH_ENTRY = 25,
    GU_ERR_LIMIT_EXCEEDED = 26, // endless recursion, or beyond a maximum
    GU_ERR_NAME_TOO_LONG = 27,
    GU_ERR_NO_SPACE = 28,
    GU_ERR_ACCESS_DENIED = 29,
    GU_ERR_NOT_EMPTY = 30,
};

// The translated text of an error code (GuErrorCode; null for 0), in the
// translation result ring: use it at once. Any code without a text gives
// "<code> : Unsupported error code".
extern "C" DUVURO_API const GWCHAR* ErrCodeToStr(int code);

// Records of severity error, warning and information. Each becomes the last
// error and is returned (null when it cannot be allocated); none is output
// or thrown. The forms with a code and a format format it unless it is
// empty; the forms with a format only format it always (null gives empty).
// The forms with a code and a format are the ones exported by plain names
// (one name has one C form); the others are C++ overloads beside them.
extern "C" {
DUVURO_API GuErrObj* GuSetError(int code, const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuSetErrorV(int code, const GWCHAR* format, va_list args);
DUVURO_API GuErrObj* GuSetWarning(int code, const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuSetWarningV(int code, const GWCHAR* format, va_list args);
DUVURO_API GuErrObj* GuSetInfo(int code, const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuSetInfoV(int code, const GWCHAR* format, va_list args);

// As GuSetError(code, format, ...); the code, or when no record can be made
// the code of the last error (0 when the last record is not an error).
DUVURO_API int GuSetErrorCode(int code, const GWCHAR* format, ...);
DUVURO_API int GuSetErrorCodeV(int code, const GWCHAR* format, va_list args);

// Extends the last record (any severity) with the formatted text, or makes
// an error of it when there is none; a null format gives the last record.
DUVURO_API GuErrObj* GuCascadeError(const GWCHAR* format, const GWCHAR* separator, ...);
DUVURO_API GuErrObj* GuCascadeErrorV(const GWCHAR* format, const GWCHAR* separator, va_list args);

// Sets the record's description (message, else code text, else empty) and
// returns it; null for a null record.
DUVURO_API const GWCHAR* GuGetErrorDescription(const GuErrObj* record);
// The same on the last record, whatever its severity.
DUVURO_API const GWCHAR* GuGetLastErrorDescription();
DUVURO_API GuErrObj* GuGetLastError();
DUVURO_API GuErrObj* GuGetLastWarning();
DUVURO_API GuErrObj* GuGetLastInformation();
// The last record's code when it has the severity asked for, else 0.
DUVURO_API int GuGetLastErrorCode();
DUVURO_API int GuGetLastWarningCode();
DUVURO_API int GuGetLastInformationCode();
// Deletes the last record.
DUVURO_API void GuResetError();
} // extern "C"

DUVURO_API GuErrObj* GuSetError(int code);
DUVURO_API GuErrObj* GuSetError(const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuSetErrorV(const GWCHAR* format, va_list args);
DUVURO_API GuErrObj* GuSetWarning(int code);
DUVURO_API GuErrObj* GuSetWarning(const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuSetWarningV(const GWCHAR* format, va_list args);
DUVURO_API GuErrObj* GuSetInfo(int code);
DUVURO_API GuErrObj* GuSetInfo(const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuSetInfoV(const GWCHAR* format, va_list args);
// As GuSetError(code): the code, or the last error's as above.
DUVURO_API int GuSetErrorCode(int code);

// The twins exported by plain names. In the Set forms a code of -32768
// makes a record without code. Each variadic form has a va_list form
// (suffix V) that leaves the caller's list as it was.
extern "C" {
DUVURO_API GuErrObj* GuError_SetError(int code, const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuError_SetErrorV(int code, const GWCHAR* format, va_list args);
DUVURO_API GuErrObj* GuError_SetWarning(int code, const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuError_SetWarningV(int code, const GWCHAR* format, va_list args);
DUVURO_API GuErrObj* GuError_SetInfo(int code, const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuError_SetInfoV(int code, const GWCHAR* format, va_list args);
// An error whose code is mapped from the platform's error number as it is
// on entry.
DUVURO_API GuErrObj* GuError_SetFromErrno(const GWCHAR* format, ...);
DUVURO_API GuErrObj* GuError_SetFromErrnoV(const GWCHAR* format, va_list args);
DUVURO_API GuErrObj* GuError_CascadeError(const GWCHAR* format, const GWCHAR* separator, ...);
DUVURO_API GuErrObj* GuError_CascadeErrorV(const GWCHAR* format, const GWCHAR* separator, va_list args);
DUVURO_API const GWCHAR* GuError_GetErrorDescription(const GuErrObj* record);
DUVURO_API GuErrObj* GuError_GetLastError();
DUVURO_API GuErrObj* GuError_GetLastWarning();
DUVURO_API GuErrObj* GuError_GetLastInformation();
} // extern "C"

#endif
