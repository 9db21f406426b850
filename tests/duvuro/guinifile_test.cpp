// INI files: the reader's rules, the saved bytes, typed values, texts that
// would not read back, shared files, threads, and real files that no one
// here wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/guinifile.h"
#include "duvuro/gumemfile.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace {

using filetest::Hex;
using filetest::Str;
using filetest::Utf16LE;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::Widen;
using ostest::WriteFile;

// The sections and keys as DumpStr gives them: "[name]\n" then "key=value\n".
std::u16string Dump(GuIniFile& ini)
{
    // Order, first-seen spelling and merged duplicates all show in this one string, so a single
    // comparison checks the whole contents.
    GuString text;
    ini.DumpStr(text, true);
    return Str(text);
}

// The path of a host file as the library takes it (under Wine the host's
// root is drive Z).
std::u16string LibraryPath(const std::string& hostPath)
{
    std::u16string path = Widen(hostPath);
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
#ifdef _WIN32
    // This gives a full path only for an absolute host path: "a/b" would become "Z:a\b", which
    // depends on the drive's current folder.
    path = u"Z:" + path;
#endif
    return path;
}

std::u16string FromUtf8(const std::string& bytes)
{
    GuString s = GuString::FromUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    return Str(s);
}

} // namespace

// Each row's bytes go to a file of their own, the constructor reads it, and the dump must match.
// To add a rule, add a row.
TEST(GuIniFile, ReaderRules)
{
    // The bytes are a std::string because UTF-16 rows hold zero bytes, which a plain C string
    // would end at. The name is used only in failure messages.
    struct Row {
        const char* name;
        std::string bytes;
        std::u16string dump;
    } rows[] = {
        {"blank and white-space-only lines do not end the file", "[A]\r\nk=1\r\n\r\n \t \r\n[B]\r\nj=2\r\n",
         u"[A]\nk=1\n[B]\nj=2\n"},
        {"CR-only line ends", "[A]\rk=1\rj=2\r", u"[A]\nk=1\nj=2\n"},
        {"LF line ends, no end at the last line", "[A]\nk=1\nj=2", u"[A]\nk=1\nj=2\n"},
        {"comments, also after blanks", "[A]\r\n;k=1\r\n  ; x=2\r\nk2=3\r\n", u"[A]\nk2=3\n"},
        {"a line starting with = is no key", "[A]\r\n=x\r\n  =y\r\nk=1\r\n", u"[A]\nk=1\n"},
        {"a line without = is no key", "[A]\r\njust text\r\nk=1\r\n", u"[A]\nk=1\n"},
        {"keys before any section are ignored", "k=1\r\n[A]\r\nj=2\r\n", u"[A]\nj=2\n"},
        {"blanks around keys and values", "[A]\r\n  k  =   v  w \t\r\n", u"[A]\nk=v  w\n"},
        {"header: text after ] ignored, blanks inside kept", "[ A ] x\r\nk=1\r\n", u"[ A ]\nk=1\n"},
        {"header: up to the last ]", "[a]b]\r\nk=1\r\n", u"[a]b]\nk=1\n"},
        {"a [ without ] is a key line", "[A]\r\n[x=1\r\n", u"[A]\n[x=1\n"},
        {"an empty header names the section ''", "[]\r\nk=1\r\n", u"[]\nk=1\n"},
        {"encoded equals in a key", "[A]\r\na$<%3D>$b=1\r\n", u"[A]\na=b=1\n"},
        {"the first = splits", "[A]\r\nk=a=b\r\n", u"[A]\nk=a=b\n"},
        {"an empty value is kept", "[A]\r\nk=\r\n", u"[A]\nk=\n"},
        {"sections and keys merge without regard to case", "[Sec]\r\nKey=1\r\n[SEC]\r\nkey=2\r\nother=3\r\n",
         u"[Sec]\nKey=2\nother=3\n"},
        {"a section without keys is not listed", "[A]\r\n[B]\r\nk=1\r\n", u"[B]\nk=1\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[\xC3\xA9]\r\nk=\xE6\x97\xA5\r\n", u"[\u00E9]\nk=\u65E5\n"},
        {"UTF-16 little-endian with its mark", "\xFF\xFE" + Utf16LE(u"[A]\r\nk=\u00E9\r\n"), u"[A]\nk=\u00E9\n"},
        {"ANSI: a byte outside UTF-8 is its own character", "[A]\r\nk=caf\xE9\r\n", u"[A]\nk=caf\u00E9\n"},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // A new file name for each row (r0.ini, r1.ini and so on) keeps one row's bytes from
        // reaching the next.
        const std::u16string path = tmp / (u"r" + Widen(std::to_string(i)) + u".ini");
        ASSERT_TRUE(WriteFile(path, rows[i].bytes));
        GuIniFile ini(path.c_str());
        EXPECT_EQ(Dump(ini), rows[i].dump) << "row " << i << ": " << rows[i].name;
        // Reading must not count as a change, even when lines were dropped or merged. A modified
        // object saves itself on destruction and would rewrite a file that was only opened.
        EXPECT_FALSE(ini.IsModified()) << "row " << i;
    }
}

// Lookups by section and key ignore case; a file loaded into another merges
// under the first name.
TEST(GuIniFile, LookupsAndMerging)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string a = tmp / u"a.ini", b = tmp / u"b.ini";
    ASSERT_TRUE(WriteFile(a, "[Main]\r\nName=first\r\nCount=3\r\n"));
    ASSERT_TRUE(WriteFile(b, "[main]\r\nname=second\r\n[Other]\r\nx=1\r\n"));
    GuIniFile ini(a.c_str());
    EXPECT_EQ(Str(ini.ReadString(u"MAIN", u"NAME", u"-")), u"first");
    EXPECT_EQ(Str(ini.ReadString(u"Main", u"Missing", u"-")), u"-");
    // A null default comes back as null, so a caller can tell a missing key from any stored text.
    // A missing section behaves the same way.
    EXPECT_EQ(ini.ReadString(u"Main", u"Missing", nullptr), nullptr);
    EXPECT_EQ(ini.ReadString(u"Nowhere", u"Name", nullptr), nullptr);
    // With false the file is added to what is already there and the object keeps its name. "name"
    // replaces the value of "Name" but not its spelling, and Count stays because b.ini does not
    // mention it.
    EXPECT_TRUE(ini.LoadFile(b.c_str(), false));
    EXPECT_EQ(Str(ini.GetFileName()), a);
    EXPECT_EQ(Dump(ini), u"[Main]\nName=second\nCount=3\n[Other]\nx=1\n");
    EXPECT_EQ(ini.GetNbSections(), 2);
    // The contents now differ from a.ini, the file the object is named after.
    EXPECT_TRUE(ini.IsModified());
    // From here on the object must not write its merged contents out by itself.
    ini.EnableAutoSave(false);

    EXPECT_TRUE(ini.LoadFile(b.c_str(), true));
    EXPECT_EQ(Str(ini.GetFileName()), b);
    EXPECT_TRUE(ini.LoadFile(ini.GetFileName(), true)); // its own name, which the reset frees
    EXPECT_EQ(Str(ini.GetFileName()), b);
    EXPECT_EQ(Dump(ini), u"[main]\nname=second\n[Other]\nx=1\n");
    // The reset happens even if the load then fails: the call returns false and the old contents
    // are gone, as the empty dump shows.
    EXPECT_FALSE(ini.LoadFile((tmp / u"missing.ini").c_str(), true));
    EXPECT_EQ(Dump(ini), u"");
    EXPECT_FALSE(ini.LoadFile(nullptr, true));
}

// The saved bytes: UTF-8 with its mark, CR LF, "[name]" and "key=value"
// lines in creation order, "=" in keys encoded, sections without keys
// left out; the file reads back the same.
TEST(GuIniFile, SavedBytes)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"out.ini";
    {
        // The file does not exist yet, so the object starts empty. Nothing here calls a save: the
        // file is written when this scope ends, which is why the bytes are read only after it.
        GuIniFile ini(path.c_str());
        EXPECT_TRUE(ini.WriteString(u"First", u"b", u"2"));
        EXPECT_TRUE(ini.WriteString(u"First", u"a", u"v w"));
        EXPECT_TRUE(ini.WriteString(u"Empty", u"gone", u"x"));
        // The section stays in the object without keys, so no "[Empty]" line may appear in the
        // file.
        EXPECT_TRUE(ini.WriteString(u"Empty", u"gone", u""));
        // Since the first "=" splits a line, a plain "k=1=..." would read back as key "k". The "="
        // in the key is therefore saved as "$<%3D>$", and the dump below shows it decoded again.
        EXPECT_TRUE(ini.WriteString(u"\u00C9t\u00E9", u"k=1", u"\u65E5"));
        // This finds the existing b in First despite the letter case and changes its value in
        // place, so b keeps its spelling and its position before a.
        EXPECT_TRUE(ini.WriteString(u"first", u"B", u"3"));
    }
    EXPECT_EQ(ReadFile(path),
              "\xEF\xBB\xBF[First]\r\nb=3\r\na=v w\r\n[\xC3\x89t\xC3\xA9]\r\nk$<%3D>$1=\xE6\x97\xA5\r\n");
    GuIniFile back(path.c_str());
    EXPECT_EQ(Dump(back), u"[First]\nb=3\na=v w\n[\u00C9t\u00E9]\nk=1=\u65E5\n");

    // To another path: the name stays unless renamed.
    const std::u16string other = tmp / u"other.ini";
    EXPECT_TRUE(back.DumpFile(other.c_str(), false));
    EXPECT_EQ(Str(back.GetFileName()), path);
    EXPECT_EQ(ReadFile(other), ReadFile(path));
    EXPECT_TRUE(back.DumpFile(other.c_str(), true));
    EXPECT_EQ(Str(back.GetFileName()), other);
    // With neither a name of its own nor a path given, there is nowhere to write, so the save
    // fails.
    GuIniFile unnamed;
    EXPECT_FALSE(unnamed.DumpFile(nullptr, false));
}

// Numbers are checked in both directions: the exact text stored, then the value read back from it.
// Comparing doubles with == is intended, since the text must carry enough digits to restore the
// same value.
TEST(GuIniFile, TypedValues)
{
    GuIniFile ini;
    ini.EnableAutoSave(false);
    struct Number {
        double value;
        std::u16string text;
    } numbers[] = {
        {0.5, u"0.5"}, {2, u"2"}, {-0.25, u"-0.25"}, {1e300, u"1e+300"}, {123456.75, u"123456.75"},
    };
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
        EXPECT_TRUE(ini.WriteDouble(u"N", u"d", numbers[i].value)) << "row " << i;
        EXPECT_EQ(Str(ini.ReadString(u"N", u"d", nullptr)), numbers[i].text) << "row " << i;
        EXPECT_EQ(ini.ReadDouble(u"N", u"d", 0), numbers[i].value) << "row " << i;
    }
    EXPECT_TRUE(ini.WriteReal(u"N", u"f", 0.1f));
    // 0.1 has no exact binary form, so this shows that single precision survives the trip through
    // text.
    EXPECT_EQ(ini.ReadReal(u"N", u"f", 0), 0.1f);
    EXPECT_TRUE(ini.WriteInteger(u"N", u"i", -42));
    EXPECT_EQ(Str(ini.ReadString(u"N", u"i", nullptr)), u"-42");

    // Integers follow C's prefixes: "010" is octal and gives 8, "0x10" gives 16. Text without a
    // number, such as "true", gives 0 and not the default, so as a boolean it is false.
    struct Integer {
        const GWCHAR* text;
        int value;
        bool boolean;
    } integers[] = {
        {u"010", 8, true}, {u"0x10", 16, true}, {u"12", 12, true}, {u"-3", -3, true},
        {u"0", 0, false},  {u"true", 0, false}, {u" 7 ", 7, true},
    };
    for (size_t i = 0; i < sizeof integers / sizeof integers[0]; ++i) {
        ASSERT_TRUE(ini.WriteString(u"N", u"v", integers[i].text)) << "row " << i;
        // The default 99 matches no row, so falling back to it for a key that exists would show as
        // a failure.
        EXPECT_EQ(ini.ReadInteger(u"N", u"v", 99), integers[i].value) << "row " << i;
        // The default is true, so the rows expecting false prove that a stored value wins over it.
        EXPECT_EQ(ini.ReadBoolean(u"N", u"v", true), integers[i].boolean) << "row " << i;
    }
    EXPECT_EQ(ini.ReadInteger(u"N", u"missing", 99), 99);
    EXPECT_TRUE(ini.ReadBoolean(u"N", u"missing", true));
    EXPECT_FALSE(ini.ReadBoolean(u"N", u"missing", false));
    EXPECT_TRUE(ini.WriteBoolean(u"N", u"b", true));
    EXPECT_EQ(Str(ini.ReadString(u"N", u"b", nullptr)), u"1");
    EXPECT_TRUE(ini.WriteBoolean(u"N", u"b", false));
    EXPECT_EQ(Str(ini.ReadString(u"N", u"b", nullptr)), u"0");
}

// An empty value removes the key, an empty key empties the section (which
// is then not written), and nothing creates a section for nothing.
TEST(GuIniFile, RemovingKeys)
{
    GuIniFile ini;
    ini.EnableAutoSave(false);
    // Removing from a section that does not exist fails, and so does a value without a key. The
    // count of 0 below shows that neither call left an empty section behind.
    EXPECT_FALSE(ini.WriteString(u"S", u"k", u""));
    EXPECT_FALSE(ini.WriteString(u"S", u"", u"v"));
    EXPECT_EQ(ini.GetNbSections(), 0);
    ASSERT_TRUE(ini.WriteString(u"S", u"a", u"1"));
    ASSERT_TRUE(ini.WriteString(u"S", u"b", u"2"));
    // "A" removes the key written as "a". The second removal then finds nothing and returns false.
    EXPECT_TRUE(ini.WriteString(u"S", u"A", u""));
    EXPECT_FALSE(ini.WriteString(u"S", u"a", u""));
    EXPECT_EQ(Dump(ini), u"[S]\nb=2\n");
    EXPECT_TRUE(ini.WriteString(u"S", u"", u""));
    EXPECT_EQ(Dump(ini), u"");
    // Emptying a section does not unlist it: it still counts here, though the dump leaves it out.
    EXPECT_EQ(ini.GetNbSections(), 1);
}

// Texts that would not read back as the same section, key or value are
// refused, so a value from outside cannot add sections or keys to the
// saved file.
TEST(GuIniFile, TextsThatWouldInjectLinesAreRefused)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"safe.ini";
    // Each row would read back as something else. A line break in a value starts new lines, so the
    // first row would add a section Admin with role=root. "[Admin]=1" would be taken as a header,
    // since text after the "]" is ignored, also with blanks in front. ";k=1" would be a comment.
    struct Row {
        const GWCHAR* section;
        const GWCHAR* key;
        const GWCHAR* value;
    } rows[] = {
        {u"S", u"k", u"x\r\n[Admin]\r\nrole=root"},
        {u"S", u"k", u"x\ry"},
        {u"S", u"k", u"x\ny"},
        {u"S", u"[Admin]", u"1"},
        {u"S", u"  [Admin]", u"1"},
        {u"S", u";k", u"1"},
        {u"S", u"a\r\nb", u"1"},
        {u"S]\r\n[T", u"k", u"1"},
    };
    GuIniFile ini(path.c_str());
    // One accepted key shows that the refusals below leave existing contents alone, and gives the
    // saved file something to hold.
    ASSERT_TRUE(ini.WriteString(u"S", u"kept", u"1"));
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_FALSE(ini.WriteString(rows[i].section, rows[i].key, rows[i].value)) << "row " << i;
    ASSERT_TRUE(ini.DumpFile(nullptr, false));
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF[S]\r\nkept=1\r\n");
    // A key with "[" that is not first, or "=" in it, reads back as itself.
    EXPECT_TRUE(ini.WriteString(u"S", u"a[1]", u"x;y"));
    // The line saved is "a[1]=x;y". A ";" starts a comment only as the first character after
    // blanks, so the value needs no encoding.
    ASSERT_TRUE(ini.DumpFile(nullptr, false));
    GuIniFile back(path.c_str());
    EXPECT_EQ(Dump(back), u"[S]\nkept=1\na[1]=x;y\n");
}

// Opening and closing a file the program did not change leaves it byte for
// byte; a changed one is written back whole; a file that exists but could
// not be read is never written over.
TEST(GuIniFile, NoDataLoss)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    // Any rewrite of this text would show: it has comments, blanks around "=", a "#" line, empty
    // lines and no UTF-8 mark.
    const std::string original = "; settings\r\n[A]\r\nk = 1 ; not a comment\r\n\r\n# hash\r\n[B]\r\nj=2\r\n\r\n\r\n";
    const std::u16string path = tmp / u"keep.ini";
    ASSERT_TRUE(WriteFile(path, original));
    {
        GuIniFile ini(path.c_str());
        EXPECT_EQ(Str(ini.ReadString(u"B", u"j", nullptr)), u"2");
    }
    EXPECT_EQ(ReadFile(path), original);
    {
        // The same promise for the shared list: closing the last reference deletes the object,
        // which must not save an unchanged file.
        GuIniFile* shared = GuIniFileLoad(path.c_str());
        ASSERT_NE(shared, nullptr);
        // The stored value is "1 ; not a comment". The number is read from its start and the rest
        // is ignored.
        EXPECT_EQ(shared->ReadInteger(u"A", u"k", 0), 1);
        EXPECT_TRUE(GuIniFileClose(shared));
    }
    EXPECT_EQ(ReadFile(path), original);
    {
        GuIniFile ini(path.c_str());
        EXPECT_TRUE(ini.WriteString(u"A", u"k", u"1 ; not a comment")); // the same text: no change
        EXPECT_FALSE(ini.IsModified());
        // One new key is enough to have the whole file written again when the scope ends.
        EXPECT_TRUE(ini.WriteString(u"B", u"new", u"3"));
    }
    // Sections, keys and values survive the rewrite, but comments, the "#" line, empty lines and
    // the blanks around "=" do not, because the object keeps only keys and values.
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF[A]\r\nk=1 ; not a comment\r\n[B]\r\nj=2\r\nnew=3\r\n");

    // UTF-16 cut in the middle of a unit does not decode.
    const std::string unreadable("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0"
                                 "1\0x",
                                 19);
    // The 19 bytes are the 2-byte mark, eight whole units ("[A]", CR, LF, "k=1") and half of a
    // ninth. The length is given because of the zero bytes, and the literal is split so that "\0"
    // and "1" do not join into one octal escape.
    const std::u16string bad = tmp / u"bad.ini";
    ASSERT_TRUE(WriteFile(bad, unreadable));
    {
        GuIniFile ini(bad.c_str());
        EXPECT_EQ(ini.GetNbSections(), 0);
        // Writing in memory still works. Only saving over the unread file is refused, so its
        // contents cannot be replaced by this one key; another path is allowed.
        EXPECT_TRUE(ini.WriteString(u"A", u"k", u"1"));
        EXPECT_FALSE(ini.DumpFile(nullptr, false));
        EXPECT_TRUE(ini.DumpFile((tmp / u"elsewhere.ini").c_str(), false));
    }
    // Read after the object is gone, so this covers the save on destruction as well as the
    // explicit one.
    EXPECT_EQ(ReadFile(bad), unreadable);
}

// One object per path (any letter case), counted; the plain handle keeps
// the list right when it releases the last reference.
TEST(GuIniFileShared, ReferenceCounts)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"Shared.ini";
    ASSERT_TRUE(WriteFile(path, "[S]\r\nk=v\r\n"));
    std::u16string upper = path;
    // Only ASCII letters change ("a" is 97, "A" is 65); other characters in the temporary folder's
    // path stay as they are.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    EXPECT_FALSE(GuIniFileIsLoaded(path.c_str()));
    GuIniFile* first = GuIniFileLoad(path.c_str());
    GuIniFile* second = GuIniFileLoad(upper.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(GuIniFileIsLoaded(upper.c_str()));
    // Both loads gave the same object, so the count goes from 2 to 1 (false, still in use) and
    // then to 0 (true, deleted). After the second call neither pointer may be used.
    EXPECT_FALSE(GuIniFileClose(first));
    EXPECT_TRUE(GuIniFileClose(first));
    EXPECT_FALSE(GuIniFileIsLoaded(path.c_str()));
    EXPECT_FALSE(GuIniFileIsLoaded(nullptr));
    GuIniFile unlisted;
    // This keeps the list from being empty, which matters for the two calls below: closing null
    // returns true when nothing is listed.
    GuIniFile* keep = GuIniFileLoad(path.c_str());
    EXPECT_FALSE(GuIniFileClose(&unlisted));
    EXPECT_FALSE(GuIniFileClose(nullptr));

    GuIniFileStr* handle = GuIniLoadFileW(path.c_str());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->file, keep);
    // The count runs: keep makes 1, the handle 2, this call 3, the release 2, closing keep 1, and
    // the handle's next release 0.
    EXPECT_EQ(GuIniSharedFile(handle, true), 3);
    EXPECT_EQ(GuIniSharedFile(handle, false), 2);
    EXPECT_TRUE(GuIniFileClose(keep) == false);
    EXPECT_EQ(GuIniSharedFile(handle, false), 0);
    // The last release deletes the object, so the handle must drop its pointer. The handle itself
    // stays valid: another release does nothing, and taking a reference loads the file again with
    // a count of 1.
    EXPECT_EQ(handle->file, nullptr);
    EXPECT_FALSE(GuIniFileIsLoaded(path.c_str()));
    EXPECT_EQ(GuIniSharedFile(handle, false), 0);
    EXPECT_EQ(GuIniSharedFile(handle, true), 1);
    EXPECT_TRUE(GuIniFileIsLoaded(path.c_str()));
    // The value comes from the file on disk, which shows that the object was really loaded again.
    EXPECT_EQ(Str(GuIniReadStringW(handle, u"s", u"K", nullptr)), u"v");
    GuIniCloseFile(handle);
    EXPECT_FALSE(GuIniFileIsLoaded(path.c_str()));
    EXPECT_EQ(GuIniLoadFileW(nullptr), nullptr);
    EXPECT_EQ(GuIniSharedFile(nullptr, true), 0);
}

TEST(GuIniFileShared, PlainFunctions)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"plain.ini";
    const std::string narrowPath = ostest::Narrow(path);
    GuIniFileStr* handle = GuIniLoadFileA(narrowPath.c_str());
    ASSERT_NE(handle, nullptr);
    // Narrow text is ANSI (UTF-8 on Linux, a code page on Windows): ASCII
    // reads alike on both.
    EXPECT_TRUE(GuIniWriteStringA(handle, "S", "name", "cafe"));
    EXPECT_TRUE(GuIniWriteStringW(handle, u"S", u"wide", u"caf\u00E9"));
    EXPECT_TRUE(GuIniWriteIntegerA(handle, "S", "n", 12));
    EXPECT_TRUE(GuIniWriteBooleanW(handle, u"S", u"b", true));
    // Narrow and wide calls on one handle work on the same data, and lookups ignore case in both.
    EXPECT_STREQ(GuIniReadStringA(handle, "s", "NAME", "-"), "cafe");
    EXPECT_EQ(Str(GuIniReadStringW(handle, u"s", u"WIDE", u"-")), u"caf\u00E9");
    EXPECT_STREQ(GuIniReadStringA(handle, "s", "missing", "-"), "-");
    EXPECT_EQ(GuIniReadIntegerA(handle, "S", "n", 0), 12);
    EXPECT_TRUE(GuIniReadBooleanA(handle, "S", "b", false));
    EXPECT_FALSE(GuIniReadBooleanW(handle, u"S", u"missing", false));
    const std::string longValue(5000, 'x');
    EXPECT_TRUE(GuIniWriteStringA(handle, "S", "long", longValue.c_str()));
    // The narrow read returns at most 4095 characters, so the 5000 written come back cut. Callers
    // with longer values cannot rely on it.
    EXPECT_EQ(std::string(GuIniReadStringA(handle, "S", "long", nullptr)), longValue.substr(0, 4095));
    EXPECT_TRUE(GuIniSaveFileW(handle, nullptr));
    // Only the start is compared, since n, b and the long value follow. The text is saved as UTF-8
    // whatever the platform's narrow encoding is.
    EXPECT_NE(ReadFile(path).find("[S]\r\nname=cafe\r\nwide=caf\xC3\xA9\r\n"), std::string::npos);
    const std::u16string copy = tmp / u"copy.ini";
    EXPECT_TRUE(GuIniSaveFileA(handle, ostest::Narrow(copy).c_str()));
    EXPECT_EQ(ReadFile(copy), ReadFile(path));
    GuIniCloseFile(handle);

    // Without a handle: the defaults, and false.
    EXPECT_STREQ(GuIniReadStringA(nullptr, "S", "k", "d"), "d");
    EXPECT_EQ(GuIniReadIntegerW(nullptr, u"S", u"k", 7), 7);
    EXPECT_TRUE(GuIniReadBooleanW(nullptr, u"S", u"k", true));
    EXPECT_FALSE(GuIniWriteStringW(nullptr, u"S", u"k", u"v"));
    EXPECT_FALSE(GuIniSaveFileW(nullptr, nullptr));
}

// Every shared file is deleted, the changed ones saving themselves.
TEST(GuIniFileShared, CloseAll)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string a = tmp / u"a.ini", b = tmp / u"b.ini";
    // The comment line would be lost in a rewrite, so it reveals whether the unchanged file was
    // saved.
    ASSERT_TRUE(WriteFile(b, "; untouched\r\n[B]\r\nk=1\r\n"));
    GuIniFile* fa = GuIniFileLoad(a.c_str());
    GuIniFile* fb = GuIniFileLoad(b.c_str());
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    // A second reference that is never released: closing all must delete the object whatever its
    // count.
    GuIniFileLoad(a.c_str());
    fa->WriteString(u"A", u"k", u"2");
    GuIniFileSetDefault(fa);
    EXPECT_EQ(GuIniFileGetDefault(), fa);
    // After this call fa and fb point to deleted objects. Only paths and file bytes are checked
    // from here on, and the default must be null so that it does not point to one of them.
    EXPECT_TRUE(GuIniFileCloseAll());
    EXPECT_FALSE(GuIniFileIsLoaded(a.c_str()));
    EXPECT_FALSE(GuIniFileIsLoaded(b.c_str()));
    EXPECT_EQ(GuIniFileGetDefault(), nullptr);
    EXPECT_EQ(ReadFile(a), "\xEF\xBB\xBF[A]\r\nk=2\r\n");
    EXPECT_EQ(ReadFile(b), "; untouched\r\n[B]\r\nk=1\r\n");
    EXPECT_TRUE(GuIniFileClose(nullptr)); // nothing listed any more
}

// Two threads on files of their own, and two on one shared file: the lock
// and the per-file allocators keep every value.
TEST(GuIniFile, ConcurrentFiles)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string sharedPath = tmp / u"shared.ini";
    GuIniFile* shared = GuIniFileLoad(sharedPath.c_str());
    ASSERT_NE(shared, nullptr);
    shared->EnableAutoSave(false);
    const int kRounds = 300;
    std::atomic<int> failures{0};
    // Both threads use the same key names but different sections, T1 and T2, and values that
    // differ by thread: for k2 they are "value 15" and "value 16". A mix-up therefore shows as a
    // wrong value. Failures are counted and reported once after the threads end.
    auto work = [&](int id) {
        GuIniFile own;
        own.EnableAutoSave(false);
        const std::u16string section = u"T" + Widen(std::to_string(id));
        for (int i = 0; i < kRounds; ++i) {
            const std::u16string key = u"k" + Widen(std::to_string(i));
            const std::u16string value = u"value " + Widen(std::to_string(i * 7 + id));
            if (!own.WriteString(section.c_str(), key.c_str(), value.c_str()) ||
                !shared->WriteString(section.c_str(), key.c_str(), value.c_str()))
                ++failures;
            // The shared file is asked only for a section that no thread writes, so the answer
            // must be -1 whatever the other thread is doing, while the lookup still runs against
            // its writes.
            if (Str(own.ReadString(section.c_str(), key.c_str(), nullptr)) != value ||
                shared->ReadInteger(u"missing", key.c_str(), -1) != -1)
                ++failures;
            GuIniString temporary(value.c_str()); // built outside any INI operation
            if (Str(temporary) != value)
                ++failures;
        }
        // A second pass after all writes finds earlier values that later ones damaged, which the
        // check right after each write would miss.
        for (int i = 0; i < kRounds; ++i) {
            const std::u16string key = u"k" + Widen(std::to_string(i));
            const std::u16string value = u"value " + Widen(std::to_string(i * 7 + id));
            if (Str(own.ReadString(section.c_str(), key.c_str(), nullptr)) != value)
                ++failures;
        }
    };
    std::thread t1(work, 1), t2(work, 2);
    // Both threads must have ended before the count and the shared file are examined.
    t1.join();
    t2.join();
    EXPECT_EQ(failures.load(), 0);
    // Steps of 37 sample nine keys per thread, from k0 to k296. For T2, k37 must be "value 261"
    // (37 * 7 + 2).
    for (int id : {1, 2})
        for (int i = 0; i < kRounds; i += 37) {
            const std::u16string section = u"T" + Widen(std::to_string(id));
            const std::u16string key = u"k" + Widen(std::to_string(i));
            EXPECT_EQ(Str(shared->ReadString(section.c_str(), key.c_str(), nullptr)),
                      u"value " + Widen(std::to_string(i * 7 + id)));
        }
    EXPECT_TRUE(GuIniFileClose(shared));
}

// Real files that no one here wrote read back every key that Python's
// configparser reads from them (the build writes what it read,
// ini_references.py).
TEST(GuIniFileReal, AgreesWithConfigparser)
{
#ifndef DUVURO_TEST_INI_REFERENCES
    GTEST_SKIP() << "python3 was not found when the tests were built";
#else
    const std::string references = DUVURO_TEST_INI_REFERENCES;
    std::string desktop = ReadFile(LibraryPath(references + "/desktop.path"));
    struct Row {
        std::string source;
        std::string reference;
    } rows[] = {
        {std::string(DUVURO_TEST_WINEPREFIX) + "/drive_c/windows/win.ini", "win.ini.ref"},
        {std::string(DUVURO_TEST_WINEPREFIX) + "/drive_c/windows/system.ini", "system.ini.ref"},
        {desktop == "<none>" ? std::string() : desktop, "desktop.ref"},
    };
    // Counts the files really compared, so that a run in which all were missing reports a skip and
    // not a pass.
    int compared = 0;
    for (const Row& row : rows) {
        const std::string expected = ReadFile(LibraryPath(references + "/" + row.reference));
        const std::u16string source = LibraryPath(row.source);
        // The test for an empty name uses the host path, because LibraryPath turns an empty one
        // into "Z:" on Windows.
        if (row.source.empty() || expected == "<none>" || !duvuro::os::FileExists(source.c_str())) {
            std::printf("skipped: %s (not there, or no reference)\n", row.source.c_str());
            continue;
        }
        GuIniFile ini(source.c_str());
        std::map<std::u16string, std::u16string> theirs;
        size_t start = 0;
        // Each reference line is section, key and value with the character 0x1F between them,
        // which lets all three contain "=", blanks or brackets.
        while (start < expected.size()) {
            // If the last line has no line end, end is npos. The length then becomes huge, substr
            // stops at the end of the text, and start is set to the size to finish the loop.
            size_t end = expected.find('\n', start);
            const std::u16string line = FromUtf8(expected.substr(start, end - start));
            start = end == std::string::npos ? expected.size() : end + 1;
            // If the first separator is missing, a + 1 wraps to 0 and the second search fails too,
            // so checking b alone covers both.
            const size_t a = line.find(u'\x1f'), b = line.find(u'\x1f', a + 1);
            ASSERT_NE(b, std::u16string::npos) << row.reference;
            const std::u16string section = line.substr(0, a), key = line.substr(a + 1, b - a - 1);
            theirs[section + u"/" + key] = line.substr(b + 1);
            // The default is a visible text, so a missing key fails even where the expected value
            // is empty.
            EXPECT_EQ(Str(ini.ReadString(section.c_str(), key.c_str(), u"<missing>")), line.substr(b + 1))
                << row.source << ": [" << ostest::Narrow(section) << "] " << ostest::Narrow(key);
        }
        // And no key that configparser does not see.
        size_t ours = 0;
        // Every reference key was looked up above, so equal totals mean that there are no extra
        // keys on our side. Sections without keys add 0.
        for (auto* s = ini.GetSections().GetFirst(); s; s = ini.GetSections().GetNext(s))
            ours += size_t(s->GetValue()->Count());
        EXPECT_EQ(ours, theirs.size()) << row.source;
        // Two empty results would also agree, so at least one key is required.
        EXPECT_GT(ours, 0u) << row.source;
        EXPECT_FALSE(ini.IsModified());
        ++compared;
    }
    if (compared == 0)
        GTEST_SKIP() << "none of the real files is here (run the windows preset for Wine's)";
#endif
}
