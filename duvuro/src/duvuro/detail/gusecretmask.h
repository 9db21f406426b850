// The one rule by which the library keeps secrets out of the text it writes
// out about variables (traces, logs): a value whose variable's name marks a
// secret is written as "********", and in any value the password of a URL
// ("scheme://user:password@") is. The system-check scripts apply the same
// rule. Internal: not installed. Callers that hand values back to their
// caller (the public listings) give the real values.
#ifndef DUVURO_DETAIL_GUSECRETMASK_H
#define DUVURO_DETAIL_GUSECRETMASK_H

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

namespace duvuro {
namespace detail {

// Whether the name (compared case-blind) contains PASS, PWD, TOKEN, SECRET,
// KEY, AUTH, CREDENTIAL, COOKIE or SESSION, or ends with "_PAT" or is "PAT";
// the shell's working-folder variables "PWD" and "OLDPWD" are paths and do
// not. False for a null name.
bool VariableNameMarksSecret(const GWCHAR* name);

// The value with every URL password masked:
//   "http://bob:pw@proxy:3128" -> "http://bob:********@proxy:3128"
//   "postgres://u:pw@db/x"     -> "postgres://u:********@db/x"
//   "http://host:8080/x@y"     -> unchanged (no user:password in the authority)
// The password runs to the last '@' before the authority ends at a '/' or
// white space. A null value gives an empty text.
GuString MaskUrlPasswords(const GWCHAR* value);

// The text to write for a variable's value: "********" when the name marks a
// secret (an empty value stays empty), else the value with its URL passwords
// masked.
//   ("DB_PASSWORD", "x")             -> "********"
//   ("PWD", "/home/me")              -> "/home/me"
//   ("HTTP_PROXY", "http://u:p@h:8") -> "http://u:********@h:8"
GuString MaskedVariableValue(const GWCHAR* name, const GWCHAR* value);

} // namespace detail
} // namespace duvuro

// MaskedVariableValue as an argument of a trace or a format: the text lives
// until the end of the call it is passed to.
//   DUVURO_TRACE(3, g_VerboseModuleVariables, u"%s=%s", name, DUVURO_MASKED_VALUE(name, value));
#define DUVURO_MASKED_VALUE(name, value)                                                                               \
    static_cast<const GWCHAR*>(duvuro::detail::MaskedVariableValue((name), (value)))

#endif
