// The tool's child-process runner: starts a program with its standard output
// and standard error on one pipe and hands what it writes to the logger.
#ifndef QUORVANE_PROGRAM_H
#define QUORVANE_PROGRAM_H

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gustring.h"

class Program {
public:
    // Results, also recorded as the last error: 5 empty program path, 4 a
    // path that cannot be expanded or names no file, 13 the process could
    // not be created, 0 started (whatever the program's own exit code).
    //
    // Each argument is passed in double quotes unless it already begins with
    // one. With read, the output is read in chunks of at most 4095 bytes
    // until the pipe ends: with log each chunk is queued on the logger as
    // text at level 128 (its CR LF made LF), else it is appended to output
    // when one is given (borrowed); then the child is waited for and its
    // exit code stored through exitCode when given (1 when it cannot be
    // had). Without read the call returns once the child has started.
    static int execute(const GuString& program, const GuTemplateArray<GuString, GuCRTAllocator>& arguments, bool read,
                       GuString* output, int* exitCode, bool log);
};

#endif
