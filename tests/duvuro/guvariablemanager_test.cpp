// Tests of the variable manager: expansion, self-reference, cycles, aliases,
// the environment, defaults, computed time variables, callbacks, listings.
#include "duvuro/guvariablemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "duvuro/gumem.h"
#include "duvuro/guwstr.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_variables.h"

using ostest::ScopedEnv;
using vartest::N;

namespace {

tagGuEnvVarStr* Record(GuVariableManager& m, const GWCHAR* name)
{
    for (auto* node = m.GetVariablesList()->GetHead(); node; node = node->next)
        if (GuWcsICmp(node->data->name, name) == 0)
            return node->data;
    return nullptr;
}

std::string Expand(GuVariableManager& m, const GWCHAR* text)
{
    GWCHAR out[256];
    int n = m.ExpandVariable(text, out, 256, nullptr, nullptr, false);
    return n < 0 ? "<fail>" : N(out);
}

TEST(GuVariableManagerExpansion, ReferenceForms)
{
    GuVariableManager m;
    ASSERT_TRUE(m.AddVariable(u"HOME", u"C:\\h", 0));
    ASSERT_TRUE(m.AddVariable(u"EMPTY_V", u"", 0));
    ASSERT_TRUE(m.AddVariable(u"HOMEX_PREFIX", u"other", 0));
    struct Row {
        const GWCHAR* text;
        const char* expected;
    } rows[] = {
        {u"%HOME%", "C:\\h"},
        {u"${HOME}", "C:\\h"},
        {u"$HOME", "C:\\h"},
        {u"%home%", "C:\\h"},    // names are case-blind
        {u"$HOME.x", "C:\\h.x"}, // the name ends at the point
        {u"a$HOME$HOME", "aC:\\hC:\\h"},
        {u"%HOME%%HOME%", "C:\\hC:\\h"},
        {u"$HOMEX", "$HOMEX"}, // the longest name run, unknown
        {u"a%%b", "a%%b"},     // empty name
        {u"$ x", "$ x"},
        {u"$", "$"},
        {u"${}", "${}"},
        {u"%DUVURO_T_UNKNOWN%", "%DUVURO_T_UNKNOWN%"},
        {u"${DUVURO_T_UNKNOWN}", "${DUVURO_T_UNKNOWN}"},
        {u"$DUVURO_T_UNKNOWN/x", "$DUVURO_T_UNKNOWN/x"},
        {u"%EMPTY_V%", "%EMPTY_V%"},       // an empty variable reads as absent
        {u"50% of $HOME", "50% of $HOME"}, // unclosed: the rest as written
        {u"${HOME", "${HOME"},
        {u"$HOME;${HOME", "C:\\h;${HOME"},
        {u"", ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GWCHAR out[256];
        const int n = m.ExpandVariable(rows[i].text, out, 256, nullptr, nullptr, false);
        EXPECT_EQ(N(out), rows[i].expected) << "row " << i;
        EXPECT_EQ(n, int(std::strlen(rows[i].expected)) + 1) << "row " << i;
    }
}

TEST(GuVariableManagerExpansion, RoomCountsAndFailure)
{
    GuVariableManager m;
    m.AddVariable(u"TEN", u"0123456789", 0);
    // A guard unit on each side of the room.
    GWCHAR buffer[8];
    for (GWCHAR& c : buffer)
        c = u'#';
    EXPECT_EQ(m.ExpandVariable(u"%TEN%", buffer + 1, 5, nullptr, nullptr, false), 11);
    EXPECT_EQ(N(buffer + 1), "0123");
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(buffer[6], u'#');

    // Rooms of 0 and below write nothing at all.
    for (int room : {0, -1}) {
        for (GWCHAR& c : buffer)
            c = u'#';
        EXPECT_EQ(m.ExpandVariable(u"%TEN%", buffer + 1, room, nullptr, nullptr, false), 11) << "room " << room;
        for (GWCHAR c : buffer)
            EXPECT_EQ(c, u'#') << "room " << room;
    }
    EXPECT_EQ(m.ExpandVariable(u"%TEN%", nullptr, 0, nullptr, nullptr, false), 11);
    EXPECT_EQ(m.ExpandVariable(nullptr, buffer, 8, nullptr, nullptr, false), -1);
    EXPECT_EQ(m.ExpandVariable(u"x%DUVURO_T_UNKNOWN%", buffer, 8, nullptr, nullptr, true), 0);
    EXPECT_EQ(m.ExpandVariable(u"x%TEN%", buffer, 8, nullptr, nullptr, true), 12);

    // In place: the destination may be the source.
    GWCHAR inPlace[32] = u"<%TEN%>";
    EXPECT_EQ(m.ExpandVariable(inPlace, inPlace, 32, nullptr, nullptr, false), 13);
    EXPECT_EQ(N(inPlace), "<0123456789>");
}

TEST(GuVariableManagerExpansion, SelfReferenceOnAssignment)
{
    struct Row {
        const GWCHAR* previous; // null: no variable yet
        const GWCHAR* value;
        const char* stored;
    } rows[] = {
        {nullptr, u"${P};C:\\bin", "C:\\bin"},
        {u"A", u"${P};C:\\bin", "A;C:\\bin"},
        {u"A", u"%P%;x", "A;x"},
        {u"A", u"$P;x", "A;x"},
        {nullptr, u"$P;;x", "x"},              // each separator after nothing is dropped
        {nullptr, u"x;$P;y", "x;y"},           // the separator right after the empty value goes
        {nullptr, u"${P},x", ",x"},            // other separators stay
        {u"A", u"${p};x", "A;x"},              // not a self-reference: looked up case-blind
        {nullptr, u"${p};x", "${p};x"},        // ... and empty, so as written
        {u"A", u"${PAT};${PX};${P}", "t;x;A"}, // a prefix and a longer name are other variables
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuVariableManager m;
        m.AddVariable(u"PAT", u"t", 0);
        m.AddVariable(u"PX", u"x", 0);
        if (rows[i].previous)
            m.AddVariable(u"P", rows[i].previous, 0);
        EXPECT_TRUE(m.AddVariable(u"P", rows[i].value, 0)) << "row " << i;
        EXPECT_EQ(N(m.GetVariable(u"P", false)), rows[i].stored) << "row " << i;
    }
}

TEST(GuVariableManagerExpansion, CycleStaysAsWritten)
{
    GuVariableManager m;
    m.AddVariable(u"A", u"1", 0);
    m.AddVariable(u"B", u"2", 0);
    // Assignment resolves what is known, so the cycle is stored directly.
    Record(m, u"A")->value = u"a%B%";
    Record(m, u"B")->value = u"b%A%";
    EXPECT_EQ(N(m.GetVariable(u"A", true)), "ab%A%");
    EXPECT_EQ(N(m.GetVariable(u"B", true)), "ba%B%");
    EXPECT_EQ(Expand(m, u"[%A%|$B]"), "[ab%A%|ba%B%]");
    // The guard is empty again between calls.
    m.AddVariable(u"C", u"c", 0);
    Record(m, u"A")->value = u"a%C%";
    EXPECT_EQ(N(m.GetVariable(u"A", true)), "ac");
}

TEST(GuVariableManagerExpansion, ValuesLongerThan4095Survive)
{
    GuVariableManager m;
    const std::u16string big(5000, u'x');
    ASSERT_TRUE(m.AddVariable(u"BIG", big.c_str(), 0));
    EXPECT_EQ(GuWcsLen(m.GetVariable(u"BIG", false)), 5000u);
    // Stored with a reference to itself and expanded at a read.
    ASSERT_TRUE(m.AddVariable(u"BIG", (u"${BIG}" + big + u"%LATER%").c_str(), 0));
    m.AddVariable(u"LATER", u"!", 0);
    const GWCHAR* expanded = m.GetVariable(u"BIG", true);
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(GuWcsLen(expanded), 10001u);
    EXPECT_EQ(expanded[10000], u'!');
    EXPECT_EQ(m.ExpandVariable(u"<%BIG%>", nullptr, 0, nullptr, nullptr, false), 10004);
}

// An expansion may reach 32,767 units (the Windows limit of an environment
// value); past that it fails as a whole, at whatever depth, and is never cut.
TEST(GuVariableManagerExpansion, BoundedAt32767Units)
{
    const size_t kMax = 32767;
    const std::u16string most(kMax, u'x');
    const std::u16string half(20000, u'h');
    GuVariableManager m;
    // Stored before their references are known, so that only a read expands.
    ASSERT_TRUE(m.AddVariable(u"OUTER", u"[%TWICE%]", 0));
    ASSERT_TRUE(m.AddVariable(u"TWICE", u"%HALF%%HALF%", 0));
    ASSERT_TRUE(m.AddVariable(u"HALF", half.c_str(), 0));
    ASSERT_TRUE(m.AddVariable(u"MOST", most.c_str(), 0));
    struct Row {
        const GWCHAR* text;
        int result; // 1 + the length, or -1
    } rows[] = {
        {u"%MOST%", int(kMax) + 1},
        {u"%MOST%x", -1},
        {u"%HALF%", 20001},
        {u"%TWICE%", -1},
        {u"<%OUTER%>", -1}, // the inner failure is not taken for an unknown name
        {u"%TWICE%%DUVURO_T_UNKNOWN%", -1},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        std::u16string out(8, u'#');
        EXPECT_EQ(m.ExpandVariable(rows[i].text, &out[0], 8, nullptr, nullptr, false), rows[i].result) << "row " << i;
        EXPECT_EQ(N(out.c_str()), rows[i].result < 0 ? "" : std::string(7, rows[i].text[1] == u'M' ? 'x' : 'h'))
            << "row " << i;
    }
    EXPECT_EQ(GuWcsLen(m.GetVariable(u"MOST", true)), kMax);
    EXPECT_EQ(m.GetVariable(u"TWICE", true), nullptr);
    EXPECT_EQ(m.GetVariable(u"OUTER", true), nullptr);
    EXPECT_EQ(N(m.GetVariable(u"OUTER", false)), "[%TWICE%]");

    // An assignment that would pass the limit is refused and loses nothing:
    // the previous value stays, and a new name is not created.
    EXPECT_FALSE(m.AddVariable(u"MOST", u"%MOST%y", 0));
    EXPECT_EQ(GuWcsLen(m.GetVariable(u"MOST", false)), kMax);
    EXPECT_FALSE(m.AddVariable(u"HALF", u"${HALF}${HALF}", 0));
    EXPECT_EQ(GuWcsLen(m.GetVariable(u"HALF", false)), half.size());
    EXPECT_FALSE(m.AddVariable(u"NEW_V", (most + u"y").c_str(), 0));
    EXPECT_EQ(Record(m, u"NEW_V"), nullptr);
    EXPECT_FALSE(m.AddValueToList(u"HALF", half.c_str(), 0));
    EXPECT_EQ(GuWcsLen(m.GetVariable(u"HALF", false)), half.size());
}

// Values that name each other several times multiply at each assignment;
// with the limit every step stays small work, and no value passes it.
TEST(GuVariableManagerExpansion, NamesEachOtherManyTimes)
{
    const size_t kMax = 32767;
    const GWCHAR* const steps[][2] = {
        {u"a", u"%A%;%A%%A%"},
        {u"A", u"%A%%A%%A%"},
        {u"P_1", u"%A%%A%%A%"},
        {u"A", u"%P_1%%X%${A}"},
    };
    GuVariableManager m;
    int refused = 0;
    for (int round = 0; round < 6; ++round) {
        for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
            const GuString before(m.GetVariable(steps[i][0], false));
            if (!m.AddVariable(steps[i][0], steps[i][1], 0)) {
                ++refused;
                EXPECT_EQ(before, GuString(m.GetVariable(steps[i][0], false))) << "round " << round << " step " << i;
            }
            for (auto* node = m.GetVariablesList()->GetHead(); node; node = node->next) {
                const GWCHAR* expanded = m.GetVariable(node->data->name, true);
                EXPECT_LE(node->data->value.GetLength(), int(kMax)) << "round " << round << " step " << i;
                EXPECT_LE(expanded ? GuWcsLen(expanded) : 0, kMax) << "round " << round << " step " << i;
            }
        }
    }
    EXPECT_GT(refused, 0);
}

// A short text can make a great many lookups while its result stays small:
// each of its references to a long chain of variables walks the whole chain.
// An expansion resolves at most 32,767 references, nested ones included.
TEST(GuVariableManagerExpansion, ReferencesResolvedAreBounded)
{
    auto chain = [](GuVariableManager& m, int fanOut, int levels) {
        // V0 names V1 fanOut times, ..., the last V names C1, and C1 to C250
        // each name the next; all stored before what they name is known.
        for (int l = 0; l < levels; ++l) {
            std::string v;
            for (int k = 0; k < fanOut; ++k)
                v += "%V" + std::to_string(l + 1) + "%";
            m.AddVariable(vartest::W("V" + std::to_string(l)).c_str(), vartest::W(v).c_str(), 0);
        }
        m.AddVariable(vartest::W("V" + std::to_string(levels)).c_str(), u"%C1%", 0);
        for (int c = 1; c < 250; ++c)
            m.AddVariable(vartest::W("C" + std::to_string(c)).c_str(),
                          vartest::W("%C" + std::to_string(c + 1) + "%").c_str(), 0);
        m.AddVariable(u"C250", u"x", 0);
    };
    GuVariableManager few;
    chain(few, 30, 1); // 30 walks of the chain: 7,530 references
    EXPECT_EQ(N(few.GetVariable(u"V0", true)), std::string(30, 'x'));
    GuVariableManager many;
    chain(many, 30, 2); // 900 walks: 225,930 references
    EXPECT_EQ(many.GetVariable(u"V0", true), nullptr);
    EXPECT_EQ(many.ExpandVariable(u"%V0%", nullptr, 0, nullptr, nullptr, false), -1);
    // The budget is per expansion: the next one starts afresh.
    EXPECT_EQ(N(many.GetVariable(u"V1", true)), std::string(30, 'x'));
}

TEST(GuVariableManagerExpansion, SetFromItsOwnExpandedValue)
{
    GuVariableManager m;
    m.AddVariable(u"P", u"%LATER%;tail", 0);
    m.AddVariable(u"LATER", std::u16string(600, u'L').c_str(), 0);
    // The value handed in lives in the record's own expansion.
    const GWCHAR* expanded = m.GetVariable(u"P", true);
    ASSERT_TRUE(m.AddVariable(u"P", expanded, 0));
    EXPECT_EQ(N(m.GetVariable(u"P", false)), std::string(600, 'L') + ";tail");
    // And from the raw value too.
    ASSERT_TRUE(m.AddVariable(u"P", m.GetVariable(u"P", false), 0));
    EXPECT_EQ(N(m.GetVariable(u"P", true)), std::string(600, 'L') + ";tail");
}

TEST(GuVariableManagerLookup, AliasesResolveToTheirTarget)
{
    GuVariableManager m;
    m.AddVariable(u"TARGET_V", u"1", 0);
    m.AddVariable(u"ALIAS_V", u"TARGET_V", GU_VARSTATUS_ALIAS);
    m.AddVariable(u"HIDDEN_V", u"TARGET_V", GU_VARSTATUS_HIDDENALIAS);
    EXPECT_EQ(N(m.GetVariable(u"ALIAS_V", true)), "1");
    EXPECT_EQ(N(m.GetVariable(u"HIDDEN_V", false)), "1");
    EXPECT_EQ(N(m.GetRealVariableName(u"ALIAS_V")), "TARGET_V");
    EXPECT_EQ(N(m.GetRealVariableName(u"HIDDEN_V")), "HIDDEN_V");
    EXPECT_EQ(N(m.GetRealVariableName(u"TARGET_V")), "TARGET_V");
    EXPECT_EQ(m.GetRealVariableData(u"ALIAS_V"), Record(m, u"TARGET_V"));
    // Setting through the alias sets the target.
    EXPECT_TRUE(m.AddVariable(u"ALIAS_V", u"0", 0));
    EXPECT_EQ(N(m.GetVariable(u"TARGET_V", false)), "0");
    EXPECT_EQ(N(m.GetVariable(u"ALIAS_V", false)), "0");
    // A chain A -> B -> C reads C.
    m.AddVariable(u"CHAIN_A", u"ALIAS_V", GU_VARSTATUS_ALIAS);
    EXPECT_EQ(N(m.GetVariable(u"CHAIN_A", false)), "0");
}

// An imported alias that is assigned hands its target over to the variable
// the new value names; when that one is an imported alias too (two that name
// each other), it takes the value like any variable, rather than handing over
// again without end.
TEST(GuVariableManagerLookup, ImportedAliasesNamingEachOther)
{
    const unsigned importedAlias = GU_VARSTATUS_IMPORTED | GU_VARSTATUS_ALIAS;
    GuVariableManager m;
    ASSERT_TRUE(m.AddVariable(u"LOOP_X", u"LOOP_Y", importedAlias));
    ASSERT_TRUE(m.AddVariable(u"LOOP_Y", u"LOOP_X", importedAlias));
    EXPECT_TRUE(m.AddVariable(u"LOOP_X", u"LOOP_X", 0));
    EXPECT_EQ(m.GetVariablesList()->GetCount(), 2u);
    m.GetVariable(u"LOOP_X", true);
    m.GetVariable(u"LOOP_Y", true);
}

TEST(GuVariableManagerLookup, EnvironmentImportAndCase)
{
    ScopedEnv env(u"DUVURO_T_IMPORTED", u"from env");
    GuVariableManager m;
    // Names are case-blind in the environment on Windows only.
    struct Row {
        const GWCHAR* asked;
        const char* expected;
    } rows[] = {
#if defined(_WIN32)
        {u"duvuro_t_imported", "from env"},
#else
        {u"duvuro_t_imported", "<null>"},
#endif
        {u"DUVURO_T_IMPORTED", "from env"},
        {u"duvuro_t_imported", "from env"}, // once imported, a variable of the manager
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(N(m.GetVariable(rows[i].asked, true)), rows[i].expected) << "row " << i;
    EXPECT_EQ(m.GetVariableStatus(u"DUVURO_T_IMPORTED") & GU_VARSTATUS_IMPORTED, unsigned(GU_VARSTATUS_IMPORTED));
    // Later changes of the environment are not seen.
    duvuro::os::EnvSet(u"DUVURO_T_IMPORTED", u"changed");
    EXPECT_EQ(N(m.GetVariable(u"DUVURO_T_IMPORTED", false)), "from env");
    // An emptied variable still shadows the environment.
    m.AddVariable(u"DUVURO_T_IMPORTED", nullptr, 0);
    EXPECT_EQ(m.GetVariable(u"DUVURO_T_IMPORTED", false), nullptr);
    EXPECT_NE(Record(m, u"DUVURO_T_IMPORTED"), nullptr);
    // References in a text import too.
    ScopedEnv other(u"DUVURO_T_REF", u"r");
    EXPECT_EQ(Expand(m, u"<$DUVURO_T_REF>"), "<r>");
}

TEST(GuVariableManagerLookup, ParentAnsweresWhatTheChildLacks)
{
    GuVariableManager parent, child;
    parent.AddVariable(u"IN_PARENT", u"p", 0);
    child.SetParent(&parent);
    EXPECT_EQ(N(child.GetVariable(u"IN_PARENT", true)), "p");
    EXPECT_EQ(N(child.GetVariable(u"DUVURO_T_UNKNOWN", true)), "<null>");
    child.AddVariable(u"IN_PARENT", u"c", 0);
    EXPECT_EQ(N(child.GetVariable(u"IN_PARENT", true)), "c");
    EXPECT_EQ(N(parent.GetVariable(u"IN_PARENT", true)), "p");
}

TEST(GuVariableManagerAssignment, DefaultsAndTheirRefresh)
{
    GuVariableManager m;
    m.AddVariable(u"KEPT", u"a", 0);
    EXPECT_TRUE(m.AddVariable(u"KEPT", u"b", GU_VARSTATUS_DEFAULT));
    EXPECT_EQ(N(m.GetVariable(u"KEPT", false)), "a");
    // Absent: created with the value, and the bit goes with the assignment.
    EXPECT_TRUE(m.AddVariable(u"MADE", u"b", GU_VARSTATUS_DEFAULT | GU_VARSTATUS_USER2));
    EXPECT_EQ(N(m.GetVariable(u"MADE", false)), "b");
    EXPECT_EQ(m.GetVariableStatus(u"MADE"), unsigned(GU_VARSTATUS_USER2));
    // Imported first, then kept.
    {
        ScopedEnv env(u"DUVURO_T_DEFAULT", u"env");
        EXPECT_TRUE(m.AddVariable(u"DUVURO_T_DEFAULT", u"given", GU_VARSTATUS_DEFAULT));
        EXPECT_EQ(N(m.GetVariable(u"DUVURO_T_DEFAULT", false)), "env");
    }
    // A record still carrying the bit takes the environment once, at its next read.
    m.AddVariable(u"DUVURO_T_REFRESH", u"default", 0);
    m.SetVariableStatus(u"DUVURO_T_REFRESH", GU_VARSTATUS_DEFAULT);
    ScopedEnv env(u"DUVURO_T_REFRESH", u"refreshed");
    EXPECT_EQ(N(m.GetVariable(u"DUVURO_T_REFRESH", false)), "refreshed");
    EXPECT_EQ(m.GetVariableStatus(u"DUVURO_T_REFRESH") & GU_VARSTATUS_DEFAULT, 0u);
    m.AddVariable(u"DUVURO_T_REFRESH", u"set", 0);
    EXPECT_EQ(N(m.GetVariable(u"DUVURO_T_REFRESH", false)), "set");
}

TEST(GuVariableManagerAssignment, StatusNullNamesAndPaths)
{
    GuVariableManager m;
    EXPECT_FALSE(m.AddVariable(nullptr, u"x", 0));
    EXPECT_EQ(m.GetVariable(nullptr, true), nullptr);
    EXPECT_EQ(m.GetVariable(u"", true), nullptr);
    EXPECT_FALSE(m.SetVariableStatus(u"DUVURO_T_UNKNOWN", 1));
    EXPECT_EQ(m.GetVariableStatus(u"DUVURO_T_UNKNOWN"), 0u);
    m.AddVariable(u"S", u"v", GU_VARSTATUS_USER4);
    EXPECT_TRUE(m.SetVariableStatus(u"s", GU_VARSTATUS_PRIVATE));
    EXPECT_EQ(m.GetVariableStatus(u"S"), unsigned(GU_VARSTATUS_USER4 | GU_VARSTATUS_PRIVATE));

    m.AddVariable(u"PATH_V", u"C:/a/b/../c", GU_VARSTATUS_PATH);
    EXPECT_EQ(N(m.GetVariable(u"PATH_V", true)), "C:\\a\\c");
    EXPECT_EQ(N(m.GetVariable(u"PATH_V", false)), "C:/a/b/../c");
    m.AddVariable(u"PLAIN_V", u"C:/x//y/../z", 0);
    EXPECT_EQ(N(m.GetExpandedPath(u"PLAIN_V")), "C:\\x\\z");
    EXPECT_EQ(m.GetExpandedPath(u"DUVURO_T_UNKNOWN"), nullptr);
}

// The four computed names, each with a placeholder as its stored value.
void AddTimeVariables(GuVariableManager& m)
{
    m.AddVariable(u"GU_TIME_TEXT", u"HHMMSS", 3);
    m.AddVariable(u"GU_DATE_TEXT", u"YYMMDD", 3);
    m.AddVariable(u"GU_TIME_STR", u"HH:MM:SS", 3);
    m.AddVariable(u"GU_DATE_STR", u"DN MM DD YY", 3);
}

// What the four names show at a local time, written out independently of
// the library's formatter.
struct TimeTexts {
    std::string timeText, dateText, timeStr, dateStr;
};

TimeTexts ExpectedTimeTexts(const duvuro::os::LocalTime& t)
{
    static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    auto two = [](int v) {
        char b[16];
        std::snprintf(b, sizeof b, "%02d", v);
        return std::string(b);
    };
    TimeTexts e;
    e.timeText = two(t.hour) + two(t.minute) + two(t.second);
    e.dateText = two(t.year % 100) + two(t.month) + two(t.day);
    e.timeStr = two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
    e.dateStr =
        std::string(days[t.weekday]) + " " + months[t.month - 1] + " " + two(t.day) + " " + std::to_string(t.year);
    return e;
}

TEST(GuVariableManagerComputed, TimeVariablesFollowTheClock)
{
    GuVariableManager m;
    AddTimeVariables(m);
    EXPECT_EQ(N(m.GetVariable(u"GU_TIME_TEXT", false)), "HHMMSS");

    duvuro::os::LocalTime before, after;
    ASSERT_TRUE(duvuro::os::LocalTimeOf(duvuro::os::WallSeconds(), &before));
    const std::string timeText = N(m.GetVariable(u"GU_TIME_TEXT", true));
    const std::string dateText = N(m.GetVariable(u"GU_DATE_TEXT", true));
    const std::string timeStr = N(m.GetVariable(u"GU_TIME_STR", true));
    const std::string dateStr = N(m.GetVariable(u"GU_DATE_STR", true));
    ASSERT_TRUE(duvuro::os::LocalTimeOf(duvuro::os::WallSeconds(), &after));

    bool matched = false;
    for (const duvuro::os::LocalTime* t : {&before, &after}) {
        const TimeTexts e = ExpectedTimeTexts(*t);
        matched = matched ||
                  (timeText == e.timeText && dateText == e.dateText && timeStr == e.timeStr && dateStr == e.dateStr);
    }
    EXPECT_TRUE(matched) << timeText << " " << dateText << " " << timeStr << " " << dateStr;
    // The computed text becomes the stored value as well.
    EXPECT_EQ(N(m.GetVariable(u"GU_TIME_TEXT", false)), timeText);
    EXPECT_EQ(Expand(m, u"log-${GU_DATE_TEXT}.txt"), "log-" + dateText + ".txt");
}

int64_t g_instant = 0;
int64_t FixedClock() { return g_instant; }

// The computed names read the clock put in place for the length of a test.
class FixedWallClock {
public:
    FixedWallClock() : previous_(duvuro::detail::SetWallClockForTests(&FixedClock)) {}
    ~FixedWallClock() { duvuro::detail::SetWallClockForTests(previous_); }
    FixedWallClock(const FixedWallClock&) = delete;
    FixedWallClock& operator=(const FixedWallClock&) = delete;

private:
    duvuro::detail::WallClock previous_;
};

TEST(GuVariableManagerComputed, EachReadShowsItsOwnInstant)
{
    GuVariableManager m;
    AddTimeVariables(m);
    FixedWallClock clock;
    // Raw reads give the placeholders until an expanded read replaces them.
    g_instant = 1700000000;
    EXPECT_EQ(N(m.GetVariable(u"GU_TIME_TEXT", false)), "HHMMSS");
    EXPECT_EQ(N(m.GetVariable(u"GU_DATE_TEXT", false)), "YYMMDD");
    EXPECT_EQ(N(m.GetVariable(u"GU_TIME_STR", false)), "HH:MM:SS");
    EXPECT_EQ(N(m.GetVariable(u"GU_DATE_STR", false)), "DN MM DD YY");

    // Instants a day, an hour, a minute and a second apart, then years
    // apart: every text differs from the one before in every time zone.
    const int64_t instants[] = {1700000000, 1700000000 + 86400 + 3661, 1104580923};
    std::string previous[4];
    for (size_t i = 0; i < sizeof instants / sizeof instants[0]; ++i) {
        g_instant = instants[i];
        duvuro::os::LocalTime t;
        ASSERT_TRUE(duvuro::os::LocalTimeOf(g_instant, &t)) << "row " << i;
        const TimeTexts e = ExpectedTimeTexts(t);
        EXPECT_EQ(N(m.GetVariable(u"GU_TIME_TEXT", true)), e.timeText) << "row " << i;
        EXPECT_EQ(N(m.GetVariable(u"GU_DATE_TEXT", true)), e.dateText) << "row " << i;
        EXPECT_EQ(N(m.GetVariable(u"GU_TIME_STR", true)), e.timeStr) << "row " << i;
        EXPECT_EQ(N(m.GetVariable(u"GU_DATE_STR", true)), e.dateStr) << "row " << i;
        // The computed text is the stored value until the next expanded read.
        EXPECT_EQ(N(m.GetVariable(u"GU_TIME_TEXT", false)), e.timeText) << "row " << i;
        EXPECT_EQ(Expand(m, u"log-${GU_DATE_TEXT}-${GU_TIME_TEXT}.txt"),
                  "log-" + e.dateText + "-" + e.timeText + ".txt")
            << "row " << i;
        // Each of the four differs from its value at the previous instant.
        const std::string now[4] = {e.timeText, e.dateText, e.timeStr, e.dateStr};
        for (int j = 0; i > 0 && j < 4; ++j)
            EXPECT_NE(now[j], previous[j]) << "row " << i << " name " << j;
        std::copy(now, now + 4, previous);
    }
}

std::string g_calls;

bool Recorder(const GWCHAR* name, const GWCHAR* value)
{
    g_calls += N(name) + "=" + N(value) + ";";
    return true;
}

bool Once(const GWCHAR* name, const GWCHAR* value)
{
    g_calls += "once;";
    return false;
}

TEST(GuVariableManagerCallbacks, NotifiedInOrderAndRemovedOnFalse)
{
    g_calls.clear();
    GuVariableManager m;
    EXPECT_FALSE(m.RegisterNotificationCallback(nullptr));
    EXPECT_TRUE(m.RegisterNotificationCallback(&Recorder));
    EXPECT_TRUE(m.RegisterNotificationCallback(&Recorder)); // not added twice
    EXPECT_TRUE(m.RegisterNotificationCallback(&Once));
    m.AddVariable(u"X", u"1", 0);
    m.AddVariable(u"X", u"1", 0); // unchanged: no call
    m.AddVariable(u"X", u"2", 0);
    EXPECT_EQ(g_calls, "X=1;once;X=2;");
    EXPECT_FALSE(m.UnregisterNotificationCallback(&Once));
    // An environment import notifies once, with the imported value.
    g_calls.clear();
    ScopedEnv env(u"DUVURO_T_NOTIFY", u"e");
    m.GetVariable(u"DUVURO_T_NOTIFY", false);
    EXPECT_EQ(g_calls, "DUVURO_T_NOTIFY=e;");
    EXPECT_TRUE(m.UnregisterNotificationCallback(&Recorder));
    g_calls.clear();
    m.AddVariable(u"X", u"3", 0);
    EXPECT_EQ(g_calls, "");
}

// Every variable but the private ones is listed, one imported from the
// environment too, with its real value: masking is for text written out.
TEST(GuVariableManagerListings, PrivateOnlyInRootMode)
{
    ScopedEnv secret(u"DUVURO_T_SECRET", u"hunter2");
    GuVariableManager m;
    m.AddVariable(u"PUBLIC_V", u"p", 2);
    m.AddVariable(u"PRIVATE_V", u"q", GU_VARSTATUS_PRIVATE);
    m.GetVariable(u"DUVURO_T_SECRET", true);
    auto names = [&]() {
        GuTemplateArray<GuVarDefStr, GuCRTAllocator> array;
        const int n = m.GetPublicVariableArray(array);
        std::string s;
        for (size_t i = 0; i < array.GetSize(); ++i)
            s += N(array[i].name) + "=" + N(array[i].value) + ";";
        GuEnvVariableStr* list = nullptr;
        const int count = m.GetPublicVariableList(&list);
        EXPECT_EQ(count, n);
        std::string t;
        for (int i = 0; i < count; ++i)
            t += N(list[i].name) + "=" + N(list[i].value) + ";";
        EXPECT_EQ(t, s);
        GuMemFree(list);
        return s;
    };
    EXPECT_EQ(names(), "PUBLIC_V=p;DUVURO_T_SECRET=hunter2;");
    m.AddVariable(u"GU_ROOTMODE", u"1", 0);
    EXPECT_EQ(names(), "PUBLIC_V=p;PRIVATE_V=q;DUVURO_T_SECRET=hunter2;GU_ROOTMODE=1;");

    GuVariableManager empty;
    GuEnvVariableStr* list = reinterpret_cast<GuEnvVariableStr*>(&empty);
    EXPECT_EQ(empty.GetPublicVariableList(&list), 0);
    EXPECT_EQ(list, nullptr);
}

TEST(GuVariableManagerCopy, CopiesAreIndependent)
{
    GuVariableManager a;
    a.AddVariable(u"V", u"1", 4);
    a.RegisterNotificationCallback(&Recorder);
    GuVariableManager b(a);
    GuVariableManager c;
    c.AddVariable(u"OTHER", u"o", 0);
    c = a;
    a.AddVariable(u"V", u"2", 0);
    EXPECT_EQ(N(b.GetVariable(u"V", false)), "1");
    EXPECT_EQ(N(c.GetVariable(u"V", false)), "1");
    EXPECT_EQ(b.GetVariableStatus(u"V"), 4u);
    EXPECT_EQ(c.GetVariable(u"OTHER", false), nullptr);
    // The callbacks come along.
    EXPECT_FALSE(b.RegisterNotificationCallback(nullptr));
    EXPECT_TRUE(b.UnregisterNotificationCallback(&Recorder));
    c.Terminate();
    EXPECT_TRUE(c.GetVariablesList()->IsEmpty());
}

} // namespace

// ---- the configuration file -------------------------------------------------------------------

TEST(GuVariableManagerConfiguration, LoadFromXml)
{
    GuVariableManager m;
    m.AddVariable(u"KEPT", u"built-in", GU_VARSTATUS_PRIVATE | GU_VARSTATUS_USER2);
    m.AddVariable(u"DEFAULTED", u"built-in", 3);
    const GWCHAR text[] =
        u"<Configuration>"
        u"<Section Name='other'><Section Name='variables'><V Name='WRONG_SECTION' Value='x'/></Section></Section>"
        u"<section name='DUVURO'>"
        u"  <Section Name='variables'>"
        u"    <Variable Name='PLAIN' Value='C:\\data\\new'/>"
        u"    <Variable Name='STATUS' Value='v' Status='0x101'/>"
        u"    <Variable Name='NO_VALUE'/>"
        u"    <Variable Value='no name'/>"
        u"    <!-- Name='COMMENTED' -->"
        u"    <Variable Name='KEPT' Value='from the file'/>"
        u"    <Variable Name='DEFAULTED' Value='ignored' Status='20'/>"
        u"    <Anything Name='ANY_ELEMENT' Value='&amp;&#10;'/>"
        u"  </Section>"
        u"</section>"
        u"</Configuration>";
    GuXmlError error;
    GuXmlDocument* doc = GuXmlDocument::ParseXML(text, 0, &error, nullptr);
    ASSERT_NE(doc, nullptr) << N(error.GetReason());
    m.LoadFromXml(doc);
    m.LoadFromXml(nullptr);
    doc->Release();
    struct Row {
        const GWCHAR* name;
        const char* value;
        unsigned status;
    };
    const Row rows[] = {
        {u"PLAIN", "C:\\data\\new", GU_VARSTATUS_USER2},
        {u"STATUS", "v", 0x101},
        {u"NO_VALUE", "<null>", GU_VARSTATUS_USER2},
        {u"KEPT", "from the file", GU_VARSTATUS_PRIVATE | GU_VARSTATUS_USER2},
        {u"DEFAULTED", "built-in", 3},
        {u"ANY_ELEMENT", "&\\n", GU_VARSTATUS_USER2},
        {u"WRONG_SECTION", "<null>", 0},
        {u"COMMENTED", "<null>", 0},
    };
    for (const Row& r : rows) {
        std::string value = N(m.GetVariable(r.name, false));
        for (size_t at; (at = value.find('\n')) != std::string::npos;)
            value.replace(at, 1, "\\n");
        EXPECT_EQ(value, r.value) << N(r.name);
        EXPECT_EQ(m.GetVariableStatus(r.name), r.status) << N(r.name);
    }
    EXPECT_EQ(m.GetRealVariableData(u"no name"), nullptr);

    // Without the sections nothing is taken.
    GuVariableManager empty;
    GuXmlDocument* bare = GuXmlDocument::ParseXML(u"<C><Section Name='duvuro'/></C>", 0, &error, nullptr);
    ASSERT_NE(bare, nullptr);
    empty.LoadFromXml(bare);
    bare->Release();
    EXPECT_EQ(empty.GetVariablesList()->GetCount(), 0u);
}
