// Helpers of the lock and thread tests: names no other test (or test run
// on the machine) uses, and the peer process of the cross-process cases.
#ifndef DUVURO_TESTS_SYNC_TEST_SUPPORT_H
#define DUVURO_TESTS_SYNC_TEST_SUPPORT_H

#include <atomic>
#include <random>
#include <string>

#include "duvuro/os/guos.h"
#include "duvuro/peer_process_support.h"

namespace synctest {

namespace os = duvuro::os;

using peertest::Widen;

// "duvuro-test-<process>-<random>-<n>": named objects are shared by every
// process of the user, parallel test processes and other checkouts'
// runs included.
inline std::u16string UniqueName(const char* what)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device()();
    return Widen(std::string("duvuro-test-") + what + "-" + std::to_string(os::CurrentProcessId()) + "-" +
                 std::to_string(salt) + "-" + std::to_string(counter++));
}

// One run of the peer program in a role, on the object of that name.
class Peer : public peertest::PeerProcess {
public:
    Peer(const char* role, const std::u16string& name)
        : PeerProcess(u"\"" + peertest::PeerPath(u"duvuro_sync_peer") + u"\" " + Widen(role) + u" " + name + u" ")
    {
    }
};

} // namespace synctest

#endif
