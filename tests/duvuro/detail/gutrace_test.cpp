// The library's trace site: with tracing off, as in every test process, a
// trace costs its level test alone.
#include "duvuro/detail/gutrace.h"

#include <gtest/gtest.h>

namespace {

const char kTraceFile[] = "tests/duvuro/detail/gutrace_test.cpp";

int g_made = 0;

const GWCHAR* MakeText()
{
    ++g_made;
    return u"made";
}

} // namespace

// An argument may be a call that makes a text (a masked secret, an error's
// description); a trace that is not written must not make it.
TEST(Trace, AnOffTraceWorksOutNoArgument)
{
    ASSERT_LT(GuVerboseGetVerbosityLevel(), 0);
    g_made = 0;
    for (int level = 0; level <= 6; ++level) {
        DUVURO_TRACE(level, g_VerboseModuleDuvUro, u"%s", MakeText());
        DUVURO_TRACE_AT(244, level, g_VerboseModuleDuvUro, u"%s", MakeText());
    }
    EXPECT_EQ(g_made, 0);
    // One statement, so it takes an if's place without braces.
    bool elseTaken = false;
    if (g_made)
        DUVURO_TRACE(0, g_VerboseModuleDuvUro, u"%s", MakeText());
    else
        elseTaken = true;
    EXPECT_TRUE(elseTaken);
}

// The ceiling only lets the level test be asked: a trace under a raised
// ceiling is still skipped by the level (-1 while tracing is off), its
// arguments unmade.
TEST(Trace, TheCeilingLeavesTheLevelTestToDecide)
{
    ASSERT_EQ(duvuro::detail::TraceCeiling(), -1) << "no tracing has started";
    duvuro::detail::g_traceCeiling.store(6);
    g_made = 0;
    for (int level = 0; level <= 6; ++level)
        DUVURO_TRACE(level, g_VerboseModuleDuvUro, u"%s", MakeText());
    EXPECT_EQ(g_made, 0);
    duvuro::detail::g_traceCeiling.store(-1);
}
