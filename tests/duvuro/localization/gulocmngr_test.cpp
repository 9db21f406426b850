// The translation manager: the language from "Localization.ini", the
// dictionary folders, the search order, localized resource paths, and the
// plain functions over the current application's manager.
#include <gtest/gtest.h>

#include <string>

#include "duvuro/guapplication.h"
#include "duvuro/guerrobj.h"
#include "duvuro/guinifile.h"
#include "duvuro/localization/gulocdictionary.h"
#include "duvuro/localization/gulocmngr.h"
#include "duvuro/localization/gulocutl.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace {

using filetest::Str;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

// The caller owns the reference that comes with creation and must release it even after
// AddDictionary, since the manager takes references of its own.
GuLocDictionary* Made(const GWCHAR* name, std::initializer_list<std::pair<const GWCHAR*, const GWCHAR*>> entries)
{
    GuLocDictionary* d = GuLocDictionary::CreateDictionary(name);
    for (const auto& e : entries)
        d->SetTranslation(e.first, e.second);
    return d;
}

std::u16string Translated(GuLocManager& manager, const GWCHAR* dictionary, const GWCHAR* text, int* result)
{
    // The buffer starts as "-", so a call that writes nothing can be told from one that writes an
    // empty text.
    GWCHAR buffer[64] = {u'-', 0};
    *result = manager.TranslateString(dictionary, text, buffer, 64);
    return Str(buffer);
}

// A tree of language folders with a "Localization.ini" beside it.
struct LanguageTree {
    // Members are built in the order of declaration, so the temporary folder exists before the
    // constructor's body places the tree in it.
    TempFolder tmp;
    std::u16string root;
    LanguageTree()
    {
        root = tmp / u"dicts";
        duvuro::os::FolderCreate(root.c_str());
        duvuro::os::FolderCreate((root + u"\\English").c_str());
        duvuro::os::FolderCreate((root + u"\\French").c_str());
        // The two languages differ on purpose: "Only English" and help.txt are missing from
        // French, only-fr.txt from English. A result therefore shows which folder it came from.
        WriteFile(root + u"\\English\\Errors.lang", "Unknown_>$$>_Unknown (en)\r\nOnly English_>$$>_English\r\n");
        WriteFile(root + u"\\French\\Errors.lang", "Unknown_>$$>_Inconnu\r\n");
        WriteFile(root + u"\\English\\help.txt", "help");
        WriteFile(root + u"\\French\\only-fr.txt", "fr");
    }
};

} // namespace

// The most recently added dictionary first; an empty translation lets the
// buffer form go on to the next, but ends the search of GetTranslation; a
// named dictionary comes before the list.
TEST(GuLocManager, SearchOrder)
{
    GuLocManager manager;
    // "shared" is in both dictionaries, "only old" in one, and "hole" is filled here but empty in
    // the newer one; together they separate the search rules checked below.
    GuLocDictionary* older = Made(u"Older", {{u"shared", u"older"}, {u"hole", u"filled"}, {u"only old", u"old"}});
    GuLocDictionary* newer = Made(u"Newer", {{u"shared", u"newer"}, {u"hole", u""}});
    ASSERT_TRUE(manager.AddDictionary(older));
    ASSERT_TRUE(manager.AddDictionary(newer));
    EXPECT_TRUE(manager.AddDictionary(newer)); // already there
    GuLocDictionary* clash = Made(u"older", {});
    // Adding the same object again succeeds, but another object with a name already taken is
    // refused. Names are compared without case, so "older" clashes with "Older".
    EXPECT_FALSE(manager.AddDictionary(clash));
    clash->Release();

    int result = 0;
    EXPECT_EQ(Translated(manager, nullptr, u"SHARED", &result), u"newer");
    EXPECT_EQ(result, GU_ERR_NONE);
    EXPECT_EQ(Translated(manager, nullptr, u"only old", &result), u"old");
    // The newer dictionary has an empty entry for "hole"; the buffer form passes over it and takes
    // "filled" from the older one.
    EXPECT_EQ(Translated(manager, nullptr, u"hole", &result), u"filled");
    EXPECT_EQ(Translated(manager, u"Older", u"shared", &result), u"older");
    // Without a translation the source text itself is put into the buffer, so the caller has
    // something to show whatever the result code says.
    EXPECT_EQ(Translated(manager, nullptr, u"missing", &result), u"missing");
    EXPECT_EQ(result, GU_ERR_RESULT_NOT_FOUND);
    EXPECT_EQ(Translated(manager, nullptr, u"", &result), u"-"); // the buffer untouched
    EXPECT_EQ(result, GU_ERR_INVALID_ARGUMENT);

    GuString out;
    // The same "hole" answered by the other form: the newer dictionary's empty entry counts as
    // found, so the result is true with an empty text and the older one is not asked.
    EXPECT_TRUE(manager.GetTranslation(nullptr, u"hole", out));
    EXPECT_EQ(Str(out), u"");
    // A miss returns false but still sets out to the source text, as the buffer form does.
    EXPECT_FALSE(manager.GetTranslation(nullptr, u"missing", out));
    EXPECT_EQ(Str(out), u"missing");

    // Newer was added twice above, yet one removal takes it out completely and the second finds
    // nothing to remove.
    EXPECT_TRUE(manager.RemoveDictionary(newer));
    EXPECT_FALSE(manager.RemoveDictionary(newer));
    EXPECT_EQ(Translated(manager, nullptr, u"shared", &result), u"older");
    EXPECT_EQ(older->GetReferenceCounter(), 3u); // ours, the map's, the list's
    // Terminate gives back the manager's two references, from the map and from the list, which
    // leaves the test's own.
    manager.Terminate();
    EXPECT_EQ(older->GetReferenceCounter(), 1u);
    older->Release();
    newer->Release();
}

// The language comes from "Localization.ini" (default "English"); the
// dictionaries from the language's folder; a language without a folder is
// refused for reloading but stays set and saved.
TEST(GuLocManager, LanguageAndDictionaryFolders)
{
    LanguageTree tree;
    ASSERT_TRUE(tree.tmp.Made());
    GuLocManager manager;
    // Both folders are set before the language is first asked for, because the answer depends on
    // the "Localization.ini" found in the configuration folder; with none there it is "English".
    manager.SetConfigurePath(tree.tmp.Path().c_str());
    manager.SetDictionaryPath(tree.root.c_str());
    EXPECT_EQ(Str(manager.GetLanguage()), u"English");
    EXPECT_EQ(ReadFile(tree.tmp / u"Localization.ini"), "<none>"); // reading writes nothing
    manager.Terminate();

    // Blanks around the "=" are accepted when reading; the entry is written back without them once
    // the language is changed below.
    ASSERT_TRUE(WriteFile(tree.tmp / u"Localization.ini", "[Localization]\r\nLanguage Name = French\r\n"));
    GuLocManager french;
    french.SetConfigurePath(tree.tmp.Path().c_str());
    french.SetDictionaryPath(tree.root.c_str());
    EXPECT_EQ(Str(french.GetLanguage()), u"French");
    // No AddDictionary is needed: asking by name loads "Errors.lang" from the French folder and
    // also puts it on the search list, which the lookup without a dictionary name relies on below.
    GuLocDictionary* errors = french.GetDictionary(u"Errors", true, true);
    ASSERT_NE(errors, nullptr);
    // Once loaded, the same object comes back for a name in other case, even with both flags
    // false.
    EXPECT_EQ(french.GetDictionary(u"errors", false, false), errors);
    EXPECT_EQ(french.GetDictionary(u"Missing", true, true), nullptr);
    int result = 0;
    EXPECT_EQ(Translated(french, nullptr, u"Unknown", &result), u"Inconnu");

    EXPECT_FALSE(french.SetLanguage(u"German", true));
    EXPECT_EQ(Str(french.GetLanguage()), u"German");
    EXPECT_NE(ReadFile(tree.tmp / u"Localization.ini").find("Language Name=German\r\n"), std::string::npos);
    EXPECT_TRUE(french.SetLanguage(u"English", true));
    // Reloading swaps what the search finds: the same call that gave "Inconnu" now gives the
    // English text, and "Only English", which the French file lacks, is found too.
    EXPECT_EQ(Translated(french, nullptr, u"Unknown", &result), u"Unknown (en)");
    EXPECT_EQ(Translated(french, nullptr, u"Only English", &result), u"English");
    EXPECT_FALSE(french.SetLanguage(u"", false));

    GuObjectArrayTempl<GuString> languages;
    EXPECT_EQ(french.GetLanguages(languages), 2);
    std::vector<std::u16string> names;
    for (size_t i = 0; i < languages.GetSize(); ++i)
        names.push_back(Str(languages[i]));
    // The names are sorted so the comparison does not depend on the order in which the folders are
    // listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"English", u"French"}));
    french.Terminate();
    EXPECT_TRUE(GuIniFileCloseAll());
}

// A file is looked for in the current language's folder, then in the default one, and otherwise
// the path under the resources root is given, even when no such file exists there. A full path
// below the resources root is treated like a relative one, so root\help.txt leads to the English
// help.txt.
TEST(GuLocManager, LocalizedPathNames)
{
    LanguageTree tree;
    ASSERT_TRUE(tree.tmp.Made());
    ASSERT_TRUE(WriteFile(tree.tmp / u"Localization.ini", "[Localization]\r\nLanguage Name=French\r\n"));
    const std::u16string resources = tree.tmp / u"res";
    duvuro::os::FolderCreate(resources.c_str());
    GuLocManager manager;
    manager.SetConfigurePath(tree.tmp.Path().c_str());
    manager.SetDictionaryPath(tree.root.c_str());
    manager.SetResourcesRootDir(resources.c_str());
    struct Row {
        std::u16string path;
        std::u16string expected; // empty: -1
    } rows[] = {
        {u"only-fr.txt", std::u16string(manager.GetLocalizedPath()) + u"\\only-fr.txt"},
        {u"help.txt", std::u16string(manager.GetDefaultLocalizedPath()) + u"\\help.txt"},
        {u"neither.txt", resources + u"\\neither.txt"},
        {resources + u"\\help.txt", std::u16string(manager.GetDefaultLocalizedPath()) + u"\\help.txt"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GWCHAR buffer[260];
        // The result counts characters with the terminating zero, so a path of 30 characters gives
        // 31; zero and negative results mean no path was written, and the buffer is not read then.
        const int n = manager.GetLocalizedPathName(rows[i].path.c_str(), buffer, 260);
        std::u16string got = n > 0 ? Str(buffer) : u"<" + ostest::Widen(std::to_string(n)) + u">";
        std::u16string want = rows[i].expected;
        // Both kinds of slash are made alike on both sides, since the table checks which file is
        // chosen and not how its path is spelled.
        for (char16_t& c : got)
            if (c == u'/')
                c = u'\\';
        for (char16_t& c : want)
            if (c == u'/')
                c = u'\\';
        EXPECT_EQ(got, want) << "row " << i;
        EXPECT_EQ(n, int(rows[i].expected.size()) + 1) << "row " << i;
    }
    GWCHAR small[4];
    EXPECT_EQ(manager.GetLocalizedPathName(u"help.txt", small, 4), -1);
    // A null buffer of size 0 asks for the size needed, while a real buffer that is too small
    // gives -1; an empty name gives 0.
    EXPECT_GT(manager.GetLocalizedPathName(u"help.txt", nullptr, 0), 4);
    EXPECT_EQ(manager.GetLocalizedPathName(u"", small, 4), 0);
    GuLocManager rootless;
    rootless.SetDictionaryPath(tree.root.c_str());
    // Without a resources root there is nothing to fall back on, so a file in neither language
    // folder gives -1.
    EXPECT_EQ(rootless.GetLocalizedPathName(u"neither.txt", nullptr, 0), -1);
    manager.Terminate();
    rootless.Terminate();
}

// A copy holds the same dictionaries with references of its own.
TEST(GuLocManager, Copies)
{
    GuLocManager manager;
    GuLocDictionary* d = Made(u"D", {{u"a", u"b"}});
    manager.AddDictionary(d);
    {
        GuLocManager copy(manager);
        // Five references: the test's own, and two for each manager, one from its map and one from
        // its list. When the copy goes out of scope its two are given back and three remain.
        EXPECT_EQ(d->GetReferenceCounter(), 5u);
        int result = 0;
        EXPECT_EQ(Translated(copy, nullptr, u"a", &result), u"b");
    }
    EXPECT_EQ(d->GetReferenceCounter(), 3u);
    manager.Terminate();
    d->Release();
}

// The plain functions translate through the current application's
// manager, with ".lang" files as they are given to it.
TEST(GuLocalizeString, ThroughTheApplicationsDictionaries)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"Tool.lang";
    // The file starts with the UTF-8 mark EF BB BF, which must not become part of the first source
    // text, or the error format would not be found under its name.
    ASSERT_TRUE(WriteFile(path, "\xEF\xBB\xBF"
                                "%d : Unsupported error code_>$$>_%d : code d'erreur inconnu\r\n"
                                "Unknown_>$$>_Inconnu\r\n"
                                "Empty_>$$>_\r\n"
                                "%s items_>$$>_%d articles\r\n"));
    GuLocDictionary* d = GuLocDictionary::CreateDictionaryFromFile(path.c_str());
    ASSERT_NE(d, nullptr);
    GuLocManager* manager = GuApplication::GetCurrentApp()->GetLocalizationManager();
    ASSERT_TRUE(manager->AddDictionary(d));
    // The manager's references keep the dictionary alive from here on, so the test can give up its
    // own at once.
    d->Release();
    EXPECT_EQ(Str(GuLocalizeStringW(u"UNKNOWN")), u"Inconnu");
    EXPECT_STREQ(GuLocalizeStringA("Unknown"), "Inconnu");
    // Source and translation both read one integer, so the translated format is used, with 23 put
    // in.
    EXPECT_EQ(Str(ErrCodeToStr(23)), u"23 : code d'erreur inconnu");
    // The translated format reads another argument: the source format is
    // used.
    EXPECT_EQ(Str(GuLocalizeStringVW(u"%s items", u"three")), u"three items");
    // An empty translation: the wide forms give the text, the narrow ones
    // the empty text.
    EXPECT_EQ(Str(GuLocalizeStringW(u"Empty")), u"Empty");
    char narrow[16];
    EXPECT_EQ(GuTranslateStringA("Empty", narrow, 16, nullptr), GU_ERR_NONE);
    EXPECT_STREQ(narrow, "");
    GWCHAR wide[4];
    EXPECT_EQ(GuTranslateStringW(u"Unknown", wide, 4, nullptr), GU_ERR_RESULT_TRUNCATED);
    EXPECT_EQ(Str(wide), u"Inc");
}
