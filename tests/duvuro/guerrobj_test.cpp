// Error records and the last error: code texts, severities, messages, the
// va_list forms, cascades, backup and restore, output to the logger, the
// throwing constructor and the errno map.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include "duvuro/guerrobj.h"
#include "duvuro/gulogger.h"

namespace {

// Turns a null pointer into the visible text "<null>", so a missing string and an empty one
// compare as different values and a failed check prints either of them. Comparing std::u16string
// objects also makes the checks look at the characters, not at the addresses of two pointers.
std::u16string Text(const GWCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// The last-error slots are process-wide: every case starts with both empty.
class GuErrObjTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters. BackupLastError moves the last record into the backup slot, so with
        // the last error already reset it moves nothing and both slots end empty. The other way
        // round, a leftover record would be parked in the backup slot and stay there for the case
        // to find.
        GuResetError();
        GuErrObj::BackupLastError(); // empties the backup slot
    }
    void TearDown() override
    {
        // The same two steps in the same order as in SetUp. They also run when a case stops early
        // at a failed ASSERT, so its records do not stay behind in the process-wide slots for
        // tests of other fixtures.
        GuResetError();
        GuErrObj::BackupLastError();
    }
};

// The constructor takes a pointer to a va_list, which only a variadic function can start, so this
// wrapper supplies one. Even with no extra arguments it passes a list, so the format is always
// expanded here; a case that needs a null list calls the constructor directly. With FlagThrow the
// call does not return: the caller catches a GuErrObj pointer instead.
GuErrObj* MakeWithCode(GuErrObj::Severity severity, int code, uint32_t flags, const GWCHAR* format, ...)
{
    // A local va_list, so that &args has the type the constructor expects. On platforms where
    // va_list is an array type, one received as a parameter would have decayed to a pointer and
    // its address would be of another type.
    va_list args;
    va_start(args, format);
    GuErrObj* record = nullptr;
    try {
        record = new GuErrObj(severity, code, flags, format, &args);
    } catch (...) {
        // The constructor can throw, and va_end has to run in this same function on that path too.
        // The bare throw then passes on the very pointer that was thrown, so the cases can catch
        // it by its own type.
        va_end(args);
        throw;
    }
    va_end(args);
    return record;
}

// Counterpart of MakeWithCode for the constructor without a code. There the flags come last, after
// the argument list, and a null format is told from an integer code by its type. The list is ended
// on both the normal and the throwing path, for the same reason as above.
GuErrObj* MakeWithoutCode(GuErrObj::Severity severity, uint32_t flags, const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    GuErrObj* record = nullptr;
    try {
        record = new GuErrObj(severity, format, &args, flags);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return record;
}

// Folds the two results of GetErrorCode, whether there is a code and which one, into one number
// the tables can hold. 12345 means no code, or no record at all, so no row may use it as a real
// code. It is returned as a constant when GetErrorCode says false, whatever that call did to the
// variable.
int CodeOf(const GuErrObj* record)
{
    int code = 12345;
    return record && record->GetErrorCode(code) ? code : 12345;
}

} // namespace

TEST_F(GuErrObjTest, CodeTexts)
{
    // The table covers both sides of the known range and the gaps inside it: 22, 23, 31, -4 and
    // -32768 have no text of their own and give the number followed by a general phrase. -1, -2
    // and -3 share their texts with 4, 8 and 7. Code 0 is the one row without a text.
    struct Row {
        int code;
        const GWCHAR* text;
    } rows[] = {
        {-4, u"-4 : Unsupported error code"},
        {-3, u"Returned value has been truncated."},
        {-2, u"Empty result."},
        {-1, u"The requested data was not found."},
        {0, nullptr},
        {1, u"The request operation has been already done."},
        {2, u"The request loading operation failed."},
        {3, u"The feature or object has been not initialized or the initialization has been not done properly yet."},
        {4, u"The requested data was not found."},
        {5, u"One of the input argument is not properly defined."},
        {6, u"An unsupported error occurred."},
        {7, u"Returned value has been truncated."},
        {8, u"Empty result."},
        {9, u"Failed to open file."},
        {10, u"Ran out of memory."},
        {11, u"The operation was canceled by the user."},
        {12, u"Data was not saved."},
        {13, u"Operation has been refused."},
        {14, u"Parsing operation failed."},
        {15, u"Catastrophic error."},
        {16, u"Invalid or incorrect information."},
        {17, u"A disk error occurred during a write operation."},
        {18, u"The requested operation has been skipped."},
        {19, u"This function is not supported on this system."},
        {20, u"The requested object is currently used (or lock) by another object."},
        {21, u"The request operation could not be performed because of an I/O device error."},
        {22, u"22 : Unsupported error code"},
        {23, u"23 : Unsupported error code"},
        {24, u"An attempt has been made to create a file or directory that already exists."},
        {25, u"The specified file or directory does not exist or cannot be found."},
        {26, u"An infinite recursive call or an operation exceeds the maximum limits."},
        {27, u"The length of the specified or path component exceeds the platform limits."},
        {28, u"No more space for writing is available on the device (for example, when the disk is full)."},
        {29, u"An attempt was made to access a file, or directory, in a way that is incompatible with the file's "
             u"attributes."},
        {30, u"The specified file,directory or object is not empty."},
        {31, u"31 : Unsupported error code"},
        {-32768, u"-32768 : Unsupported error code"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // The result is compared before ErrorToString is called below, so the case does not rely
        // on this pointer staying good across a second lookup.
        const GWCHAR* got = ErrCodeToStr(rows[i].code);
        if (!rows[i].text) {
            EXPECT_EQ(got, nullptr) << "row " << i;
        } else {
            EXPECT_EQ(Text(got), rows[i].text) << "row " << i;
        }
        // The two lookups differ for code 0 alone: ErrCodeToStr returns null, while ErrorToString
        // must return an empty string. A null here would become "<null>" through Text and fail
        // against u"".
        EXPECT_EQ(Text(GuErrObj::ErrorToString(rows[i].code)), rows[i].text ? rows[i].text : u"") << "row " << i;
    }
}

TEST_F(GuErrObjTest, SeverityDecidesWhatTheQueriesSee)
{
    struct Row {
        // The pointer type selects the overloads that take a code and nothing else. They have to
        // exist as functions of their own: a variadic form called with one argument could not be
        // stored here.
        GuErrObj* (*make)(int);
        // In each row one of the three code columns is 9 and the others are 0. A query for another
        // severity must answer as if there were no record, though GetLastErrorObject still returns
        // one.
        int severity, errorCode, warningCode, infoCode;
    } rows[] = {
        {GuSetError, 3, 9, 0, 0},
        {GuSetWarning, 2, 0, 9, 0},
        {GuSetInfo, 1, 0, 0, 9},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuErrObj* record = rows[i].make(9);
        ASSERT_NE(record, nullptr) << "row " << i;
        EXPECT_EQ(GuErrObj::GetLastErrorObject(), record) << "row " << i;
        EXPECT_EQ(int(record->GetSeverity()), rows[i].severity) << "row " << i;
        EXPECT_EQ(record->IsError(), rows[i].severity == 3) << "row " << i;
        EXPECT_EQ(record->IsWarning(), rows[i].severity == 2) << "row " << i;
        EXPECT_EQ(record->IsInfo(), rows[i].severity == 1) << "row " << i;
        EXPECT_FALSE(record->IsFatalError()) << "row " << i;
        EXPECT_EQ(GuGetLastErrorCode(), rows[i].errorCode) << "row " << i;
        EXPECT_EQ(GuGetLastWarningCode(), rows[i].warningCode) << "row " << i;
        EXPECT_EQ(GuGetLastInformationCode(), rows[i].infoCode) << "row " << i;
        EXPECT_EQ(GuGetLastError(), rows[i].severity == 3 ? record : nullptr) << "row " << i;
        EXPECT_EQ(GuGetLastWarning(), rows[i].severity == 2 ? record : nullptr) << "row " << i;
        EXPECT_EQ(GuGetLastInformation(), rows[i].severity == 1 ? record : nullptr) << "row " << i;
        // The GuError_ names must see the same slot as the Gu ones, so they are compared with each
        // other and not with the table a second time.
        EXPECT_EQ(GuError_GetLastError(), GuGetLastError()) << "row " << i;
        EXPECT_EQ(GuError_GetLastWarning(), GuGetLastWarning()) << "row " << i;
        EXPECT_EQ(GuError_GetLastInformation(), GuGetLastInformation()) << "row " << i;
        // The description of the last record is had whatever its severity,
        // the error description only for an error.
        EXPECT_EQ(Text(GuGetLastErrorDescription()), u"Failed to open file.") << "row " << i;
        if (rows[i].severity == 3) {
            EXPECT_EQ(Text(GuErrObj::GetErrorDescription()), u"Failed to open file.") << "row " << i;
        } else {
            EXPECT_EQ(GuErrObj::GetErrorDescription(), nullptr) << "row " << i;
        }
    }

    // A fatal record counts as an error.
    GuErrObj* fatal = MakeWithCode(GuErrObj::SeverityFatal, 15, 0, nullptr);
    // Being fatal is an addition to being an error, not a severity apart from it: the error
    // queries below must return this record, whereas the error in the table above had to answer
    // false to IsFatalError.
    EXPECT_TRUE(fatal->IsFatalError());
    EXPECT_EQ(GuGetLastError(), fatal);
    EXPECT_EQ(GuGetLastErrorCode(), 15);

    GuResetError();
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), nullptr);
    // An empty slot reports 0. This differs from a record that has no code, for which the same
    // query gives -32768, so a caller can tell the two apart.
    EXPECT_EQ(GuGetLastErrorCode(), 0);
    EXPECT_EQ(GuGetLastErrorDescription(), nullptr);
    EXPECT_EQ(GuErrObj::GetErrorDescription(), nullptr);
}

TEST_F(GuErrObjTest, MessagesOfTheMakingForms)
{
    struct Row {
        GuErrObj* record;
        int code; // 12345: none
        const GWCHAR* message;
    };
    // Each record replaces the one before, so each row is checked at once.
    auto check = [](const Row& row, size_t i) {
        // An ASSERT inside a lambda returns from the lambda and not from the test. It guards the
        // dereferences below for this row, and the following rows still run.
        ASSERT_NE(row.record, nullptr) << "row " << i;
        EXPECT_EQ(GuErrObj::GetLastErrorObject(), row.record) << "row " << i;
        EXPECT_EQ(CodeOf(row.record), row.code) << "row " << i;
        EXPECT_EQ(Text(row.record->GetErrorMessage()), row.message) << "row " << i;
        // The record itself converts to its message text, and the conversion must agree with
        // GetErrorMessage.
        EXPECT_EQ(Text(*row.record), row.message) << "row " << i;
    };
    size_t i = 0;
    // A record made from a code alone keeps an empty message. The text belonging to the code is
    // not copied into it; it appears when a description is asked for.
    check({GuSetError(5), 5, u""}, i++);
    check({GuSetError(5, u"bad %d of %s", 7, u"x"), 5, u"bad 7 of x"}, i++);
    check({GuSetError(5, u""), 5, u""}, i++);
    check({GuSetError(u"%d%%", 3), 12345, u"3%"}, i++);
    // The cast gives the null the type of a format, which settles the overload. The message must
    // then be empty and not null, since Text would turn a null into "<null>".
    check({GuSetError(static_cast<const GWCHAR*>(nullptr)), 12345, u""}, i++);
    // %hs takes a narrow string, unlike %s, which takes GWCHAR text: "w%hs" with "arn" gives
    // "warn".
    check({GuSetWarning(7, u"w%hs", "arn"), 7, u"warn"}, i++);
    check({GuSetWarning(u"only %d", 1), 12345, u"only 1"}, i++);
    check({GuSetInfo(1, u"%s", u"i"), 1, u"i"}, i++);
    check({GuSetInfo(u"plain"), 12345, u"plain"}, i++);
    // The GuError_ forms have no overload without a code, so -32768 is passed to say there is
    // none. CodeOf then finds no code, while the message is formatted as usual.
    check({GuError_SetError(-32768, u"no code %d", 2), 12345, u"no code 2"}, i++);
    check({GuError_SetError(14, u"code %d", 14), 14, u"code 14"}, i++);
    check({GuError_SetWarning(-32768, u"w"), 12345, u"w"}, i++);
    check({GuError_SetWarning(3, u""), 3, u""}, i++);
    check({GuError_SetInfo(-32768, nullptr), 12345, u""}, i++);
    check({GuError_SetInfo(2, u"%d", 2), 2, u"2"}, i++);

    // A record without a code reports the no-code value as its code.
    GuSetError(u"no code");
    EXPECT_EQ(GuGetLastErrorCode(), -32768);

    GuString message;
    // The result tells whether the record has a message of its own. It is false here although code
    // 9 has a text, because that text is not the message.
    EXPECT_FALSE(GuSetError(9)->GetMessageString(message));
    EXPECT_TRUE(GuSetError(9, u"m")->GetMessageString(message));
    EXPECT_EQ(std::u16string(message), u"m");
}

TEST_F(GuErrObjTest, ErrorCodeForms)
{
    // These forms return the code they were given and not the record, so what was stored has to be
    // checked through the last-error queries.
    EXPECT_EQ(GuSetErrorCode(12), 12);
    EXPECT_EQ(GuGetLastErrorCode(), 12);
    EXPECT_EQ(Text(GuGetLastErrorDescription()), u"Data was not saved.");
    EXPECT_EQ(GuSetErrorCode(5, u"Invalid %s", u"path"), 5);
    EXPECT_EQ(GuGetLastErrorCode(), 5);
    EXPECT_EQ(Text(GuGetLastError()->GetErrorMessage()), u"Invalid path");
}

namespace {

// The va_list forms, driven through one variadic wrapper.
enum class Twin {
    SetError,         // GuSetErrorV(code, ...)
    SetErrorNoCode,   // GuSetErrorV(format, ...)
    SetWarning,       // GuSetWarningV(code, ...)
    SetWarningNoCode, // GuSetWarningV(format, ...)
    SetInfo,          // GuSetInfoV(code, ...)
    SetInfoNoCode,    // GuSetInfoV(format, ...)
    SetErrorCode,     // GuSetErrorCodeV
    PlainError,       // GuError_SetErrorV
    PlainWarning,     // GuError_SetWarningV
    PlainInfo,        // GuError_SetInfoV
    FromErrno,        // GuError_SetFromErrnoV
    Cascade,          // GuCascadeErrorV
    PlainCascade,     // GuError_CascadeErrorV
};

struct TwinResult {
    // Null when a cascade with a null format finds no last record to extend.
    GuErrObj* record;
    int returned; // GuSetErrorCodeV's result
};

// Runs one va_list function per call, because a list that has been handed to a function that reads
// it may not be used again before va_end. The code and the separator are ignored by the forms that
// have no use for them; format must stay the last named parameter, as va_start depends on it.
TwinResult ViaList(Twin twin, int code, const GWCHAR* separator, const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    TwinResult result = {nullptr, 0};
    switch (twin) {
    case Twin::SetError:
        result.record = GuSetErrorV(code, format, args);
        break;
    case Twin::SetErrorNoCode:
        result.record = GuSetErrorV(format, args);
        break;
    case Twin::SetWarning:
        result.record = GuSetWarningV(code, format, args);
        break;
    case Twin::SetWarningNoCode:
        result.record = GuSetWarningV(format, args);
        break;
    case Twin::SetInfo:
        result.record = GuSetInfoV(code, format, args);
        break;
    case Twin::SetInfoNoCode:
        result.record = GuSetInfoV(format, args);
        break;
    case Twin::SetErrorCode:
        result.returned = GuSetErrorCodeV(code, format, args);
        // This form returns an int, so the record it made is fetched from the last-error slot,
        // which lets the caller check it like the others.
        result.record = GuErrObj::GetLastErrorObject();
        break;
    case Twin::PlainError:
        result.record = GuError_SetErrorV(code, format, args);
        break;
    case Twin::PlainWarning:
        result.record = GuError_SetWarningV(code, format, args);
        break;
    case Twin::PlainInfo:
        result.record = GuError_SetInfoV(code, format, args);
        break;
    case Twin::FromErrno:
        // The error number is not a parameter: it is read from errno, which the caller sets just
        // before. Nothing that could change errno may be put ahead of this call.
        result.record = GuError_SetFromErrnoV(format, args);
        break;
    case Twin::Cascade:
        result.record = GuCascadeErrorV(format, separator, args);
        break;
    case Twin::PlainCascade:
        result.record = GuError_CascadeErrorV(format, separator, args);
        break;
    }
    va_end(args);
    return result;
}

} // namespace

TEST_F(GuErrObjTest, VaListForms)
{
    // The record in force before the call. Error9 has a message ending in dots, to show that a
    // cascade with a separator removes them; Warning has no code, to show that extending a record
    // does not give it one.
    enum Prior { None, Error9, Warning };
    struct Row {
        Twin twin;
        int code; // FromErrno: the platform error number in force
        Prior prior;
        const GWCHAR* separator;
        const GWCHAR* format; // given the arguments text (a string) and 42
        // Some of these arguments contain directives themselves, such as "50%d" for the format
        // "%s". The expected message is again "50%d": the format is expanded once, and a second
        // pass over the result would go looking for an argument for the inner %d.
        const GWCHAR* text;
        int severity;     // 0: no record is expected
        int expectedCode; // 12345: none
        const GWCHAR* message;
    } rows[] = {
        {Twin::SetError, 9, None, nullptr, u"%s=%d", u"a", 3, 9, u"a=42"},
        {Twin::SetErrorNoCode, 0, None, nullptr, u"%s-%d", u"b", 3, 12345, u"b-42"},
        {Twin::SetErrorNoCode, 0, None, nullptr, nullptr, u"b", 3, 12345, u""},
        {Twin::SetWarning, 7, None, nullptr, u"w%s", u"arn", 2, 7, u"warn"},
        {Twin::SetWarningNoCode, 0, None, nullptr, u"only %s %d", u"x", 2, 12345, u"only x 42"},
        {Twin::SetInfo, 1, None, nullptr, u"%s", u"50%d", 1, 1, u"50%d"},
        {Twin::SetInfoNoCode, 0, None, nullptr, u"%s%d%%", u"", 1, 12345, u"42%"},
        {Twin::SetErrorCode, 5, None, nullptr, u"Invalid %s", u"path", 3, 5, u"Invalid path"},
        {Twin::SetErrorCode, 12, None, nullptr, u"", u"x", 3, 12, u""},
        {Twin::PlainError, -32768, None, nullptr, u"no code %s%d", u"#", 3, 12345, u"no code #42"},
        {Twin::PlainError, 14, None, nullptr, u"code %s", u"14", 3, 14, u"code 14"},
        {Twin::PlainWarning, -32768, None, nullptr, u"%s", u"w", 2, 12345, u"w"},
        {Twin::PlainWarning, 3, None, nullptr, u"", u"x", 2, 3, u""},
        {Twin::PlainInfo, -32768, None, nullptr, nullptr, u"x", 1, 12345, u""},
        {Twin::PlainInfo, 2, None, nullptr, u"%s%d", u"", 1, 2, u"42"},
        {Twin::FromErrno, ENOENT, None, nullptr, u"'%s' : cannot remove", u"x.txt", 3, 25, u"'x.txt' : cannot remove"},
        {Twin::FromErrno, ENOSPC, None, nullptr, u"%s", u"full", 3, 28, u"full"},
        {Twin::FromErrno, EPERM, None, nullptr, u"", u"x", 3, 15, u""},
        // Cascades: without a last record the text is a new error, used as
        // it stands; with one, that record (of any severity) is extended
        // and returned; a null format changes nothing.
        {Twin::Cascade, 0, None, u" : ", u"%s", u"100%d done", 3, 12345, u"100%d done"},
        {Twin::Cascade, 0, Error9, u" : ", u"while loading %s", u"settings", 3, 9,
         u"Open failed : while loading settings"},
        {Twin::Cascade, 0, Warning, nullptr, u" (%s%d)", u"#", 2, 12345, u"Slow (#42)"},
        {Twin::Cascade, 0, Error9, u" : ", nullptr, u"x", 3, 9, u"Open failed..."},
        {Twin::Cascade, 0, None, u" : ", nullptr, u"x", 0, 0, nullptr},
        {Twin::PlainCascade, 0, None, nullptr, u"x%s%d", u"=", 3, 12345, u"x=42"},
        {Twin::PlainCascade, 0, Error9, u"; ", u"%s", u"disk", 3, 9, u"Open failed; disk"},
        {Twin::PlainCascade, 0, Warning, u", ", u"%s", u"50%s", 2, 12345, u"Slow, 50%s"},
        {Twin::PlainCascade, 0, Warning, u", ", nullptr, u"x", 2, 12345, u"Slow"},
        {Twin::PlainCascade, 0, None, nullptr, nullptr, u"x", 0, 0, nullptr},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        // Clears the record of the previous row. Without this the cascade rows marked None would
        // extend that record instead of making a new one or returning null.
        GuResetError();
        GuErrObj* prior = nullptr;
        if (row.prior == Error9)
            prior = GuSetError(9, u"Open failed...");
        else if (row.prior == Warning)
            prior = GuSetWarning(u"Slow");
        // Set after the earlier record was made and directly before the call, since library calls
        // in between are free to change errno.
        if (row.twin == Twin::FromErrno)
            errno = row.code;
        // All rows receive the same two arguments. A format that uses just the string leaves 42
        // unread, which is allowed, so one call fits the whole table.
        TwinResult got = ViaList(row.twin, row.code, row.separator, row.format, row.text, 42);
        // These are the cascades with a null format and nothing to extend. They must not create an
        // empty error, so the slot is checked as well as the result.
        if (row.severity == 0) {
            EXPECT_EQ(got.record, nullptr) << "row " << i;
            EXPECT_EQ(GuErrObj::GetLastErrorObject(), nullptr) << "row " << i;
            continue;
        }
        ASSERT_NE(got.record, nullptr) << "row " << i;
        EXPECT_EQ(GuErrObj::GetLastErrorObject(), got.record) << "row " << i;
        // A cascade has to extend the existing record in place. An equal-looking new record would
        // leave callers holding a pointer to one that had been replaced.
        if (prior) {
            EXPECT_EQ(got.record, prior) << "row " << i;
        }
        if (row.twin == Twin::SetErrorCode) {
            EXPECT_EQ(got.returned, row.code) << "row " << i;
        }
        EXPECT_EQ(int(got.record->GetSeverity()), row.severity) << "row " << i;
        EXPECT_EQ(CodeOf(got.record), row.expectedCode) << "row " << i;
        EXPECT_EQ(Text(got.record->GetErrorMessage()), row.message) << "row " << i;
    }
}

TEST_F(GuErrObjTest, Descriptions)
{
    // The record's own message wins over the text of the code, which stands in when the message is
    // empty. With the code asked for, both are joined: code 10 with "Pool" gives "Pool : Ran out
    // of memory.", and with no message the code text stands alone, without a separator. -32767
    // lies next to the no-code value and must still count as a code.
    struct Row {
        int code; // 0: record without code
        const GWCHAR* message;
        const GWCHAR* plain;    // GenerateErrorMessage(false), GuGetErrorDescription
        const GWCHAR* withCode; // GenerateErrorMessage(true)
    } rows[] = {
        {10, u"Pool", u"Pool", u"Pool : Ran out of memory."},
        {10, u"", u"Ran out of memory.", u"Ran out of memory."},
        {0, u"Pool", u"Pool", u"Pool"},
        {0, u"", u"", u""},
        {22, u"m", u"m", u"m : 22 : Unsupported error code"},
        {-32767, u"", u"-32767 : Unsupported error code", u"-32767 : Unsupported error code"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // 0 in the table selects the overload without a code, so a record whose code really is 0
        // cannot be a row and is checked separately below.
        GuErrObj* record = rows[i].code ? GuSetError(rows[i].code, rows[i].message) : GuSetError(rows[i].message);
        ASSERT_NE(record, nullptr) << "row " << i;
        EXPECT_EQ(Text(record->GenerateErrorMessage(true)), rows[i].withCode) << "row " << i;
        EXPECT_EQ(Text(record->GenerateErrorMessage(false)), rows[i].plain) << "row " << i;
        EXPECT_EQ(Text(GuGetErrorDescription(record)), rows[i].plain) << "row " << i;
        EXPECT_EQ(Text(GuError_GetErrorDescription(record)), rows[i].plain) << "row " << i;
    }
    EXPECT_EQ(GuGetErrorDescription(nullptr), nullptr);
    EXPECT_EQ(GuError_GetErrorDescription(nullptr), nullptr);

    // Code 0 has no text: it adds nothing to the description.
    GuErrObj* zero = GuSetError(0, u"Zero");
    EXPECT_EQ(Text(zero->GenerateErrorMessage(true)), u"Zero");
    GuSetError(0);
    // A record with neither message nor code text is described by an empty string. Null is the
    // answer when there is no record at all.
    EXPECT_EQ(Text(GuGetLastErrorDescription()), u"");
}

TEST_F(GuErrObjTest, AppendText)
{
    // A separator that is not null first strips the dots at the end of the message: "Open
    // failed..." with " : " and "disk" gives "Open failed : disk". With a null separator the dots
    // stay. Dots further in are kept, so "a.b." becomes "a.b!", and the separator is added even
    // when the message or the text is empty.
    struct Row {
        const GWCHAR* message;
        const GWCHAR* text;
        const GWCHAR* separator;
        const GWCHAR* expected;
    } rows[] = {
        {u"Open failed...", u"disk", u" : ", u"Open failed : disk"},
        {u"Open failed...", u"disk", nullptr, u"Open failed...disk"},
        {u"Open failed", u"disk", u"; ", u"Open failed; disk"},
        {u"...", u"disk", u": ", u": disk"},
        {u"", u"disk", u"-", u"-disk"},
        {u"a.b.", u"", u"!", u"a.b!"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuErrObj* record = GuSetError(rows[i].message);
        EXPECT_TRUE(record->AppendText(rows[i].text, rows[i].separator)) << "row " << i;
        EXPECT_EQ(Text(record->GetErrorMessage()), rows[i].expected) << "row " << i;
    }
    GuErrObj* record = GuSetError(u"kept.");
    // A null text is refused before anything is changed: the message keeps its final dot, which
    // the separator would otherwise have removed.
    EXPECT_FALSE(record->AppendText(nullptr, u" : "));
    EXPECT_EQ(Text(record->GetErrorMessage()), u"kept.");
}

TEST_F(GuErrObjTest, Cascades)
{
    // Without a last record the text becomes a new error, used as it stands.
    GuErrObj* made = GuCascadeError(u"%s", u" : ", u"100%d done");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), made);
    EXPECT_TRUE(made->IsError());
    EXPECT_EQ(CodeOf(made), 12345);
    EXPECT_EQ(Text(made->GetErrorMessage()), u"100%d done");

    // This message ends in dots so that the first cascade has something to strip. The later ones
    // build on the result, so the order of the calls in this case is part of what is expected.
    GuErrObj* first = GuSetError(9, u"Cannot read 'a.txt'...");
    EXPECT_EQ(GuCascadeError(u"while loading %s", u" : ", u"settings"), first);
    EXPECT_EQ(Text(first->GetErrorMessage()), u"Cannot read 'a.txt' : while loading settings");
    // With a null separator the text is joined directly, so the format brings its own leading
    // space. The GuError_ name extends the same record that GuCascadeError did.
    EXPECT_EQ(GuError_CascadeError(u" (%d)", nullptr, 3), first);
    EXPECT_EQ(Text(first->GetErrorMessage()), u"Cannot read 'a.txt' : while loading settings (3)");
    EXPECT_EQ(CodeOf(first), 9);

    // A null format leaves everything as it is.
    EXPECT_EQ(GuCascadeError(nullptr, u" : "), first);
    EXPECT_EQ(GuError_CascadeError(nullptr, u" : "), first);
    EXPECT_EQ(Text(first->GetErrorMessage()), u"Cannot read 'a.txt' : while loading settings (3)");

    // A warning is extended too, and stays a warning.
    GuErrObj* warning = GuSetWarning(u"Slow");
    EXPECT_EQ(GuCascadeError(u"disk", u", "), warning);
    EXPECT_TRUE(warning->IsWarning());
    EXPECT_EQ(Text(warning->GetErrorMessage()), u"Slow, disk");

    GuResetError();
    EXPECT_EQ(GuCascadeError(nullptr, nullptr), nullptr);
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), nullptr);
    GuErrObj* twin = GuError_CascadeError(u"x%d", nullptr, 1);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(Text(twin->GetErrorMessage()), u"x1");
}

TEST_F(GuErrObjTest, BackupAndRestore)
{
    GuErrObj* kept = GuSetError(9, u"kept");
    GuErrObj::BackupLastError();
    EXPECT_EQ(GuGetLastError(), nullptr);
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), nullptr);
    // The backup takes over the record itself and not a copy, which is why the pointer is the same
    // and can still be read after the restore.
    EXPECT_EQ(GuErrObj::m_pBackupErrObj, kept);

    GuSetWarning(4, u"in between"); // replaced (and deleted) by the restore
    GuErrObj::RestoreLastError();
    EXPECT_EQ(GuGetLastError(), kept);
    EXPECT_EQ(GuGetLastErrorCode(), 9);
    EXPECT_EQ(Text(kept->GetErrorMessage()), u"kept");
    EXPECT_EQ(GuErrObj::m_pBackupErrObj, nullptr);

    // A second backup replaces the first; restoring an empty backup empties
    // the last error.
    GuErrObj::BackupLastError();
    // The older record now sits in the backup slot and is displaced by the next backup, so the
    // variable kept must not be read from here on.
    GuSetError(1);
    GuErrObj::BackupLastError();
    EXPECT_EQ(CodeOf(GuErrObj::m_pBackupErrObj), 1);
    GuErrObj::RestoreLastError();
    EXPECT_EQ(GuGetLastErrorCode(), 1);
    // The backup slot was emptied by the restore before, so this second one brings back nothing.
    // It must clear the record with code 1 and not leave it standing.
    GuErrObj::RestoreLastError();
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), nullptr);
}

TEST_F(GuErrObjTest, ConstructorsMakeTheLastError)
{
    GuErrObj* withCode = MakeWithCode(GuErrObj::SeverityWarning, 13, 0, u"%d items", 4);
    // The constructor itself puts the object in the last-error slot. The pointer is held here for
    // comparison and is not deleted by the test, because the slot looks after its record and
    // replaces it when the next one is made.
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), withCode);
    EXPECT_EQ(CodeOf(withCode), 13);
    EXPECT_EQ(Text(withCode->GetErrorMessage()), u"4 items");

    // Without an argument list the format is the message as it stands.
    GuErrObj* literal = new GuErrObj(GuErrObj::SeverityError, 13, 0, u"%d items", nullptr);
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), literal);
    EXPECT_EQ(Text(literal->GetErrorMessage()), u"%d items");

    GuErrObj* withoutCode = MakeWithoutCode(GuErrObj::SeverityInfo, 0, u"%s!", u"hi");
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), withoutCode);
    EXPECT_EQ(CodeOf(withoutCode), 12345);
    EXPECT_EQ(Text(withoutCode->GetErrorMessage()), u"hi!");
    // A null format without a list gives an empty message, not a null one.
    GuErrObj* empty = new GuErrObj(GuErrObj::SeverityInfo, nullptr, nullptr, 0);
    EXPECT_EQ(Text(empty->GetErrorMessage()), u"");

    // Output of a message with directives in it: written as text (nothing
    // reads an argument for the "%s"), and the record is intact.
    GuErrObj* output = new GuErrObj(GuErrObj::SeverityError, 21, GuErrObj::FlagOutput, u"100%s %n done", nullptr);
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), output);
    EXPECT_EQ(Text(output->GetErrorMessage()), u"100%s %n done");
    MakeWithoutCode(GuErrObj::SeverityWarning, GuErrObj::FlagOutput, u"%s", u"50%s%d");
    EXPECT_EQ(Text(GuGetLastWarning()->GetErrorMessage()), u"50%s%d");
}

namespace {

// A line as the logger's callback received it, with the last error's
// message at that moment.
struct Seen {
    std::u16string text;
    int level;
    std::u16string lastMessage; // "<none>" without a last record
};

// Drains the logger: Out is called until it returns false, since several lines may be waiting. The
// texts are copied into strings because they are examined after the callback has returned.
// userData must be the vector registered in SetUp, as the cast cannot check it.
void CollectLines(GuLogger* logger, void* userData)
{
    std::vector<Seen>* seen = static_cast<std::vector<Seen>*>(userData);
    GuLogger::LogLine line;
    while (logger->Out(line)) {
        // Read while the line is being delivered, so the entry shows whether the new record was
        // already in the slot when it was logged. Looking after the constructor had returned would
        // not tell.
        const GuErrObj* last = GuErrObj::GetLastErrorObject();
        seen->push_back({Text(static_cast<const GWCHAR*>(line.text)), int(line.level),
                         last ? Text(last->GetErrorMessage()) : std::u16string(u"<none>")});
    }
}

// The logger singleton is process-wide: while a case runs, a logger of its
// own is the singleton, and the one that was there comes back after.
class GuErrObjOutputTest : public GuErrObjTest {
protected:
    void SetUp() override
    {
        GuErrObjTest::SetUp();
        m_savedSingleton = GuLogger::m_sSingletonGuLogger;
        // The slot is emptied before the new logger is made. Nothing here stores m_logger in it,
        // so becoming the singleton is left to GuLogger itself.
        GuLogger::m_sSingletonGuLogger = nullptr;
        m_logger = new GuLogger;
        m_logger->SetCallback(CollectLines, &m_seen, 0);
    }
    void TearDown() override
    {
        // The logger goes first, while m_seen, to which its callback writes, still exists. The
        // saved pointer is put back after that, so nothing the destructor does to the slot can
        // overwrite it.
        delete m_logger;
        GuLogger::m_sSingletonGuLogger = m_savedSingleton;
        GuErrObjTest::TearDown();
    }

    GuLogger* m_logger = nullptr;
    std::vector<Seen> m_seen;

private:
    GuLogger* m_savedSingleton = nullptr;
};

} // namespace

TEST_F(GuErrObjOutputTest, OutputIsTheMessageAsText)
{
    struct Row {
        bool withCode; // which constructor
        GuErrObj::Severity severity;
        uint32_t flags;
        const GWCHAR* format;
        // With an argument the format is expanded once; with null it is the message unchanged, so
        // "%d%%" keeps both percent signs. In either case directives left in the message must
        // reach the log as plain characters.
        const GWCHAR* arg; // null: no argument list
        const GWCHAR* message;
        // Information, warning, error and fatal records are logged at levels 0, 1, 2 and 3. A
        // record whose severity is unset is logged at 2, like an error.
        int level; // -1: nothing is logged
    } rows[] = {
        {true, GuErrObj::SeverityError, GuErrObj::FlagOutput, u"100%s %n done", nullptr, u"100%s %n done", 2},
        {true, GuErrObj::SeverityInfo, GuErrObj::FlagOutput, u"%s", u"50%s%d", u"50%s%d", 0},
        {true, GuErrObj::SeverityWarning, GuErrObj::FlagOutput, u"%s!", u"%%s", u"%%s!", 1},
        {true, GuErrObj::SeverityFatal, GuErrObj::FlagOutput, u"fatal %s", nullptr, u"fatal %s", 3},
        {true, GuErrObj::SeverityUnset, GuErrObj::FlagOutput, u"%d%%", nullptr, u"%d%%", 2},
        {false, GuErrObj::SeverityInfo, GuErrObj::FlagOutput, u"%s", u"%s %s %s", u"%s %s %s", 0},
        {false, GuErrObj::SeverityWarning, GuErrObj::FlagOutput, u"%hs", nullptr, u"%hs", 1},
        {false, GuErrObj::SeverityError, GuErrObj::FlagOutput, u"<%s>", u"%n%p", u"<%n%p>", 2},
        {false, GuErrObj::SeverityFatal, GuErrObj::FlagOutput, u"%s", u"%", u"%", 3},
        {false, GuErrObj::SeverityUnset, GuErrObj::FlagOutput, u"%ls", nullptr, u"%ls", 2},
        {true, GuErrObj::SeverityError, 0, u"%s", u"quiet", u"quiet", -1},
        {false, GuErrObj::SeverityWarning, 0, u"%s", nullptr, u"%s", -1},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        // Leaves a known message in the slot, so the line's lastMessage reads "before" if it was
        // logged ahead of the new record taking the slot, and the new message if it was logged
        // afterwards.
        GuSetInfo(u"before");
        m_seen.clear();
        GuErrObj* record = nullptr;
        // The wrappers hand over a list even when it is empty, so rows without an argument call
        // the constructor directly with a null list. Sent through a wrapper, "100%s %n done" would
        // be expanded and would read arguments that were not passed.
        if (row.withCode)
            record = row.arg ? MakeWithCode(row.severity, 21, row.flags, row.format, row.arg)
                             : new GuErrObj(row.severity, 21, row.flags, row.format, nullptr);
        else
            record = row.arg ? MakeWithoutCode(row.severity, row.flags, row.format, row.arg)
                             : new GuErrObj(row.severity, row.format, nullptr, row.flags);
        EXPECT_EQ(GuErrObj::GetLastErrorObject(), record) << "row " << i;
        EXPECT_EQ(Text(record->GetErrorMessage()), row.message) << "row " << i;
        if (row.level < 0) {
            EXPECT_TRUE(m_seen.empty()) << "row " << i;
            continue;
        }
        // Exactly one line is required before m_seen[0] is read. The ASSERT stops the case if
        // there is none, where an EXPECT would go on to index an empty vector.
        ASSERT_EQ(m_seen.size(), 1u) << "row " << i;
        EXPECT_EQ(m_seen[0].text, std::u16string(row.message) + u"\n") << "row " << i;
        EXPECT_EQ(m_seen[0].level, row.level) << "row " << i;
        // The constructor with a code logs before its record is the last
        // error, the one without after.
        EXPECT_EQ(m_seen[0].lastMessage, row.withCode ? u"before" : row.message) << "row " << i;
    }

    // A record that is output and thrown is logged once.
    m_seen.clear();
    try {
        MakeWithCode(GuErrObj::SeverityError, 14, GuErrObj::FlagThrow | GuErrObj::FlagOutput, u"%s", u"at 100%s");
        // Reached when the constructor returns normally, which would mean that FlagThrow had been
        // ignored.
        FAIL() << "nothing thrown";
    } catch (GuErrObj* thrown) {
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(Text(thrown->GetErrorMessage()), u"at 100%s");
    }
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].text, u"at 100%s\n");
    EXPECT_EQ(m_seen[0].level, 2);

    // The plain setters never output.
    m_seen.clear();
    GuSetError(9, u"%s", u"silent");
    GuSetWarning(u"silent");
    GuCascadeError(u"more", u" ");
    EXPECT_TRUE(m_seen.empty());
}

TEST_F(GuErrObjTest, ThrowingConstructors)
{
    // Fills the slot beforehand, so the check in the handler proves that the thrown record
    // replaced an existing one.
    GuSetError(1, u"older");
    try {
        MakeWithCode(GuErrObj::SeverityError, 14, GuErrObj::FlagThrow | GuErrObj::FlagOutput, u"line %d", 3);
        FAIL() << "nothing thrown";
    } catch (GuErrObj* thrown) {
        // The thrown record is alive and is the last error.
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(GuErrObj::GetLastErrorObject(), thrown);
        EXPECT_EQ(CodeOf(thrown), 14);
        EXPECT_TRUE(thrown->IsError());
        EXPECT_EQ(Text(thrown->GetErrorMessage()), u"line 3");
        EXPECT_EQ(Text(thrown->GenerateErrorMessage(true)), u"line 3 : Parsing operation failed.");
    }

    try {
        MakeWithoutCode(GuErrObj::SeverityFatal, GuErrObj::FlagThrow, u"fatal %s", u"stop");
        FAIL() << "nothing thrown";
    } catch (GuErrObj* thrown) {
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(GuErrObj::GetLastErrorObject(), thrown);
        EXPECT_TRUE(thrown->IsFatalError());
        EXPECT_EQ(CodeOf(thrown), 12345);
        EXPECT_EQ(Text(thrown->GetErrorMessage()), u"fatal stop");
    }

    // On the stack as well: what is caught outlives the object.
    GuErrObj* caught = nullptr;
    try {
        // The constructor throws, so local is never completed and its storage is gone when the
        // handler runs. The thrown pointer must therefore refer to a separate record, which the
        // checks below read outside the block.
        GuErrObj local(GuErrObj::SeverityError, 2, GuErrObj::FlagThrow, u"local", nullptr);
        FAIL() << "nothing thrown";
    } catch (GuErrObj* thrown) {
        caught = thrown;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(GuGetLastError(), caught);
    EXPECT_EQ(Text(caught->GetErrorMessage()), u"local");
    // The next record replaces it as usual.
    GuSetError(3);
    EXPECT_EQ(GuGetLastErrorCode(), 3);
}

TEST_F(GuErrObjTest, ErrnoMapping)
{
    // Numbers with a meaning of their own get a matching code, for example ENOSPC gives 28. The
    // rest fall back to 15: EPERM and EINVAL do, and so does 0, so the call makes an error record
    // even when errno holds no error.
    struct Row {
        int number;
        int code;
    } rows[] = {
        {ENOENT, 25},       {EIO, 21},       {ENOMEM, 10}, {EACCES, 29}, {EBUSY, 20},  {EEXIST, 24}, {ENOSPC, 28},
        {ENAMETOOLONG, 27}, {ENOTEMPTY, 30}, {ELOOP, 26},  {EPERM, 15},  {EINVAL, 15}, {0, 15},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Assigned anew in each row right before the call, because the checks of the previous row
        // may have changed it.
        errno = rows[i].number;
        GuErrObj* record = GuError_SetFromErrno(u"'%s' : cannot remove", u"x.txt");
        ASSERT_NE(record, nullptr) << "row " << i;
        EXPECT_TRUE(record->IsError()) << "row " << i;
        EXPECT_EQ(GuGetLastErrorCode(), rows[i].code) << "row " << i;
        EXPECT_EQ(Text(record->GetErrorMessage()), u"'x.txt' : cannot remove") << "row " << i;
    }
    errno = ENOENT;
    // An empty message lets the description fall back to the text of the mapped code, here 25 for
    // ENOENT.
    GuError_SetFromErrno(u"");
    EXPECT_EQ(Text(GuGetLastErrorDescription()), u"The specified file or directory does not exist or cannot be found.");
}
