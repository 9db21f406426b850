// The verbose tracing configuration file "guverbose.conf": finding it,
// reading it into a verbose manager and writing a manager's settings and
// module tree back, commented, so that a user finds a complete file to edit.
//
// Narrow text, one entry per line; leading blanks are skipped, empty lines
// ignored, a line beginning with '$' is a comment and one beginning with '#'
// is disabled (the '#' and the blanks after it are skipped and the line is
// read with that mark):
//
//   $ a comment
//   [config]
//   file_path = ${GU_HOME_DIR}     folder or file (variables expanded)
//   file_access = auto             auto, unique, append or none
//   file_format = Verbose-${GU_HOST_NAME}-${GU_DATE_TEXT}-${GU_TIME_TEXT}.log
//   print = none                   none, app (the logger) or term (the console)
//   time = 1                       "0" switches the time prefix off
//   location = 0                   "1" switches the source location prefix on
//   level = config                 severe, warning, info, config, debug, debug1, debug2
//   # level = debug                disabled: not applied
//   [modules]
//   DuvUro { $ DuvUro library verbose module
//       Thread = Thread section    enabled
//   #   Mutex = System mutex objects    registered, disabled
//       }
//
// Section names and keys compare without regard to case, and so do the
// words among the values; a section of another name is reported and its
// lines ignored.
#ifndef DUVURO_VERBOSE_GUVERBOSECONFIG_H
#define DUVURO_VERBOSE_GUVERBOSECONFIG_H

#include "duvuro/gumemfile.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"
#include "duvuro/verbose/guverbosemanager.h"

// The memory file the configuration is read from and written into.
class DUVURO_API GuVerboseFiler : public GuMemFile {
public:
    // Empty, narrow, in memory.
    GuVerboseFiler();
    // The file at path loaded as narrow text, read-only; not valid when it
    // cannot be loaded.
    explicit GuVerboseFiler(const GWCHAR* path);
    ~GuVerboseFiler() override;
};

extern "C" {
// Finds the configuration file (fileName null or empty: "guverbose.conf"):
// GU_VERBOSECFGFILE_PATH when it has a value (not tested for existence),
// else the file in the current folder, else in GU_HOME_DIR, when it exists
// there. False, out unchanged, when none is found.
DUVURO_API bool GuVerboseSearchConfigPathName(const GWCHAR* fileName, GuString* out);
// Applies the file to the manager, line by line, from its start. False for
// a null manager, a file that is not valid, a section line without "]" or a
// malformed module line; what came before the failing line stays applied.
// The messages go to the logger.
DUVURO_API bool GuVerboseReadConfiguration(GuMemFile* file, GuVerboseManager* manager);
// Applies one [config] entry; false for an unsupported key or value (the
// file is not read).
DUVURO_API bool GuVerboseSetConfigEntry(GuMemFile* file, GuVerboseManager* manager, const GWCHAR* key,
                                        const GWCHAR* value);
// Writes the current application's manager's configuration to path (null or
// empty: the manager's configuration path) as ANSI text, replacing the file
// whole; with setAsConfigPath the path becomes the manager's configuration
// path. False without a manager or a path, or when nothing was written (the
// file on disk is then as it was).
DUVURO_API bool GuVerboseSaveConfiguration(const GWCHAR* path, bool setAsConfigPath);
// Writes the commented configuration of the manager into the memory file,
// from its start; false for a null manager or a file that is not valid.
DUVURO_API bool GuVerboseWriteConfiguration(GuMemFile* file, GuVerboseManager* manager);
// Writes the lines of the module and its descendants (GU_VERBOSE_MODULE_ALL:
// every top module and theirs), indented four columns a depth, composing
// each in buffer (up to bufferEnd).
DUVURO_API void GuVerboseWriteModuleTree(GuMemFile* file, GuVerboseManager* manager, int module, char* buffer,
                                         char* bufferEnd, int depth);
} // extern "C"

#endif
