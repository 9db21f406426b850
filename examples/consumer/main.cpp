// Builds a string with the library and prints it.
#include <cstdio>

#include <duvuro/duvuro.h>

int main()
{
    GuString s(u"consumer", 0);
    s += u": ";
    s += "ok";
    std::printf("%s\n", s.GetAnsiBuffer());
    return s == u"consumer: ok" ? 0 : 1;
}
