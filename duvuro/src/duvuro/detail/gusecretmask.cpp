// The masking rule for variables written out; see gusecretmask.h. Names are
// upper-cased ASCII-wise, as the system-check scripts do, so both sides agree
// on every name.
#include "duvuro/detail/gusecretmask.h"

#include <string>

namespace duvuro {
namespace detail {

namespace {

const GWCHAR kMask[] = u"********";

const GWCHAR* const kSecretWords[] = {u"PASS", u"PWD",        u"TOKEN",  u"SECRET", u"KEY",
                                      u"AUTH", u"CREDENTIAL", u"COOKIE", u"SESSION"};

GWCHAR AsciiUpper(GWCHAR c) { return (c >= u'a' && c <= u'z') ? GWCHAR(c - (u'a' - u'A')) : c; }

bool IsSchemeChar(GWCHAR c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           c == u'.';
}

bool IsSpace(GWCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

} // namespace

bool VariableNameMarksSecret(const GWCHAR* name)
{
    if (!name)
        return false;
    std::u16string upper;
    for (const GWCHAR* p = name; *p; ++p)
        upper.push_back(AsciiUpper(*p));
    if (upper == u"PWD" || upper == u"OLDPWD")
        return false;
    for (const GWCHAR* word : kSecretWords)
        if (upper.find(word) != std::u16string::npos)
            return true;
    const std::u16string suffix = u"_PAT";
    return upper == u"PAT" ||
           (upper.size() >= suffix.size() && upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) == 0);
}

GuString MaskUrlPasswords(const GWCHAR* value)
{
    if (!value)
        return GuString();
    const std::u16string text(value);
    const size_t n = text.size();
    std::u16string out;
    size_t copied = 0; // text before this is in out
    size_t at = 0;
    while ((at = text.find(u"://", at)) != std::u16string::npos) {
        const size_t next = at + 3;
        if (at == 0 || !IsSchemeChar(text[at - 1])) {
            at = next;
            continue;
        }
        // The user: up to a ':' that no '/', '@' or white space comes before.
        size_t colon = next;
        while (colon < n && text[colon] != u':' && text[colon] != u'/' && text[colon] != u'@' && !IsSpace(text[colon]))
            ++colon;
        if (colon >= n || text[colon] != u':') {
            at = next;
            continue;
        }
        // The password: up to the last '@' before the authority ends.
        size_t end = colon + 1;
        size_t lastAt = std::u16string::npos;
        for (; end < n && text[end] != u'/' && !IsSpace(text[end]); ++end)
            if (text[end] == u'@')
                lastAt = end;
        if (lastAt == std::u16string::npos) {
            at = next;
            continue;
        }
        out.append(text, copied, colon + 1 - copied);
        out += kMask;
        copied = lastAt;
        at = lastAt;
    }
    out.append(text, copied, n - copied);
    return GuString(out.c_str());
}

GuString MaskedVariableValue(const GWCHAR* name, const GWCHAR* value)
{
    if (!value || !value[0])
        return GuString();
    if (VariableNameMarksSecret(name))
        return GuString(kMask);
    return MaskUrlPasswords(value);
}

} // namespace detail
} // namespace duvuro
