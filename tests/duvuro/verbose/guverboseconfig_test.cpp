// The verbose configuration file: the [config] entries, the [modules] tree,
// malformed files, empty lines, and a file written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "duvuro/verbose/guverboseconfig.h"
#include "duvuro/verbose/guverboseroutines.h"
#include "verbose_test_support.h"

namespace {

using vtest::TracingTest;
// Many tests build an M of their own and read a file straight into it, so each starts from the
// class's defaults; tests that start the library look at the shared one through Manager() instead.
typedef GuVerboseManager M;

// What a file can set, as one record to compare.
struct Settings {
    // The initial values are what a new manager is expected to report, so an expectation has to
    // set only what its file changes.
    std::string outputPath;
    std::string format = "Verbose-${GU_HOST_NAME}-${GU_DATE_TEXT}-${GU_TIME_TEXT}.log";
    int access = M::FileAccessAuto;
    int print = M::PrintNone;
    bool time = true;
    bool location = false;
    int level = GU_VERBOSE_CONFIG;

    // Covers each field: one added to the record needs a place here, in SettingsOf and in the
    // printer, or a difference in it goes unnoticed or unexplained.
    bool operator==(const Settings& o) const
    {
        return outputPath == o.outputPath && format == o.format && access == o.access && print == o.print &&
               time == o.time && location == o.location && level == o.level;
    }
};

// GoogleTest finds this operator by argument-dependent look-up when a comparison fails, so it must
// stay in the namespace of Settings; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Settings& s)
{
    return out << "{path '" << s.outputPath << "', format '" << s.format << "', access " << s.access << ", print "
               << s.print << ", time " << s.time << ", location " << s.location << ", level " << s.level << "}";
}

// Goes through the manager's getters and never through the file's text, so reading and writing are
// both judged by the state they leave. The texts are narrowed to make them printable in a failure
// message.
Settings SettingsOf(const M& manager)
{
    Settings s;
    s.outputPath = ostest::Narrow(manager.GetOutputPathName());
    s.format = ostest::Narrow(manager.GetFileNameFormat());
    s.access = manager.GetFileAccess();
    s.print = manager.GetPrintOptions();
    s.time = manager.IsTimePrefixEnabled();
    s.location = manager.IsLocationPrefixEnabled();
    s.level = manager.GetVerbosityLevel();
    return s;
}

class ConfigTest : public TracingTest {
protected:
    // Reads text as a configuration file into manager; the read's result.
    bool Read(const std::string& text, M& manager)
    {
        const std::u16string path = dir_ / u"read.conf";
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns without a value and
        // so compiles only in a function returning void.
        EXPECT_TRUE(ostest::WriteFile(path, text));
        GuVerboseFiler file(path.c_str());
        return GuVerboseReadConfiguration(&file, &manager);
    }

    // Whether the module with that dotted path is registered, and enabled.
    static std::string StateOf(M& manager, const GWCHAR* fmqn)
    {
        // The look-up by path comes first because "off" and "absent" are different results: an
        // entry behind "#" is still registered, only disabled.
        const int id = manager.GetModuleByFMQN(fmqn);
        if (id == GU_VERBOSE_MODULE_NONE)
            return "absent";
        return manager.IsOutputMessageEnabled(id) ? "on" : "off";
    }
};

TEST_F(ConfigTest, ConfigEntries)
{
    // Rows with two entries for one key set it and then try to undo it. An empty value brings back
    // the default, except for file_format, which keeps the earlier "t.txt". "time = 0" then "time
    // = no" ends true, and "location = 1" then "location = yes" ends false: those words give the
    // default, not their meaning.
    const struct {
        const char* text; // after "[config]"
        // Applied to a Settings holding the defaults; an empty function therefore says that the
        // manager must end as it began.
        std::function<void(Settings&)> expect;
        const char* message; // what the logger is told; "" for nothing
    } rows[] = {
        {"file_path = C:\\out\\dir ", [](Settings& s) { s.outputPath = "C:\\out\\dir"; }, ""},
        {"file_path = x\nFILE_PATH =", [](Settings&) {}, ""},
        {"file_path = a=b", [](Settings& s) { s.outputPath = "a=b"; }, ""},
        {"file_access = UNIQUE", [](Settings& s) { s.access = M::FileAccessUnique; }, ""},
        {"file_access = append", [](Settings& s) { s.access = M::FileAccessAppend; }, ""},
        {"file_access = none", [](Settings& s) { s.access = M::FileAccessNone; }, ""},
        {"file_access = unique\nfile_access =", [](Settings&) {}, ""},
        {"file_access = sometimes", [](Settings&) {},
         "Verbose: file_access (sometimes): Unsupported configuration entry"},
        {"file_format = t-${GU_TIME_TEXT}.txt", [](Settings& s) { s.format = "t-${GU_TIME_TEXT}.txt"; }, ""},
        {"file_format = t.txt\nfile_format =", [](Settings& s) { s.format = "t.txt"; }, ""},
        {"print = app", [](Settings& s) { s.print = M::PrintApp; }, ""},
        {"print = Term", [](Settings& s) { s.print = M::PrintTerm; }, ""},
        // The default the written file names is read back as such.
        {"print = term\nprint = none", [](Settings&) {}, ""},
        {"print = app\nprint =", [](Settings&) {}, ""},
        {"print = loud", [](Settings&) {}, "Verbose: print (loud): Unsupported configuration entry"},
        {"time = 0", [](Settings& s) { s.time = false; }, ""},
        {"time = 0\ntime = no", [](Settings&) {}, ""},
        {"location = 1", [](Settings& s) { s.location = true; }, ""},
        {"location = 1\nlocation = yes", [](Settings&) {}, ""},
        {"level = debug1", [](Settings& s) { s.level = GU_VERBOSE_DEBUG1; }, ""},
        {"LEVEL = Severe", [](Settings& s) { s.level = GU_VERBOSE_SEVERE; }, ""},
        {"level = debug2\nlevel =", [](Settings&) {}, ""},
        {"level = loud", [](Settings&) {}, "Verbose: level (loud): Unsupported configuration entry"},
        // "#" comments an entry out.
        {"#  level = debug", [](Settings&) {}, ""},
        {"$ level = debug", [](Settings&) {}, ""},
        {"colour = blue", [](Settings&) {}, "Verbose: colour (blue): Unsupported configuration entry"},
        {"   no equals here", [](Settings&) {}, "Verbose: no equals here: Invalid entry for the configuration block\n"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ": " + rows[i].text);
        M manager;
        // Called for its effect: it drops what was logged so far, so that the count below covers
        // this row alone.
        LoggerMessages();
        // The frame ends its lines with CR LF while the two-entry rows part theirs with a bare LF,
        // so those rows also mix line ends within one file.
        EXPECT_TRUE(Read(std::string("[config]\r\n") + rows[i].text + "\r\n", manager));
        Settings expected;
        rows[i].expect(expected);
        EXPECT_EQ(SettingsOf(manager), expected);
        const std::vector<std::string> messages = LoggerMessages();
        if (rows[i].message[0]) {
            ASSERT_EQ(messages.size(), 1u);
            // Only the beginning has to match, as most rows leave out the end of the message. The
            // fatal size check above is what makes index 0 valid.
            EXPECT_EQ(messages[0].find(rows[i].message), 0u) << messages[0];
        } else {
            // The streamed operand is evaluated only when the check fails, and then there is at
            // least one message to index.
            EXPECT_TRUE(messages.empty()) << messages[0];
        }
    }
}

// Section names compare without regard to case; lines outside the two
// sections are ignored.
TEST_F(ConfigTest, Sections)
{
    // The level serves as the probe: GU_VERBOSE_CONFIG, the default, means that the "level" line
    // had no effect. In the third row "[other]" ends the [config] section before that line; in the
    // last one the line stands under [modules], where it is no setting.
    const struct {
        const char* text;
        int level;
        const char* message;
    } rows[] = {
        {"level = debug\r\n", GU_VERBOSE_CONFIG, ""},
        {"[CONFIG]\r\nlevel = debug\r\n", GU_VERBOSE_DEBUG, ""},
        {"[Config]\r\n[other]\r\nlevel = debug\r\n", GU_VERBOSE_CONFIG, "Verbose: other]: Unsupported category name"},
        {"[other]\r\n[config]\r\nlevel = info\r\n", GU_VERBOSE_INFO, "Verbose: other]: Unsupported category name"},
        {"[modules]\r\nlevel = debug\r\n", GU_VERBOSE_CONFIG, ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        M manager;
        LoggerMessages();
        EXPECT_TRUE(Read(rows[i].text, manager));
        EXPECT_EQ(manager.GetVerbosityLevel(), rows[i].level);
        const std::vector<std::string> messages = LoggerMessages();
        EXPECT_EQ(messages.size(), rows[i].message[0] ? 1u : 0u);
        // The size check above is not fatal, so this guard keeps a row that logged nothing from
        // indexing an empty vector.
        if (!messages.empty()) {
            EXPECT_EQ(messages[0].find(rows[i].message), 0u) << messages[0];
        }
    }
}

TEST_F(ConfigTest, ModuleTree)
{
    M manager;
    // Shows the forms a module line takes. "#" registers the module disabled, "{" opens a parent
    // whose description follows "$", and a leaf's description follows "=" or just a blank: "Said
    // what it is" gives the module Said with the description "what it is".
    ASSERT_TRUE(Read("[modules]\r\n"
                     "App { $ the application\r\n"
                     "    Net = network things\r\n"
                     "#   Disk = disk things\r\n"
                     "    Deep {\r\n"
                     "        Leaf\r\n"
                     "        Said what it is\r\n"
                     "    } the rest is ignored\r\n"
                     "}\r\n"
                     "Top = a top module\r\n"
                     "# Hidden\r\n",
                     manager));
    // The last two rows check that names are resolved by full path: Net exists only below App, and
    // Top, which follows App's closing brace, must not have become its child.
    const struct {
        const GWCHAR* fmqn;
        const char* state;
        const char* description;
    } rows[] = {
        {u"App", "on", "the application"},
        {u"App.Net", "on", "network things"},
        {u"App.Disk", "off", "disk things"},
        {u"App.Deep", "on", ""},
        {u"App.Deep.Leaf", "on", ""},
        {u"App.Deep.Said", "on", "what it is"},
        {u"Top", "on", "a top module"},
        {u"Hidden", "off", ""},
        {u"Net", "absent", ""},
        {u"App.Top", "absent", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(ostest::Narrow(row.fmqn));
        EXPECT_EQ(StateOf(manager, row.fmqn), row.state);
        const int id = manager.GetModuleByFMQN(row.fmqn);
        // The description has no look-up of its own here, so the record is searched by id. The
        // absent rows match no record, and their empty description is never compared.
        for (const M::GuVerboseModuleStr* record : manager.GetModules())
            if (record->id == id) {
                EXPECT_EQ(ostest::Narrow(static_cast<const GWCHAR*>(record->description)), row.description);
            }
    }
    // A module enabled earlier stays on when a later line names it marked.
    ASSERT_TRUE(Read("[modules]\r\n# App {\r\n#  Net\r\n}\r\n", manager));
    EXPECT_EQ(StateOf(manager, u"App"), "on");
    EXPECT_EQ(StateOf(manager, u"App.Net"), "on");

    // A leaf whose description holds "{" that a later line makes a parent:
    // its tree is written so that it reads back.
    M grown;
    // The first Le line is a leaf, as its brace comes after "=" and belongs to the description "e
    // { x". The second line opens the same module as a parent and gives it the child V.
    ASSERT_TRUE(Read("[modules]\r\nLe = e { x\r\nLe {\r\n    V\r\n}\r\n", grown));
    GuVerboseFiler written;
    ASSERT_TRUE(written.Create(false, 1024));
    ASSERT_TRUE(GuVerboseWriteConfiguration(&written, &grown));
    M back;
    // Reads from the object just written, with nothing done to its position in between; the write
    // and read routines have to see to that themselves.
    ASSERT_TRUE(GuVerboseReadConfiguration(&written, &back));
    EXPECT_EQ(StateOf(back, u"Le"), "on");
    EXPECT_EQ(StateOf(back, u"Le.V"), "on");
}

// The file's module states meet the library's own at the start: a module
// the library enables by default is on whatever the file says; another
// keeps the file's state.
TEST_F(ConfigTest, FileModulesAtStart)
{
    const std::u16string path = dir_ / u"start.conf";
    // Mutex and Thread are both marked off here but end differently: Thread is on by the library's
    // own default and Mutex is not. Event is the reverse case, off by default and switched on by
    // the file.
    ASSERT_TRUE(ostest::WriteFile(path, "[config]\r\ntime = 0\r\n"
                                        "[modules]\r\n"
                                        "DuvUro {\r\n"
                                        "#   Mutex = mine\r\n"
                                        "#   Thread = mine\r\n"
                                        "    Event\r\n"
                                        "}\r\n"));
    // Empties the log first, so that the first message found below comes from this start.
    LoggerMessages();
    ASSERT_TRUE(GuVerboseInitialize(path.c_str(), false));
    EXPECT_FALSE(Manager().IsDefaultConfig());
    EXPECT_EQ(std::u16string(Manager().GetVerboseConfigPathName()), path);
    EXPECT_EQ(StateOf(Manager(), u"DuvUro"), "on");
    EXPECT_EQ(StateOf(Manager(), u"DuvUro.Mutex"), "off");
    EXPECT_EQ(StateOf(Manager(), u"DuvUro.Thread"), "on");
    EXPECT_EQ(StateOf(Manager(), u"DuvUro.Event"), "on");
    // The file registered them first, so the library's ids follow its order.
    // (1 to 5 in a process of its own.)
    EXPECT_EQ(g_VerboseModuleMutex, g_VerboseModuleDuvUro + 1);
    EXPECT_EQ(g_VerboseModuleThread, g_VerboseModuleDuvUro + 2);
    EXPECT_EQ(g_VerboseModuleEvent, g_VerboseModuleDuvUro + 3);
    // Verbose is not in the file, so it takes the next id after the file's three children. With
    // DuvUro at 1, Mutex, Thread and Event are 2, 3 and 4, and Verbose is 5. Offsets are compared
    // because ids may start higher when other tests ran earlier in the process.
    EXPECT_EQ(g_VerboseModuleVerbose, g_VerboseModuleDuvUro + 4);
    EXPECT_FALSE(Manager().IsTimePrefixEnabled());
    const std::vector<std::string> messages = LoggerMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Verbose mode configured with " + ostest::Narrow(path) + "\n");
}

// A malformed file fails the read; what came before the failing line stays
// applied.
TEST_F(ConfigTest, MalformedFiles)
{
    // The level and App's state show how far the read got. In the third row "level = debug" was
    // applied before the broken "[config" line, and "severe" after it was not; in the seventh App
    // is registered although the next line fails.
    const struct {
        const char* text;
        bool result;
        int level;
        const char* state; // of the module App
        const char* message;
    } rows[] = {
        {"", true, GU_VERBOSE_CONFIG, "absent", ""},
        {"$ only\r\n  $ comments\r\n", true, GU_VERBOSE_CONFIG, "absent", ""},
        {"[config]\r\nlevel = debug\r\n[config\r\nlevel = severe\r\n", false, GU_VERBOSE_DEBUG, "absent",
         "Verbose: config: Invalid category name\n"},
        {"[modules]\r\nApp{\r\n", false, GU_VERBOSE_CONFIG, "absent", ""},
        {"[modules]\r\nApp { {\r\n", false, GU_VERBOSE_CONFIG, "absent", ""},
        {"[modules]\r\n  { nameless\r\n", false, GU_VERBOSE_CONFIG, "absent", ""},
        {"[modules]\r\nApp\r\nOther{\r\n", false, GU_VERBOSE_CONFIG, "on", ""},
        // More closing lines than open parents close nothing more.
        {"[modules]\r\n}\r\n}\r\nApp {\r\n}\r\n}\r\n", true, GU_VERBOSE_CONFIG, "on", ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        M manager;
        LoggerMessages();
        EXPECT_EQ(Read(rows[i].text, manager), rows[i].result);
        EXPECT_EQ(manager.GetVerbosityLevel(), rows[i].level);
        EXPECT_EQ(StateOf(manager, u"App"), rows[i].state);
        const std::vector<std::string> messages = LoggerMessages();
        EXPECT_EQ(messages.size(), rows[i].message[0] ? 1u : 0u);
        if (!messages.empty()) {
            // The whole message is compared here, line end included, so these rows must spell it
            // out in full.
            EXPECT_EQ(messages[0], rows[i].message);
        }
    }
    // A malformed file does not start tracing.
    const std::u16string path = dir_ / u"bad.conf";
    ASSERT_TRUE(ostest::WriteFile(path, "[modules]\r\nApp{\r\n"));
    EXPECT_FALSE(GuVerboseInitialize(path.c_str(), false));
    // A level of -1 is how the plain function reports that tracing is not running.
    EXPECT_EQ(GuVerboseGetVerbosityLevel(), -1);
    EXPECT_FALSE(GuVerboseFiler((dir_ / u"absent.conf").c_str()).IsValid());
    EXPECT_FALSE(GuVerboseInitialize((dir_ / u"absent.conf").c_str(), false));
}

// Empty lines (and blank ones) end nothing, wherever they stand and
// whatever the line ends.
TEST_F(ConfigTest, EmptyLinesAnywhere)
{
    // The same content with CR LF, with LF alone, and with both mixed. The last text also has no
    // line end after its final brace, so the end of the file must close that line.
    const char* const texts[] = {
        "\r\n\r\n[config]\r\n\r\nlevel = debug\r\n\r\n   \t\r\n[modules]\r\n\r\nApp {\r\n\r\n  Net\r\n\r\n}\r\n\r\n",
        "\n\n[config]\n\nlevel = debug\n\n \n[modules]\n\nApp {\n\n  Net\n\n}\n\n",
        "[config]\r\n\nlevel = debug\n\r\n[modules]\r\n\nApp {\n\r\n  Net\n\n}",
    };
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        M manager;
        EXPECT_TRUE(Read(texts[i], manager));
        EXPECT_EQ(manager.GetVerbosityLevel(), GU_VERBOSE_DEBUG);
        EXPECT_EQ(StateOf(manager, u"App.Net"), "on");
    }
}

// The file written after a start reads back to the same settings and module
// states.
TEST_F(ConfigTest, RoundTrip)
{
    StartToFile();
    // The parent path "App.Sub" is given as text. The second change below looks that module up by
    // path to switch it off, so this registration must come first.
    const int app = GuVerboseRegisterModuleEx(u"Leaf", u"a leaf", u"App.Sub", false, true, true);
    ASSERT_NE(app, int(GU_VERBOSE_MODULE_NONE));
    GuVerboseRegisterModule(u"Quiet", u"", GU_VERBOSE_MODULE_NONE, false, false);
    const std::u16string path = dir_ / u"round.conf";

    // The changes add up, as all of them work on the one shared manager: the third row still
    // carries the path, format and prefixes set by the second. Reordering the rows changes what is
    // tested.
    const struct {
        std::function<void(M&)> change;
    } rows[] = {
        {[](M&) {}},
        {[](M& m) {
            m.SetOutputPathName(u"C:\\traces\\t.log");
            m.SetFileNameFormat(u"t-${GU_DATE_TEXT}.log");
            m.SetFileAccess(M::FileAccessNone);
            m.SetPrintOptions(M::PrintTerm);
            m.EnableTimePrefix(false);
            m.EnableLocationPrefix(true);
            m.SetVerbosityLevel(GU_VERBOSE_DEBUG2);
            m.EnableOutputMessage(g_VerboseModuleMutex, true);
            m.EnableOutputMessage(g_VerboseModuleThread, false);
            // A parent switched off comes back off.
            m.EnableOutputMessage(m.GetModuleByFMQN(u"App.Sub"), false);
        }},
        {[](M& m) {
            m.SetFileAccess(M::FileAccessAppend);
            m.SetPrintOptions(M::PrintApp);
            m.SetVerbosityLevel(GU_VERBOSE_SEVERE);
        }},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        rows[i].change(Manager());
        ASSERT_TRUE(GuVerboseSaveConfiguration(path.c_str(), false));
        M back;
        GuVerboseFiler file(path.c_str());
        ASSERT_TRUE(GuVerboseReadConfiguration(&file, &back));
        EXPECT_EQ(SettingsOf(back), SettingsOf(Manager()));
        size_t compared = 0;
        for (const M::GuVerboseModuleStr* record : Manager().GetModules()) {
            // The module's dotted path, from its parents.
            std::u16string fmqn = static_cast<const GWCHAR*>(record->name);
            // Climbs from the module to its top parent, putting each name in front: "Leaf" becomes
            // "Sub.Leaf", then "App.Sub.Leaf". The loop has no step of its own and ends only when
            // a parent is GU_VERBOSE_MODULE_NONE, so each parent id must belong to a record in the
            // list.
            for (int parent = record->parent; parent != GU_VERBOSE_MODULE_NONE;)
                for (const M::GuVerboseModuleStr* p : Manager().GetModules())
                    if (p->id == parent) {
                        fmqn = std::u16string(static_cast<const GWCHAR*>(p->name)) + u"." + fmqn;
                        parent = p->parent;
                        // The parent has just changed, so the search starts again from the first
                        // record; a parent may stand before or after its child.
                        break;
                    }
            EXPECT_EQ(StateOf(back, fmqn.c_str()), StateOf(Manager(), fmqn.c_str())) << ostest::Narrow(fmqn);
            ++compared;
        }
        // The loop shows that each module of the running manager came back; equal counts show that
        // the file added no others.
        EXPECT_EQ(compared, back.GetModules().GetCount());
    }
}

// The file written after a default start: no active [config] line, the
// module tree indented four columns a level, disabled leaves marked.
TEST_F(ConfigTest, DefaultFileText)
{
    StartToFile();
    // A format equal to the default but for case is the default.
    Manager().SetFileNameFormat(u"verbose-${gu_host_name}-${GU_DATE_TEXT}-${GU_TIME_TEXT}.LOG");
    // These calls put back defaults that the start to a file may have changed; a setting that
    // differs would be written as an active entry and fail the check of the [config] part.
    Manager().SetOutputPathName(u"");
    Manager().EnableTimePrefix(true);
    Manager().SetFileAccess(M::FileAccessAuto);
    const std::u16string path = dir_ / u"default.conf";
    ASSERT_TRUE(GuVerboseSaveConfiguration(path.c_str(), true));
    // The second argument of the save, true here, makes the saved file the manager's configuration
    // file.
    EXPECT_EQ(std::u16string(Manager().GetVerboseConfigPathName()), path);
    const std::vector<std::string> lines = vtest::SplitCrLf(ostest::ReadFile(path));
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "$ Specific entry used to define the specific properties related to the verbose mode");
    EXPECT_EQ(lines[1], "[config]");
    size_t modules = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "[modules]") {
            modules = i;
        } else if (!modules) {
            EXPECT_TRUE(lines[i].empty() || lines[i][0] == '$' || lines[i] == "[config]") << lines[i];
        }
    }
    ASSERT_GT(modules, 0u);
    const std::vector<std::string> tree(lines.begin() + long(modules) + 1, lines.end());
    // Siblings come in the module map's order: compare them as a set.
    std::vector<std::string> sorted(tree.begin(), tree.end());
    std::sort(sorted.begin(), sorted.end());
    // Must be listed in code unit order, where a blank sorts before "#" and "#" before a letter. A
    // module the library registers at its start needs its line here in that order.
    EXPECT_EQ(sorted, (std::vector<std::string>{
                          "", "", "", "    Error = Global errors", "    TaskPool = TaskPool section",
                          "    Thread = Thread section", "    }", "#   CriticalSection = CriticalSection object",
                          "#   Event = System event objects", "#   Localization = Localization section",
                          "#   Mutex = System mutex objects", "#   ObjectTypeManager = Dynamic object managment",
                          "#   Semaphore = System semaphore objects", "#   Variables = Framework variables acitivity",
                          "#   Verbose = Verbose section", "DuvUro { $ DuvUro library verbose module"}));
    // Sorting loses the positions, so the two fixed ones are checked apart: of the 16 lines the
    // parent is at index 1 and its closing brace at 13, with the children between them.
    EXPECT_EQ(tree[1], "DuvUro { $ DuvUro library verbose module");
    EXPECT_EQ(tree[tree.size() - 3], "    }");
}

// A save that cannot be written says false and leaves the file as it was.
TEST_F(ConfigTest, SaveFailures)
{
    StartToFile();
    EXPECT_FALSE(GuVerboseSaveConfiguration((dir_ / u"missing\\x.conf").c_str(), true));
    // The save was asked to take over the path as well, but does so only when the file was
    // written.
    EXPECT_NE(std::u16string(Manager().GetVerboseConfigPathName()), dir_ / u"missing\\x.conf");
    // Emptied first so that the null path below has no stored name to fall back on.
    Manager().SetVerboseConfigPathName(u"");
    EXPECT_FALSE(GuVerboseSaveConfiguration(nullptr, false));
    EXPECT_FALSE(GuVerboseWriteConfiguration(nullptr, &Manager()));
    // Never opened or created: the calls below are about the missing manager.
    GuVerboseFiler file;
    EXPECT_FALSE(GuVerboseWriteConfiguration(&file, nullptr));
    EXPECT_FALSE(GuVerboseReadConfiguration(&file, nullptr));
}

} // namespace
