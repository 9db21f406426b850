// The scan the XML parser makes over every character: the first '<' or '&'
// wherever it falls in the four-unit steps, next to units that differ from
// it only in their high byte or by one.
#include <gtest/gtest.h>

#include <string>

#include "duvuro/detail/guxmltext.h"

using duvuro::detail::XmlDecode;
using duvuro::detail::XmlFind;

TEST(GuXmlText, FindAtEveryOffset)
{
    // Near misses: '&' is 0x26; 0x0126, 0x2600, 0x27 and 0x25 are not it.
    const char16_t fill[] = {u'\u0126', u'\u2600', u'\'', u'%', u'a'};
    for (size_t n = 0; n < 13; ++n) {
        std::u16string text;
        for (size_t k = 0; k < n; ++k)
            text += fill[k % 5];
        EXPECT_EQ(XmlFind(text.c_str(), 0, n, u'&'), n) << n;
        for (size_t at = 0; at < n; ++at) {
            std::u16string t = text;
            t[at] = u'&';
            for (size_t from = 0; from <= at; ++from)
                EXPECT_EQ(XmlFind(t.c_str(), from, n, u'&'), at) << n << " " << at << " " << from;
            // Not found before from, nor at or past the end given.
            EXPECT_EQ(XmlFind(t.c_str(), at + 1, n, u'&'), n) << n << " " << at;
            EXPECT_EQ(XmlFind(t.c_str(), 0, at, u'&'), at) << n << " " << at;
        }
    }
}

TEST(GuXmlText, DecodeRunsBetweenEscapes)
{
    struct Row {
        std::u16string in, out;
    };
    const Row rows[] = {
        {u"&amp;", u"&"},
        {u"abcdefgh&lt;ijklmnop&gt;", u"abcdefgh<ijklmnop>"},
        {u"&&amp;&", u"&&&"},
        {u"x&#x1F600;yz", u"x\U0001F600yz"},
        {u"long run before the end &quot;", u"long run before the end \""},
    };
    for (const Row& r : rows) {
        GuString out;
        ASSERT_TRUE(XmlDecode(r.in.c_str(), r.in.size(), out));
        EXPECT_TRUE(std::u16string(static_cast<const GWCHAR*>(out), size_t(out.GetLength())) == r.out);
    }
    GuString untouched;
    EXPECT_FALSE(XmlDecode(u"no escapes at all", 17, untouched));
    EXPECT_EQ(untouched.GetLength(), 0);
}
