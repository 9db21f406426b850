// The peer programs' side of a two-process test: what they say goes out a
// line at a time, at once, as the test reads it while they run.
#ifndef DUVURO_TESTS_PEER_MAIN_SUPPORT_H
#define DUVURO_TESTS_PEER_MAIN_SUPPORT_H

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace peertest {

inline void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Roles that hold keep what they took until the test kills them; a minute
// ends a peer that the test forgot.
inline int HoldUntilKilled()
{
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 3;
}

} // namespace peertest

#endif
