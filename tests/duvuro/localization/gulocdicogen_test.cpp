// Dictionary generation. The switch is read once per process, so each case
// (a process of its own) sets GU_ENABLE_DICO_GEN before its first
// translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "duvuro/guapplication.h"
#include "duvuro/guerrobj.h"
#include "duvuro/guvariable.h"
#include "duvuro/localization/gulocdicogen.h"
#include "duvuro/localization/gulocdictionary.h"
#include "duvuro/localization/gulocutl.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace {

using filetest::SortedNames;
using filetest::Str;
using filetest::Utf16LE;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

// The lines of a generated file (UTF-16 little-endian with its mark),
// sorted: the map's order is not the recording order.
std::vector<std::u16string> Lines(const std::u16string& path)
{
    const std::string bytes = ReadFile(path);
    std::vector<std::u16string> lines;
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE")
        return {u"<not UTF-16LE with its mark>"};
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::u16string::npos ? text.size() : end + 2;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

void EnableGeneration(const TempFolder& tmp, const GWCHAR* applicationName)
{
    GuVariableSetValue(u"GU_ENABLE_DICO_GEN", u"true", 0);
    GuApplication::GetCurrentApp()->SetApplicationName(applicationName);
    GuLocSetDicoGenPath(tmp.Path().c_str());
}

} // namespace

TEST(GuLocDicoGen, OffByDefault)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    GuApplication::GetCurrentApp()->SetApplicationName(u"A");
    GuLocSetDicoGenPath(tmp.Path().c_str());
    GuLocalizeStringW(u"one");
    EXPECT_FALSE(GuLocDicoGenIsEnabled());
    EXPECT_EQ(GuLocInitDicoGen(u"B"), nullptr);
    EXPECT_EQ(GuLocFinalizeDicoGen(u"B"), nullptr);
    GuLocDicoGenTerminate();
    EXPECT_TRUE(SortedNames(tmp.Path()).empty());
}

// Two texts make two lines with empty translations; the next run reads the
// file first (an empty line in it loses nothing) and empties a translation
// typed in by hand when its text is met again; the switch keeps its first
// answer.
TEST(GuLocDicoGen, RecordsAndGrowsFromRunToRun)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    EnableGeneration(tmp, u"A");
    EXPECT_EQ(Str(GuLocalizeStringW(u"one")), u"one");
    GuLocalizeStringW(u"caf\u00E9 \u65E5");
    GuLocalizeStringA("narrow");
    GuLocalizeStringVW(u"%d items", 2);
    GuVariableSetValue(u"GU_ENABLE_DICO_GEN", u"false", 0);
    EXPECT_TRUE(GuLocDicoGenIsEnabled());
    GuLocDicoGenTerminate();
    const std::u16string file = tmp / u"A.dico";
    EXPECT_EQ(Lines(file), (std::vector<std::u16string>{u"%d items_>$$>_", u"caf\u00E9 \u65E5_>$$>_", u"narrow_>$$>_",
                                                        u"one_>$$>_"}));

    // As a translator might leave it, with a blank line in the middle.
    ASSERT_TRUE(WriteFile(file, "\xFF\xFE" + Utf16LE(u"one_>$$>_un\r\n\r\nkept_>$$>_gard\u00E9\r\n")));
    GuLocalizeStringW(u"one");
    GuLocalizeStringW(u"two");
    GuLocDicoGenTerminate();
    EXPECT_EQ(Lines(file), (std::vector<std::u16string>{u"kept_>$$>_gard\u00E9", u"one_>$$>_", u"two_>$$>_"}));
}

TEST(GuLocDicoGen, FurtherDictionariesAndErrors)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    EnableGeneration(tmp, u"A");
    EXPECT_EQ(GuLocInitDicoGen(u"Extra"), nullptr);
    const GuErrObj* again = GuLocInitDicoGen(u"extra");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Str(again->GetErrorMessage()), u"Dictionary already initalized for: extra");
    GuLocalizeStringW(u"text");
    EXPECT_EQ(GuLocFinalizeDicoGen(u"Extra"), nullptr);
    EXPECT_EQ(Lines(tmp / u"Extra.dico"), (std::vector<std::u16string>{u"text_>$$>_"}));
    const GuErrObj* unknown = GuLocFinalizeDicoGen(u"Never");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(Str(unknown->GetErrorMessage()), u"Dictionary not initialized for Never");
    // While another dictionary is generated, the application's is not
    // started; once none is left, the next text starts it.
    EXPECT_EQ(ReadFile(tmp / u"A.dico"), "<none>");
    GuLocalizeStringW(u"later");
    GuLocDicoGenTerminate();
    EXPECT_EQ(Lines(tmp / u"A.dico"), (std::vector<std::u16string>{u"later_>$$>_"}));
}

// No name reaches outside the folder: the application's name and
// GU_PLATFORM_NAME are file names, not paths.
TEST(GuLocDicoGen, NamesStayInTheFolder)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string inside = tmp / u"dico";
    ASSERT_TRUE(duvuro::os::FolderCreate(inside.c_str()));
    GuVariableSetValue(u"GU_ENABLE_DICO_GEN", u"1", 0);
    GuLocSetDicoGenPath(inside.c_str());
    const GWCHAR* names[] = {u"..\\escape", u"../escape", u"..", u"sub\\x", u"/tmp/abs", u"C:x"};
    for (const GWCHAR* name : names)
        EXPECT_NE(GuLocInitDicoGen(name), nullptr) << filetest::Str(name).size();
    GuApplication::GetCurrentApp()->SetApplicationName(u"");
    GuVariableSetValue(u"GU_PLATFORM_NAME", u"..\\escape", 0);
    GuLocalizeStringW(u"text");
    GuLocDicoGenTerminate();
    EXPECT_TRUE(SortedNames(inside).empty());
    EXPECT_EQ(SortedNames(tmp.Path()), (std::vector<std::u16string>{u"dico"}));
}

// A generated file that cannot be read gives no dictionary (the error is
// the last error), so it is not written over; the error texts made while
// trying are not recorded into the dictionary being started.
TEST(GuLocDicoGen, UnreadableFileIsKept)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    // UTF-16 cut in the middle of a unit does not decode.
    const std::string unreadable = std::string("\xFF\xFE") + std::string("a\0_\0>\0$\0$\0>\0_\0x", 15);
    ASSERT_TRUE(WriteFile(tmp / u"A.dico", unreadable));
    EnableGeneration(tmp, u"A");
    EXPECT_EQ(Str(GuLocalizeStringW(u"text")), u"text");
    GuLocDicoGenTerminate();
    EXPECT_EQ(ReadFile(tmp / u"A.dico"), unreadable);
}
