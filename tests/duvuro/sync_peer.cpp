// The other process of the cross-process lock tests: opens a named event,
// mutex or semaphore by the name it is given, does one thing with it and
// says what came of it on its standard output, one line each. Roles that
// "hold" keep what they took until they are killed (or a minute passes).
#include <cstring>
#include <string>

#include "duvuro/guevent.h"
#include "duvuro/gumutex.h"
#include "duvuro/gusemaphore.h"
#include "duvuro/peer_main_support.h"

namespace {

using peertest::HoldUntilKilled;
using peertest::Say;

std::u16string Wide(const char* s)
{
    std::u16string out;
    for (; *s; ++s)
        out.push_back(char16_t(static_cast<unsigned char>(*s)));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string role = argv[1];
    std::u16string name = Wide(argv[2]);
    if (role == "event-set") {
        GuEvent event(false);
        Say(event.CreateShared(&name[0]) && event.Set() ? "set" : "failed");
        return 0;
    }
    if (role == "event-wait") {
        GuEvent event(false);
        if (!event.CreateShared(&name[0]))
            return 4;
        Say("ready");
        Say("wait=" + std::to_string(event.TryWait(20000)));
        return 0;
    }
    if (role == "mutex-hold") {
        GuMutex mutex(false);
        Say(mutex.CreateShared(&name[0]) && mutex.Acquire() ? "held" : "failed");
        return HoldUntilKilled();
    }
    if (role == "mutex-try") {
        GuMutex mutex(false);
        if (!mutex.CreateShared(&name[0]))
            return 4;
        const int32_t r = mutex.TryAcquire(0);
        if (r == 1)
            mutex.Release();
        Say("try=" + std::to_string(r));
        return 0;
    }
    if (role == "semaphore-take") {
        GuSemaphore semaphore;
        if (semaphore.CreateShared(&name[0], 0) != 1)
            return 4;
        Say("take=" + std::to_string(semaphore.TryAcquire(20000)));
        return HoldUntilKilled();
    }
    if (role == "semaphore-release") {
        GuSemaphore semaphore;
        if (semaphore.CreateShared(&name[0], 0) != 1)
            return 4;
        Say(semaphore.Release(1) ? "released" : "refused");
        return 0;
    }
    if (role == "create-all") {
        // What a creator leaves when it is killed: a signalled event, an
        // owned mutex, a semaphore with a unit taken, none of them closed.
        GuEvent event(false);
        GuMutex mutex(false);
        std::u16string semaphoreName = u"/" + name;
        GuSemaphore semaphore(semaphoreName.c_str(), 2);
        if (!event.CreateShared(&name[0]) || !event.Set() || !mutex.CreateShared(&(name += u"-m")[0]) ||
            !mutex.Acquire() || semaphore.TryAcquire(0) != 1)
            return 4;
        Say("ready");
        return HoldUntilKilled();
    }
    return 2;
}
