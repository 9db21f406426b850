// Feeds arbitrary text to the URL splitter and the unescaper in both widths:
// nothing may crash, read or write outside its buffers (each text and
// destination is a block of exactly its size) or trip a sanitizer; every
// pointer the splitter gives lies in the URL; the two widths agree on the
// same units; the decoded length does not depend on the destination, which
// holds a terminated prefix of the full decoding; in place gives that full
// decoding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "duvuro/gupathurl.h"

namespace {

void CheckAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "url_fuzz: check at line %d failed\n", line);
        std::abort();
    }
}
#define Check(condition) CheckAt((condition), __LINE__)

struct Split {
    int code, schemeLength, hostAt, hostLength, port, pathAt, urlLength;
};

// Splits and checks that every output lies within the text of n units.
template <class C, class Parse>
Split SplitChecked(Parse parse, const C* url, size_t n)
{
    int schemeLength, hostLength, port, urlLength;
    const C* host;
    const C* path;
    const int code = parse(url, &schemeLength, &host, &hostLength, &port, &path, &urlLength);
    Check(code >= GuUrlNone && code <= GuUrlSchemeSvn);
    Check(schemeLength >= 0 && size_t(schemeLength) <= n);
    Check(!host || (host >= url && hostLength >= 0 && size_t(host - url) + size_t(hostLength) <= n));
    Check(!path || (path >= url && size_t(path - url) < n && size_t(urlLength) == n));
    Check(code >= 0 || (!host && !path && schemeLength == 0));
    // Outputs left out change nothing of the rest.
    int again = -7;
    Check(parse(url, nullptr, nullptr, nullptr, nullptr, nullptr, &again) == code);
    Check(again == (path ? urlLength : 0));
    return {code, schemeLength, host ? int(host - url) : -1, hostLength, port, path ? int(path - url) : -1, urlLength};
}

// Decodes without a destination, into a destination of room units and in
// place, and checks what the three say about each other. The full decoding.
template <class C, class Unescape>
std::vector<C> UnescapeChecked(Unescape unescape, const std::vector<C>& text, size_t room, bool stopAtQuery)
{
    std::vector<C> source(text);
    source.push_back(0);
    const size_t n = text.size();
    const unsigned flags = stopAtQuery ? unsigned(GuUrlUnescapeStopAtQuery) : 0u;
    const int length = unescape(source.data(), nullptr, 0, flags);
    if (n == 0 || text[0] == 0) {
        Check(length == -1);
        return {};
    }
    const size_t units = std::char_traits<C>::length(source.data());
    Check(length >= 1 && size_t(length) <= units);

    std::vector<C> inPlace(source);
    Check(unescape(inPlace.data(), nullptr, 0, flags | GuUrlUnescapeInPlace) == length);
    Check(inPlace[size_t(length)] == 0);
    const std::vector<C> full(inPlace.begin(), inPlace.begin() + length);

    // A destination of no room is still given: it must be refused.
    std::vector<C> destination(std::max<size_t>(room, 1), C(0x5A));
    const int cut = unescape(source.data(), destination.data(), int(room), flags);
    if (room == 0) {
        Check(destination[0] == C(0x5A));
        Check(cut == -1);
    } else {
        Check(cut == length);
        const size_t written = std::min(size_t(length), room - 1);
        Check(std::equal(full.begin(), full.begin() + written, destination.begin()));
        Check(destination[written] == 0);
    }
    return full;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool stopAtQuery = (data[0] & 1) != 0;
    const size_t room = data[1];
    data += 2;
    size -= 2;

    // The text up to its first zero byte, in a block of exactly its size.
    const size_t n = strnlen(reinterpret_cast<const char*>(data), size);
    const std::vector<char> narrow(data, data + n);
    std::vector<char> url(narrow);
    url.push_back(0);
    const Split a = SplitChecked<char>(GuPathParseUrlA, url.data(), n);
    Check(a.code == GuPathIsURLA(url.data()));

    // The same bytes as units (U+0000 to U+00FF): the scheme, host and port
    // are found alike; the path may not be, since after a port the narrow
    // form steps over a whole UTF-8 sequence and the wide one unit.
    std::vector<GWCHAR> latin1(narrow.begin(), narrow.end());
    for (GWCHAR& c : latin1)
        c = GWCHAR(static_cast<unsigned char>(c));
    std::vector<GWCHAR> wideUrl(latin1);
    wideUrl.push_back(0);
    const Split w = SplitChecked<GWCHAR>(GuPathParseUrlW, wideUrl.data(), n);
    Check(w.code == a.code && w.schemeLength == a.schemeLength && w.port == a.port);
    Check(w.hostAt == a.hostAt && w.hostLength == a.hostLength);
    Check(w.code == GuPathIsURLW(wideUrl.data()));

    // Pairs of bytes as units, surrogates among them.
    std::vector<GWCHAR> units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const GWCHAR u = GWCHAR(data[i] | data[i + 1] << 8);
        if (u == 0)
            break;
        units.push_back(u);
    }
    std::vector<GWCHAR> unitUrl(units);
    unitUrl.push_back(0);
    SplitChecked<GWCHAR>(GuPathParseUrlW, unitUrl.data(), units.size());
    UnescapeChecked<GWCHAR>(GuPathUnescapeUrlW, units, room, stopAtQuery);

    // Each escape decodes to the same value in both widths, every other unit
    // to itself.
    const std::vector<char> bytes = UnescapeChecked<char>(GuPathUnescapeUrlA, narrow, room, stopAtQuery);
    const std::vector<GWCHAR> wide = UnescapeChecked<GWCHAR>(GuPathUnescapeUrlW, latin1, room, stopAtQuery);
    Check(bytes.size() == wide.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        Check(GWCHAR(static_cast<unsigned char>(bytes[i])) == wide[i]);
    return 0;
}
