// Helpers of the variable tests: a variable manager made current for the
// length of a test, and the ASCII forms of the texts they compare.
#ifndef DUVURO_TESTS_TEST_VARIABLES_H
#define DUVURO_TESTS_TEST_VARIABLES_H

#include <string>

#include "duvuro/guvariablemanager.h"

namespace vartest {

// The manager the plain functions work on for the length of a test, so
// that no default application is built.
class ScopedManager {
public:
    ScopedManager() { duvuro::detail::SetVariableManagerForTesting(&manager_); }
    ~ScopedManager() { duvuro::detail::SetVariableManagerForTesting(nullptr); }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;
    GuVariableManager* operator->() { return &manager_; }

private:
    GuVariableManager manager_;
};

// The narrow form of a text, '?' for each unit beyond ASCII; "<null>" for none.
inline std::string N(const GWCHAR* text)
{
    if (!text)
        return "<null>";
    std::string out;
    for (; *text; ++text)
        out.push_back(*text < 0x80 ? char(*text) : '?');
    return out;
}

inline std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

} // namespace vartest

#endif
