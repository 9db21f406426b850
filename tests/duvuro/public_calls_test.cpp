// Calls of the time classes and of the string's filter match as callers
// write them, literals and null pointers included: this file compiling is
// half of the test (an overload set that leaves such a call ambiguous breaks
// the build here), the values the calls give are the other half.
#include <gtest/gtest.h>

#include <functional>

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gustring.h"
#include "duvuro/gutime.h"

namespace {

// The expression is only the label printed when a row fails; what is compiled and run is the
// lambda, so the two have to be kept in step by hand.
struct Call {
    const char* expression;
    std::function<bool()> holds;
};

// EXPECT rather than ASSERT, so one failing row does not hide those after it. The rows run before
// this returns, while the locals they capture by reference are still alive.
void RunCalls(const std::vector<Call>& calls)
{
    for (const Call& c : calls)
        EXPECT_TRUE(c.holds()) << c.expression;
}

} // namespace

// In the signed 64-bit row, -1 compared as unsigned with 0u would be the largest value, and 1LL <<
// 40 cut to 32 bits would be 0; either mistake fails the row.
TEST(PublicCalls, GuDate)
{
    const GuDate five(5), seven(7), failed(-1);
    RunCalls({
        {"GuDate d; d == -1",
         [] {
             // A default date must differ from -1, the value the failed date holds.
             GuDate d;
             return !(d == -1) && d != -1;
         }},
        {"-1 == GuDate(-1)", [&] { return -1 == failed && failed == -1 && !(0 == failed); }},
        {"GuDate(5) < GuDate(7)", [&] { return five < seven && !(seven < five); }},
        {"GuDate(-1) < GuDate(0)", [&] { return failed < GuDate(0); }},
        {"dates among themselves",
         [&] { return five == GuDate(5) && five != seven && five <= seven && seven > five && seven >= seven; }},
        {"date and number",
         [&] {
             // Each literal type (int, long long, unsigned, short, long) has to find one best
             // overload.
             return five == 5 && five != 6 && five < 6 && five <= 5 && five > 4 && five >= 5 && five == 5LL &&
                    five == 5u && five == 5ULL && five == short(5) && five < 6L;
         }},
        {"number and date",
         [&] { return 5 == five && 6 != five && 4 < five && 5 <= five && 6 > five && 5 >= five && 5LL == five; }},
        {"signed 64-bit comparison", [] { return GuDate(-1) < 0u && GuDate(1LL << 40) > 0; }},
        {"long long x = d",
         [&] {
             // Copy-initialization compiles only while the conversion to a number is implicit.
             long long x = seven;
             return x == 7 && seven.getDate() == 7;
         }},
        {"d = 9LL; d = other",
         [&] {
             GuDate d;
             d = 9LL;
             // Read before the next assignment overwrites the 9.
             bool nine = d.getDate() == 9;
             d = five;
             GuDate copy(d);
             return nine && copy == five && d == 5;
         }},
    });
}

TEST(PublicCalls, GuChronoAndGuClock)
{
    RunCalls({
        {"GuChrono c; c.Suspend(); c.IsSuspended()",
         [] {
             GuChrono c;
             c.Suspend();
             // Suspending twice is deliberate: the single Restart below must end it, so
             // suspensions do not nest.
             c.Suspend();
             bool suspended = c.IsSuspended();
             c.Restart();
             return suspended && !c.IsSuspended();
         }},
        {"GuChrono(1, true)",
         [] {
             GuChrono c(1, true);
             // These two results are dropped; the calls only have to compile and run.
             c.GetElapsed(true);
             c.GetIntermediate();
             return c.IsSuspended() && c.GetElapsedActiveDelay() == 0;
         }},
        {"GuChrono statics",
         [] {
             GuChrono::InitCounter();
             GuChrono::GetCounter();
             // 10 ticks at 2 per millisecond give 5, exact in a float, so == is enough.
             return GuChrono::FromTickCountToMillisec(10, 2.0f) == 5.0f;
         }},
        {"GuClock",
         [] {
             GuClock clock(1.5);
             bool kept = clock.getTime() == 1.5;
             clock.startRecord();
             clock.stopRecord();
             clock.resetClock();
             return kept && clock.getTime() == 0;
         }},
    });
}

// A bare nullptr fits a pointer to either array type used below, so that row guards against an
// ambiguous overload. The filter b* must fail although "abc" contains a b, as a match starts at
// the first character.
TEST(PublicCalls, IsMatchingFilter)
{
    const GuString s(u"abc");
    RunCalls({
        {"s.IsMatchingFilter(filter, nullptr)", [&] { return s.IsMatchingFilter(u"abc*", nullptr); }},
        {"s.IsMatchingFilter(filter)", [&] { return s.IsMatchingFilter(u"a*c") && !s.IsMatchingFilter(u"b*"); }},
        {"s.IsMatchingFilter(filter, &objectArray)",
         [&] {
             GuObjectArrayTempl<GuString> captures;
             // The star matches nothing after "abc", yet still yields one capture, an empty one.
             return s.IsMatchingFilter(u"abc*", &captures) && captures.GetSize() == 1 && captures[0].IsEmpty();
         }},
        {"s.IsMatchingFilter(filter, &templateArray)",
         [&] {
             GuTemplateArray<GuString, GuCRTAllocator> captures;
             // Here the star takes the rest, "bc".
             return s.IsMatchingFilter(u"a*", &captures) && captures.GetSize() == 1 && captures[0] == u"bc";
         }},
    });
}
