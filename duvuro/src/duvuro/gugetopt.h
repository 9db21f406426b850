// The command-line option scanner: short options, long options with
// abbreviation and permutation of non-options by the GNU getopt_long rules,
// over UTF-16 argument vectors (gu_getopt family, element 0 the program
// name) and over string arrays without a program name (gustring_getopt
// family). The names keep their lower case.
#ifndef DUVURO_GUGETOPT_H
#define DUVURO_GUGETOPT_H

#include <cstddef>

#include "duvuro/gucrtallocator.h"
#include "duvuro/guarray.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

// One row of a long-option table; a table ends with a row whose name is
// null.
struct gu_option {
    const GWCHAR* name; // without the leading "--"
    const GWCHAR* help; // for the program's own use; never read here
    int has_arg;        // 0 none, 1 required, 2 optional (only after '=')
    int* flag;          // null: val is returned; else val is stored there and 0 returned
    int val;
};

extern "C" {
// Shared by both families: each call reads gu_optind and gu_opterr and
// writes gu_optind, gu_optarg and gu_optopt back.
DUVURO_API extern int gu_optind;           // next element to scan; initially 1
DUVURO_API extern int gu_opterr;           // non-zero: messages on standard error
DUVURO_API extern int gu_optopt;           // the option character of the last error; initially '?'
DUVURO_API extern const GWCHAR* gu_optarg; // borrowed: points into the scanned element
} // extern "C"

// The state one family keeps between calls, one instance per family.
struct gu_getopt_data {
    int optind;
    int opterr;
    int optopt;
    const GWCHAR* optarg;
    int initialized;
    const GWCHAR* nextchar; // inside the element being taken apart; null between elements
    int ordering;           // 0 stop at the first non-option, 1 permute, 2 non-options in order
    int posixly_correct;
    int first_nonopt; // the skipped non-options are [first_nonopt, last_nonopt)
    int last_nonopt;
};

extern "C" {
// Results: the option character or val; 0 for a long option with a flag;
// 1 for a non-option in the in-order mode ("-" leading optstring), its text
// in gu_optarg; '?' for an unknown, ambiguous or misused option; ':' for a
// missing argument when optstring begins (after '+' or '-') with ':'; -1
// when the options are exhausted, gu_optind then indexing the first
// non-option. longindex, when not null, receives the row of a long option
// found.
//
// A scan of the gu_getopt family restarts when gu_optind is set to 0. The
// gustring_getopt family starts at element 0 on its first call and restarts
// when gu_optind is 0 between elements (a call that finds the scanner inside
// element 0 goes on there). Permuting reorders argv or the array in place.
// Not thread-safe: the state is process-wide.
DUVURO_API int gu_getopt(int argc, GWCHAR** argv, const GWCHAR* optstring);
DUVURO_API int gu_getopt_long(int argc, GWCHAR** argv, const GWCHAR* optstring, const gu_option* longopts,
                              int* longindex);
// A single "-" may start a long option too.
DUVURO_API int gu_getopt_long_only(int argc, GWCHAR** argv, const GWCHAR* optstring, const gu_option* longopts,
                                   int* longindex);

// argc above the array's count is taken as the count.
DUVURO_API int gustring_getopt(int argc, GuTemplateArray<GuString, GuCRTAllocator>* args, const GWCHAR* optstring);
DUVURO_API int gustring_getopt_long(int argc, GuTemplateArray<GuString, GuCRTAllocator>* args, const GWCHAR* optstring,
                                    const gu_option* longopts, int* longindex);
DUVURO_API int gustring_getopt_long_only(int argc, GuTemplateArray<GuString, GuCRTAllocator>* args,
                                         const GWCHAR* optstring, const gu_option* longopts, int* longindex);
} // extern "C"

namespace duvuro {
namespace detail {

// Where the scanner's messages go: one call per message, standard error
// unless another sink is set. Returns the previous sink; null restores
// standard error.
using GetoptMessageSink = void (*)(const GWCHAR* text, size_t length);
DUVURO_API GetoptMessageSink SetGetoptMessageSink(GetoptMessageSink sink);

} // namespace detail
} // namespace duvuro

#endif
