// Terminated UTF-16 text routines.
#include "duvuro/guwstr.h"

size_t GuWcsLen(const GWCHAR* s)
{
    if (!s)
        return 0;
    const GWCHAR* p = s;
    while (*p)
        ++p;
    return size_t(p - s);
}

size_t GuWcsNLen(const GWCHAR* s, size_t max)
{
    if (!s)
        return 0;
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}

GWCHAR* GuWcsCpy(GWCHAR* dst, const GWCHAR* src)
{
    GWCHAR* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

// With n = 5, "abc" is written as a, b, c, 0, 0. With n = 2 only a and b are written, and the
// caller must terminate dst itself.
GWCHAR* GuWcsNCpy(GWCHAR* dst, const GWCHAR* src, size_t n)
{
    size_t i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = src[i];
    for (; i < n; ++i)
        dst[i] = 0;
    return dst;
}

int GuWcsCmp(const GWCHAR* a, const GWCHAR* b)
{
    // Testing only a for its end is enough: if b ends first, the units differ and the loop stops
    // there.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return int(*a) - int(*b);
}

int GuWcsNCmp(const GWCHAR* a, const GWCHAR* b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        // Equal terminators also end the loop here, so a large n never reads past the end of both
        // texts.
        if (*a != *b || !*a)
            return int(*a) - int(*b);
    }
    return 0;
}

int GuWcsICmp(const GWCHAR* a, const GWCHAR* b)
{
    for (;; ++a, ++b) {
        int ca = GuWToLower(*a), cb = GuWToLower(*b);
        if (ca != cb || !ca)
            return ca - cb;
    }
}

int GuWcsNICmp(const GWCHAR* a, const GWCHAR* b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        int ca = GuWToLower(*a), cb = GuWToLower(*b);
        if (ca != cb || !ca)
            return ca - cb;
    }
    return 0;
}

const GWCHAR* GuWcsChr(const GWCHAR* s, GWCHAR c)
{
    for (;; ++s) {
        // The unit is compared before the end test, so a search for 0 returns the terminator's
        // position instead of null.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}

const GWCHAR* GuWcsRChr(const GWCHAR* s, GWCHAR c)
{
    const GWCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}

const GWCHAR* GuWcsStr(const GWCHAR* hay, const GWCHAR* needle)
{
    if (!*needle)
        return hay;
    for (; *hay; ++hay) {
        if (*hay != *needle)
            continue;
        const GWCHAR* h = hay;
        const GWCHAR* n = needle;
        // The end of hay stops this loop too, since its 0 differs from a nonzero *n. Finding "ab"
        // in "aab" fails at the first position, then matches from the second.
        while (*n && *h == *n) {
            ++h;
            ++n;
        }
        if (!*n)
            return hay;
    }
    return nullptr;
}
