// Builds a string with the library and prints it, from the entry point the
// library's entry macro defines.
#include <cstdio>

#include <duvuro/duvuro.h>

namespace {

int ConsumerMain(int argc, GWCHAR** argv)
{
    GuString s(u"consumer", 0);
    s += u": ";
    s += "ok";
    std::printf("%s\n", s.GetAnsiBuffer());
    return s == u"consumer: ok" && argc >= 1 && argv[0] && !argv[argc] ? 0 : 1;
}

} // namespace

GU_DEFINE_MAIN(ConsumerMain)
