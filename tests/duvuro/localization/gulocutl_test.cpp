// The translation result rings and the plain translation functions: texts
// that no dictionary translates come back unchanged, cut to the buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/guapplication.h"
#include "duvuro/guerrobj.h"
#include "duvuro/localization/gulocdictionary.h"
#include "duvuro/localization/gulocmngr.h"
#include "duvuro/localization/gulocutl.h"

namespace {

// A null result shows up as "<null>" instead of being read, so a comparison can tell it from the
// empty text.
std::u16string Text(const GWCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// Gives a different text for each call: 0 makes "text A", 20 makes "text U". A reused buffer is
// thus noticed by its content.
std::u16string Numbered(int i) { return u"text " + std::u16string(1, GWCHAR(u'A' + i)); }

// A dictionary of ASCII entries on the current application's search list,
// for the life of the object.
struct Entry {
    // A null source ends an array of entries, so each table needs that last row.
    const char* source;
    const char* translation;
};

std::u16string Widened(const char* text)
{
    std::u16string out;
    // The cast to unsigned char keeps a byte from 0x80 up from being sign-extended into a wrong
    // 16-bit character.
    for (; *text; ++text)
        out += GWCHAR(static_cast<unsigned char>(*text));
    return out;
}

class Dictionary {
public:
    // The entries are filled in before the dictionary joins the application's list. The object
    // keeps the reference from creation, beside those the manager takes.
    explicit Dictionary(const Entry* entries) : m_dictionary(GuLocDictionary::CreateDictionary(u"test"))
    {
        for (const Entry* e = entries; e->source; ++e)
            m_dictionary->SetTranslation(Widened(e->source).c_str(), Widened(e->translation).c_str());
        GuApplication::GetCurrentApp()->GetLocalizationManager()->AddDictionary(m_dictionary);
    }
    // The dictionary leaves the list before its own reference is released, so the pointer handed
    // to RemoveDictionary is still valid and later tests do not see these translations.
    ~Dictionary()
    {
        GuApplication::GetCurrentApp()->GetLocalizationManager()->RemoveDictionary(m_dictionary);
        m_dictionary->Release();
    }

private:
    GuLocDictionary* m_dictionary;
};

} // namespace

TEST(GuLocalizeString, WideRingKeepsEighteenFurtherResults)
{
    std::vector<std::u16string> texts;
    std::vector<const GWCHAR*> results;
    for (int i = 0; i < 21; ++i) {
        texts.push_back(Numbered(i));
        // Odd and even calls use different functions to show that the plain form and the one with
        // a dictionary name draw on the same ring.
        results.push_back(i % 2 ? GuLocalizeStringW(texts[i].c_str()) : GuLocalizeStringExW(texts[i].c_str(), u"dico"));
    }
    // The twenty-first call reuses the first buffer; the other results are
    // all intact, the second one after eighteen further calls included.
    EXPECT_EQ(results[20], results[0]);
    // Starts at 1 because the first buffer now holds "text U" from the twenty-first call instead
    // of "text A".
    for (int i = 1; i < 21; ++i)
        EXPECT_EQ(Text(results[i]), texts[i]) << "row " << i;
    // Buffers 1 to 19 all differ from the first, so the ring comes round after exactly twenty
    // calls and not sooner.
    for (int i = 1; i < 20; ++i)
        EXPECT_NE(results[i], results[0]) << "row " << i;
}

TEST(GuLocalizeString, NarrowRingKeepsEighteenFurtherResults)
{
    std::vector<std::string> texts;
    std::vector<const char*> results;
    for (int i = 0; i < 21; ++i) {
        texts.push_back("text " + std::string(1, char('A' + i)));
        results.push_back(i % 2 ? GuLocalizeStringA(texts[i].c_str()) : GuLocalizeStringExA(texts[i].c_str(), "dico"));
    }
    // The narrow ring has the same length: call 20 lands on the buffer of call 0, and the nineteen
    // results between are intact.
    EXPECT_EQ(results[20], results[0]);
    for (int i = 1; i < 21; ++i)
        EXPECT_EQ(std::string(results[i]), texts[i]) << "row " << i;
}

TEST(GuLocalizeString, RingsAreSeparate)
{
    const char* narrow = GuLocalizeStringA("narrow");
    // A plain wide call takes one buffer and a formatted one two, so forty rounds use 120 and go
    // six times round the wide ring. The narrow result must survive that.
    for (int i = 0; i < 40; ++i) {
        GuLocalizeStringW(u"other");
        GuLocalizeStringVW(u"%d", i);
    }
    EXPECT_STREQ(narrow, "narrow");
    for (int i = 0; i < 40; ++i)
        GuLocalizeStringA("other");
    EXPECT_EQ(Text(GuLocalizeStringW(u"x")), u"x");
}

TEST(GuLocalizeString, NullAndEmptyTexts)
{
    EXPECT_EQ(Text(GuLocalizeStringW(u"filler")), u"filler");
    // A null text gives a pointer to an empty text, not a null pointer, so callers may use the
    // result without a check; the formatting forms accept a null format in the same way.
    EXPECT_EQ(Text(GuLocalizeStringW(nullptr)), u"");
    EXPECT_EQ(Text(GuLocalizeStringExW(nullptr, u"dico")), u"");
    EXPECT_EQ(Text(GuLocalizeStringW(u"")), u"");
    EXPECT_STREQ(GuLocalizeStringA(nullptr), "");
    EXPECT_STREQ(GuLocalizeStringExA(nullptr, "dico"), "");
    EXPECT_EQ(Text(GuLocalizeStringVW(nullptr)), u"");
    EXPECT_STREQ(GuLocalizeStringVA(nullptr), "");
}

TEST(GuLocalizeString, FormattingForms)
{
    EXPECT_EQ(Text(GuLocalizeStringVW(u"%d : Unsupported error code", 22)), u"22 : Unsupported error code");
    // In a wide format %s takes a wide text and %hs a narrow one; the narrow form below uses %ls
    // for a wide one. %5.2f pads 2.50 to five characters, hence the blank after the bracket.
    EXPECT_EQ(Text(GuLocalizeStringVW(u"%s=%hs (%5.2f)", u"wide", "narrow", 2.5)), u"wide=narrow ( 2.50)");
    EXPECT_EQ(Text(GuLocalizeStringExVW(u"dico", u"[%03d]", 7)), u"[007]");
    EXPECT_STREQ(GuLocalizeStringVA("%s-%d-%ls", "n", 8, u"w"), "n-8-w");
    EXPECT_STREQ(GuLocalizeStringExVA("dico", "%x", 255), "ff");

    // A formatted result takes two buffers and still outlives eighteen
    // further calls.
    const GWCHAR* formatted = GuLocalizeStringVW(u"kept %d", 1);
    for (int i = 0; i < 18; ++i)
        GuLocalizeStringW(u"other");
    EXPECT_EQ(Text(formatted), u"kept 1");
    const char* narrow = GuLocalizeStringVA("kept %d", 2);
    for (int i = 0; i < 18; ++i)
        GuLocalizeStringA("other");
    EXPECT_STREQ(narrow, "kept 2");
}

TEST(GuLocalizeString, ResultsAreCutAt2047)
{
    const std::u16string longWide(3000, u'w');
    const std::string longNarrow(3000, 'n');
    // got is a string of its own, so each result is copied out of the ring as its row is built and
    // later calls cannot change it.
    struct Row {
        std::u16string got;
        size_t expected;
    } rows[] = {
        {GuLocalizeStringW(longWide.c_str()), 2047},
        {GuLocalizeStringW(longWide.substr(0, 2047).c_str()), 2047},
        {GuLocalizeStringW(longWide.substr(0, 2046).c_str()), 2046},
        {GuLocalizeStringVW(u"%s", longWide.c_str()), 2047},
        {GuLocalizeStringVW(u"ab%s", longWide.substr(0, 2045).c_str()), 2047},
        {GuLocalizeStringVW(longWide.c_str()), 2047}, // the format itself is cut first
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(rows[i].got.size(), rows[i].expected) << "row " << i;
    EXPECT_EQ(std::string(GuLocalizeStringA(longNarrow.c_str())).size(), 2047u);
    EXPECT_EQ(std::string(GuLocalizeStringVA("%s", longNarrow.c_str())).size(), 2047u);
    // The cut counts the formatted text as a whole: "x" and 2046 of the 3000 "n" make 2047, and
    // the closing "y" is lost.
    EXPECT_EQ(std::string(GuLocalizeStringVA("x%sy", longNarrow.c_str())), "x" + longNarrow.substr(0, 2046));
}

TEST(GuTranslateString, WideCopiesTheTextCut)
{
    // The text is cut to size - 1 characters and terminated: size 5 gives "hell", size 1 the empty
    // text. With size 0 or less nothing is written, but the result stays -1 as for other
    // untranslated texts; a null text or buffer gives 5.
    struct Row {
        const GWCHAR* text;
        bool buffer;
        int size;
        int result;
        const GWCHAR* expected; // the buffer afterwards
    } rows[] = {
        {u"hello", true, 10, -1, u"hello"},
        {u"hello", true, 6, -1, u"hello"},
        {u"hello", true, 5, -1, u"hell"},
        {u"hello", true, 1, -1, u""},
        {u"", true, 4, -1, u""},
        {u"hello", true, 0, -1, u"untouched"},
        {u"hello", true, -3, -1, u"untouched"},
        {nullptr, true, 10, 5, u"untouched"},
        {u"hello", false, 10, 5, nullptr},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // The buffer gets a known text before each call, so rows that must not write can be
        // checked as well.
        GWCHAR buffer[16] = u"untouched";
        EXPECT_EQ(GuTranslateStringW(rows[i].text, rows[i].buffer ? buffer : nullptr, rows[i].size, u"dico"),
                  rows[i].result)
            << "row " << i;
        // The row with a null buffer has no expected text, as nothing was passed that could be
        // compared.
        if (rows[i].expected) {
            EXPECT_EQ(Text(buffer), rows[i].expected) << "row " << i;
        }
    }
}

TEST(GuTranslateString, NarrowCopiesTheTextCut)
{
    // Small sizes are treated differently from the wide form: size 1 is refused with 5 and leaves
    // the buffer alone, where the wide form writes an empty text, and size 0 gives 5 instead of
    // -1.
    struct Row {
        const char* text;
        bool buffer;
        int size;
        int result;
        const char* expected;
    } rows[] = {
        {"hello", true, 10, -1, "hello"},   {"hello", true, 5, -1, "hell"},     {"hello", true, 2, -1, "h"},
        {"hello", true, 1, 5, "untouched"}, {"hello", true, 0, 5, "untouched"}, {nullptr, true, 10, 5, "untouched"},
        {"hello", false, 10, 5, nullptr},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        char buffer[16] = "untouched";
        EXPECT_EQ(GuTranslateStringA(rows[i].text, rows[i].buffer ? buffer : nullptr, rows[i].size, nullptr),
                  rows[i].result)
            << "row " << i;
        if (rows[i].expected) {
            EXPECT_STREQ(buffer, rows[i].expected) << "row " << i;
        }
    }
}

// A translated format is used only when it reads the arguments the format
// reads; otherwise the format itself formats them, so a dictionary cannot
// make the formatter read arguments that were not passed.
TEST(GuLocalizeString, TranslatedFormatsMustReadAlike)
{
    // What must agree is the kind and order of the arguments read. Width and flags may differ, so
    // "[%-3d]" is accepted and 4 gives "[4  ]"; "%%" reads nothing and may vanish. Swapped,
    // retyped, missing or extra conversions are refused, and so is "%s|" for "%.*s|", because the
    // star reads an integer of its own.
    static const Entry entries[] = {
        {"%d : Unsupported error code", "Code d'erreur non pris en charge : %d"},
        {"[%5d]", "[%-3d]"},
        {"%s=%d", "%d=%s"},
        {"%d items", "%s items"},
        {"%d of %d", "%d"},
        {"%d", "%d %s"},
        {"%.*s|", "%s|"},
        {"%d %%", "%d pour cent"},
        {nullptr, nullptr},
    };
    // The object must live through both tables, since the translations are looked up while the
    // rows are being built.
    const Dictionary dictionary(entries);
    struct Row {
        std::u16string got;
        std::u16string expected;
    } rows[] = {
        {Text(GuLocalizeStringVW(u"%d : Unsupported error code", 22)), u"Code d'erreur non pris en charge : 22"},
        {Text(GuLocalizeStringExVW(u"dico", u"[%5d]", 4)), u"[4  ]"},
        {Text(GuLocalizeStringVW(u"%d %%", 50)), u"50 pour cent"},
        {Text(GuLocalizeStringVW(u"%s=%d", u"key", 5)), u"key=5"},
        {Text(GuLocalizeStringVW(u"%d items", 3)), u"3 items"},
        {Text(GuLocalizeStringExVW(u"dico", u"%d of %d", 1, 2)), u"1 of 2"},
        {Text(GuLocalizeStringVW(u"%d", 9)), u"9"},
        {Text(GuLocalizeStringVW(u"%.*s|", 2, u"abc")), u"ab|"},
        // The plain forms give the translation as it is.
        {Text(GuLocalizeStringW(u"%d items")), u"%s items"},
        // The error text of a code outside the table.
        {Text(ErrCodeToStr(23)), u"Code d'erreur non pris en charge : 23"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;

    // The narrow forms use the same wide dictionary and must accept and refuse the same formats.
    struct NarrowRow {
        std::string got;
        std::string expected;
    } narrow[] = {
        {GuLocalizeStringVA("%d : Unsupported error code", 22), "Code d'erreur non pris en charge : 22"},
        {GuLocalizeStringExVA("dico", "[%5d]", 4), "[4  ]"},
        {GuLocalizeStringVA("%s=%d", "key", 5), "key=5"},
        {GuLocalizeStringVA("%d items", 3), "3 items"},
        {GuLocalizeStringExVA("dico", "%d of %d", 1, 2), "1 of 2"},
        {GuLocalizeStringVA("%d", 9), "9"},
        {GuLocalizeStringVA("%.*s|", 2, "abc"), "ab|"},
        {GuLocalizeStringA("%d items"), "%s items"},
    };
    for (size_t i = 0; i < sizeof narrow / sizeof narrow[0]; ++i)
        EXPECT_EQ(narrow[i].got, narrow[i].expected) << "row " << i;
}

// A dictionary that changes the conversions of the error text leaves the
// code's text in the source language.
TEST(GuLocalizeString, ErrorTextWithABadTranslation)
{
    // The translation would read the integer code as a pointer to text, so it must be refused and
    // the source format used for both the positive and the negative code.
    static const Entry entries[] = {
        {"%d : Unsupported error code", "%s : code inconnu"},
        {nullptr, nullptr},
    };
    const Dictionary dictionary(entries);
    EXPECT_EQ(Text(ErrCodeToStr(22)), u"22 : Unsupported error code");
    EXPECT_EQ(Text(ErrCodeToStr(-40)), u"-40 : Unsupported error code");
}
