// The quorvane tests. Run with "--emit NAME" the program is no test but a
// child that writes one of the harness's output patterns, so that the
// scripts of the tests produce exact bytes on every platform; with
// "--heartbeat FILE" it is a long-running child whose life the file shows.
#include <gtest/gtest.h>

#include <string>

#include "duvuro/os/guos.h"
#include "quorvane_run.h"

int main(int argc, char** argv)
{
    std::u16string self;
    if (duvuro::os::ExecutablePath(&self)) {
#ifndef _WIN32
        for (char16_t& c : self)
            if (c == u'\\')
                c = u'/';
#endif
        qtest::SetSelfPath(qtest::fs::path(self));
    }
    if (argc == 3 && std::string(argv[1]) == "--emit")
        return qtest::Emit(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--heartbeat")
        return qtest::Heartbeat(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
