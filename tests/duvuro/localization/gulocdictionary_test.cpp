// Translation dictionaries: the ".lang" lines, lookups, the saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "duvuro/guerrobj.h"
#include "duvuro/gumemfile.h"
#include "duvuro/localization/gulocdictionary.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace {

using filetest::Hex;
using filetest::Str;
using filetest::Utf16LE;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

// The translation of text, "<none>" without an entry.
std::u16string Lookup(const GuLocDictionary& d, const GWCHAR* text)
{
    GuString out;
    return d.GetTranslation(text, out) ? Str(out) : u"<none>";
}

} // namespace

TEST(GuLocDictionary, LangLines)
{
    // The temporary folder is declared before the path and the dictionary, so it outlives every
    // use of the file written into it.
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"Errors.lang";
    // Nine lines that cover the reader's cases: without a mark the bytes are read as UTF-8 (C3 A9
    // comes back as U+00E9), a line may end in CR LF, in LF alone or with the file, and a line
    // without "_>$$>_" makes no entry.
    ASSERT_TRUE(WriteFile(path, "Unknown_>$$>_Inconnu\r\n"
                                "a_>$$>_b_>$$>_c\r\n"
                                "no separator here\r\n"
                                "\r\n"
                                "Two\\nlines\\tand tab_>$$>_Deux\\nlignes\r\n"
                                "_>$$>_empty source\r\n"
                                "Untranslated_>$$>_\r\n"
                                "caf\xC3\xA9_>$$>_\xE6\x97\xA5\n"
                                "last_>$$>_after a blank line"));
    // The creator hands over one reference, given back by Release at the end of the test; the
    // dictionary's name is the file name without folder and extension.
    GuLocDictionary* d = GuLocDictionary::CreateDictionaryFromFile(path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Str(d->GetName()), u"Errors");
    // A line splits at its first separator only, so "a_>$$>_b_>$$>_c" maps "a" to "b_>$$>_c".
    // Escapes are decoded while loading, on both sides: the key holds a real line feed and tab,
    // and asking with the backslash spelling finds nothing. Case is ignored.
    struct Row {
        const GWCHAR* text;
        std::u16string translation;
    } rows[] = {
        {u"Unknown", u"Inconnu"},
        {u"UNKNOWN", u"Inconnu"},
        {u"a", u"b_>$$>_c"},
        {u"no separator here", u"<none>"},
        {u"Two\nlines\tand tab", u"Deux\nlignes"},
        {u"Two\\nlines\\tand tab", u"<none>"},
        {u"", u"<none>"},
        {u"Untranslated", u""},
        {u"caf\u00E9", u"\u65E5"},
        {u"last", u"after a blank line"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(Lookup(*d, rows[i].text), rows[i].translation) << "row " << i;
    // Nine lines less the one without a separator and the blank one make seven. The entry with the
    // empty source counts, although looking up the empty text does not find it.
    EXPECT_EQ(d->GetEntries().GetCount(), 7u); // the empty source is an entry too

    GWCHAR buffer[8];
    EXPECT_EQ(d->TranslateString(u"unknown", buffer, 8), GU_ERR_NONE);
    EXPECT_EQ(Str(buffer), u"Inconnu");
    // The size includes the terminating zero: 4 leaves room for "Inc", which is written and
    // terminated even though the result reports the cut.
    EXPECT_EQ(d->TranslateString(u"unknown", buffer, 4), GU_ERR_RESULT_TRUNCATED);
    EXPECT_EQ(Str(buffer), u"Inc");
    // An entry with an empty translation and a text without an entry give different codes; the
    // manager's search can tell a hole from a miss in the same way.
    EXPECT_EQ(d->TranslateString(u"Untranslated", buffer, 8), GU_ERR_RESULT_EMPTY);
    EXPECT_EQ(d->TranslateString(u"missing", buffer, 8), GU_ERR_RESULT_NOT_FOUND);
    EXPECT_EQ(d->TranslateString(nullptr, buffer, 8), GU_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(d->TranslateString(u"a", nullptr, 8), GU_ERR_INVALID_ARGUMENT);
    d->Release();
}

// Merging keeps translations unless told to overwrite; Reset empties them.
TEST(GuLocDictionary, MergeOverwriteReset)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string first = tmp / u"d.lang", second = tmp / u"e.lang";
    ASSERT_TRUE(WriteFile(first, "a_>$$>_1\r\nb_>$$>_\r\n"));
    // FF FE marks the second file as UTF-16 little-endian, so one dictionary is fed from files in
    // two encodings.
    ASSERT_TRUE(WriteFile(second, "\xFF\xFE" + Utf16LE(u"a_>$$>_2\r\nb_>$$>_3\r\nc_>$$>_4\r\n")));
    GuLocDictionary* d = GuLocDictionary::CreateDictionaryFromFile(first.c_str());
    ASSERT_NE(d, nullptr);
    // The second argument merges, the third overwrites. Here "a" keeps its "1", while "b" takes
    // "3" because its translation was empty and so had nothing to keep; only the next load, with
    // both true, turns "a" into "2".
    EXPECT_TRUE(d->LoadFile(second.c_str(), true, false));
    EXPECT_EQ(Lookup(*d, u"a"), u"1");
    EXPECT_EQ(Lookup(*d, u"b"), u"3");
    EXPECT_TRUE(d->LoadFile(second.c_str(), true, true));
    EXPECT_EQ(Lookup(*d, u"a"), u"2");
    // Without merging, the entries held so far are dropped first: "c" stands only in the second
    // file and is gone after this load.
    EXPECT_TRUE(d->LoadFile(first.c_str(), false, false));
    EXPECT_EQ(Lookup(*d, u"c"), u"<none>");
    d->Reset();
    EXPECT_EQ(Lookup(*d, u"a"), u"");
    EXPECT_FALSE(d->LoadFile((tmp / u"missing.lang").c_str(), true, true));
    // An empty source is refused, whereas a null translation is accepted and stored as the empty
    // text.
    EXPECT_FALSE(d->SetTranslation(u"", u"x"));
    EXPECT_TRUE(d->SetTranslation(u"n", nullptr));
    EXPECT_EQ(Lookup(*d, u"n"), u"");
    d->Release();

    ASSERT_TRUE(WriteFile(tmp / u"nothing.lang", "no usable line\r\n"));
    // A file that yields no entry gives no dictionary at all, the same answer as a missing file, a
    // null path or an empty name, so callers have one null check to make.
    EXPECT_EQ(GuLocDictionary::CreateDictionaryFromFile((tmp / u"nothing.lang").c_str()), nullptr);
    EXPECT_EQ(GuLocDictionary::CreateDictionaryFromFile((tmp / u"missing.lang").c_str()), nullptr);
    EXPECT_EQ(GuLocDictionary::CreateDictionaryFromFile(nullptr), nullptr);
    EXPECT_EQ(GuLocDictionary::CreateDictionary(u""), nullptr);
}

// The saved file: UTF-16 little-endian with its mark, CR LF, escapes; every
// character kept (also those no ANSI code page has); it loads back the same.
TEST(GuLocDictionary, SavedFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    GuLocDictionary* d = GuLocDictionary::CreateDictionary(u"Out");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->SetTranslation(u"Line\nbreak\ttab", u"\u65E5\u672C \U0001F600"));
    EXPECT_TRUE(d->SaveFile((tmp / u"one.lang").c_str(), false));
    // Saved while the dictionary has a single entry, so the expected bytes do not depend on the
    // order in which entries are written. U+1F600 takes two UTF-16 units and must come out as that
    // pair.
    EXPECT_EQ(Hex(ReadFile(tmp / u"one.lang")),
              Hex("\xFF\xFE" + Utf16LE(u"Line\\nbreak\\ttab_>$$>_\u65E5\u672C \U0001F600\r\n")));

    ASSERT_TRUE(d->SetTranslation(u"empty", u""));
    ASSERT_TRUE(d->SetTranslation(u"plain", u"x"));
    const std::u16string all = tmp / u"all.lang", some = tmp / u"some.lang";
    EXPECT_TRUE(d->SaveFile(all.c_str(), false));
    EXPECT_TRUE(d->SaveFile(some.c_str(), true));
    GuLocDictionary* back = GuLocDictionary::CreateDictionaryFromFile(all.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetEntries().GetCount(), 3u);
    EXPECT_EQ(Lookup(*back, u"line\nBREAK\ttab"), u"\u65E5\u672C \U0001F600");
    EXPECT_EQ(Lookup(*back, u"empty"), u"");
    back->Release();
    back = GuLocDictionary::CreateDictionaryFromFile(some.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Lookup(*back, u"empty"), u"<none>");
    back->Release();
    EXPECT_FALSE(d->SaveFile(nullptr, false));

    // A copy has entries of its own.
    GuLocDictionary copy(*d);
    // The change must not reach the original, which still answers "x" below. The copy is a local
    // object and ends with the scope; only d, made by CreateDictionary, is released.
    copy.SetTranslation(u"plain", u"changed");
    EXPECT_EQ(Lookup(*d, u"plain"), u"x");
    EXPECT_EQ(Lookup(copy, u"plain"), u"changed");
    d->Release();
}

// Lookups stay one bucket deep as a dictionary grows.
TEST(GuLocDictionary, BucketsFollowTheSize)
{
    GuLocDictionary* d = GuLocDictionary::CreateDictionary(u"Big");
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 5000; ++i) {
        const std::u16string text = u"text " + ostest::Widen(std::to_string(i));
        ASSERT_TRUE(d->SetTranslation(text.c_str(), u"t"));
    }
    // At least as many buckets as entries keeps the average chain at one entry or less, so the
    // table has to grow while the 5000 texts are added.
    EXPECT_GE(d->GetEntries().GetBucketCount(), d->GetEntries().GetCount());
    // The last text added, asked for in capitals: hashing must ignore case just as comparing does,
    // or the lookup would search the wrong bucket.
    EXPECT_EQ(Lookup(*d, u"TEXT 4999"), u"t");
    d->Release();
}
