// GuXMLTree: attributes and values as booleans, integers, floats and
// coordinates. Numbers go through the library's formatter and a reader of
// the "C" number forms, so that neither depends on the process locale.
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "duvuro/guxmltree.h"

namespace {

// The number text in ASCII; a unit beyond it belongs to no number.
std::string Ascii(const GuString& text)
{
    // Each unit maps to exactly one char, and anything from 0x80 up becomes '?', which no number
    // form accepts. A number followed by such a unit still reads: the '?' only ends it.
    const GWCHAR* p = text;
    std::string s(size_t(text.GetLength()), ' ');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = p[i] < 0x80 ? char(p[i]) : '?';
    return s;
}

// A fixed list rather than isspace, whose answer depends on the process locale.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One number at p as "%d" ("%g", "%lf") reads it: blanks skipped, one sign;
// false when none is there.
template <class N>
bool ReadNumber(const char*& p, const char* end, N* value)
{
    // These steps work on local state; p moves past the number and *value is written only on
    // success, though skipped blanks stay skipped even on failure.
    while (p < end && Blank(*p))
        ++p;
    const char* s = p;
    bool negative = false;
    // The sign is taken here because std::from_chars accepts no leading '+'.
    if (s < end && (*s == '+' || *s == '-'))
        negative = *s++ == '-';
    // std::from_chars would itself accept a '-', so without this check "+-5" would read as a
    // number.
    if (s < end && (*s == '+' || *s == '-'))
        return false;
    N v = 0;
    std::from_chars_result r;
    // An integer stops at the first character that is no digit: "3.7" gives 3 and leaves ".7" for
    // the next read.
    if constexpr (std::is_integral<N>::value) {
        long long wide = 0;
        r = std::from_chars(s, end, wide);
        v = N(negative ? -wide : wide);
    } else {
        // Parsing straight into N rounds the text once, to the type that is stored. The general
        // form takes both "0.5" and "5e-1".
        r = std::from_chars(s, end, v, std::chars_format::general);
        v = negative ? -v : v;
    }
    // Covers both no number at all and one outside the range of the parsed type.
    if (r.ec != std::errc())
        return false;
    *value = v;
    // The next read starts right behind this number, so "1 2" continues at the blank, which that
    // read then skips.
    p = r.ptr;
    return true;
}

// Reads numbers into the outputs in order until one does not read; the
// count read. The outputs read so far keep their values.
template <class N>
int Scan(const GuString& text, N* const* outputs, int count)
{
    // The copy must outlive the loop, since p and end point into its buffer.
    const std::string s = Ascii(text);
    const char* p = s.data();
    const char* const end = p + s.size();
    int n = 0;
    for (; n < count; ++n) {
        N v;
        if (!ReadNumber(p, end, &v))
            break;
        *outputs[n] = v;
    }
    return n;
}

// The comparison is made in N, not in double. For float 0.1 the text "0.1" reads back as the same
// float, although double(value) differs from the double 0.1.
template <class N>
bool ReadsBackAs(const GuString& text, N value)
{
    N back;
    N* out = &back;
    return Scan(text, &out, 1) == 1 && back == value;
}

// "%g" when it reads back as the value, else the fewest digits that do.
// "%g" alone keeps six significant digits, so 1234567.5 would have come
// back as 1234570 while the read reported success.
template <class N>
GuString NumberText(N value)
{
    GuString text;
    text.Format(u"%g", double(value));
    // Nine significant digits tell any two floats apart and seventeen any two doubles, so a finite
    // value needs no more.
    const int most = sizeof(N) == sizeof(float) ? 9 : 17;
    // The text at hand is tested before it is replaced. For 1234567.5 "%g" and seven digits both
    // fail, and eight digits give "1234567.5", which ends the loop. A NaN equals nothing, itself
    // included, so it runs to the digit limit and stops there.
    for (int digits = 7; digits <= most && !ReadsBackAs(text, value); ++digits)
        text.Format(u"%.*g", digits, double(value));
    return text;
}

// Single blanks between the numbers and none at the ends, so {1, 2.5} becomes "1 2.5", which Scan
// splits again.
template <class N>
GuString NumbersText(const N* values, int count)
{
    GuString text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += u' ';
        text += NumberText(values[i]);
    }
    return text;
}

// The coordinate converts to a pointer to its first component; the components are read from there
// as an array of kDimensions numbers.
template <class C>
GuString CoordText(const C& c)
{
    typedef typename C::ComponentType N;
    const N* v = c;
    return NumbersText(v, C::kDimensions);
}

// Components as outputs; a partial read keeps the components read.
template <class C>
bool ScanCoord(const GuString& text, C& c)
{
    typedef typename C::ComponentType N;
    N* v = c;
    // With two dimensions the third slot only fills the array; Scan gets a count of 2 and does not
    // reach it.
    N* outputs[3] = {v, v + 1, C::kDimensions == 3 ? v + 2 : v};
    return Scan(text, outputs, C::kDimensions) == C::kDimensions;
}

// Text behind the number is ignored, so "12px" reads as 12. When nothing reads, out keeps its
// value and a caller's default survives.
template <class N>
bool ScanOne(const GuString& text, N& out)
{
    N* p = &out;
    return Scan(text, &p, 1) == 1;
}

} // namespace

// ---- attributes --------------------------------------------------------------------------------------

void GuXMLTree::SetAttribute(const GWCHAR* name, bool value) { SetAttribute(name, value ? u"yes" : u"no"); }

// The number is formatted first and then handed to the text overload, as in the other numeric
// setters.
void GuXMLTree::SetAttribute(const GWCHAR* name, int value)
{
    GuString text;
    text.Format(u"%d", value);
    // The cast names the text overload outright among those for bool, int, float and coordinates.
    SetAttribute(name, static_cast<const GWCHAR*>(text));
}

// The blanks are what the three-integer GetAttribute needs to split the numbers again; a comma
// would stop its scan after the first.
void GuXMLTree::SetAttribute(const GWCHAR* name, int a, int b, int c)
{
    GuString text;
    text.Format(u"%d %d %d", a, b, c);
    SetAttribute(name, static_cast<const GWCHAR*>(text));
}

void GuXMLTree::SetAttribute(const GWCHAR* name, float value)
{
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout the call.
    SetAttribute(name, static_cast<const GWCHAR*>(NumberText(value)));
}
void GuXMLTree::SetAttribute(const GWCHAR* name, const GuCoord2Dd& value)
{
    SetAttribute(name, static_cast<const GWCHAR*>(CoordText(value)));
}
void GuXMLTree::SetAttribute(const GWCHAR* name, const GuCoord2Df& value)
{
    SetAttribute(name, static_cast<const GWCHAR*>(CoordText(value)));
}
void GuXMLTree::SetAttribute(const GWCHAR* name, const GuCoord3Dd& value)
{
    SetAttribute(name, static_cast<const GWCHAR*>(CoordText(value)));
}
void GuXMLTree::SetAttribute(const GWCHAR* name, const GuCoord3Df& value)
{
    SetAttribute(name, static_cast<const GWCHAR*>(CoordText(value)));
}

// The result tells whether the attribute exists, not whether its text was understood: any text but
// yes, 1 or on, in any case, sets value to false and still returns true.
bool GuXMLTree::GetAttribute(const GWCHAR* name, bool& value) const
{
    const GuXMLAttribute* a = FindAttribute(name);
    if (!a)
        return false;
    // MakeLower changes the string in place, so it works on a copy and the attribute keeps its
    // spelling.
    GuString lowered(a->m_strValue);
    lowered.MakeLower();
    value = lowered == u"yes" || lowered == u"1" || lowered == u"on";
    return true;
}

bool GuXMLTree::GetAttribute(const GWCHAR* name, int& value) const
{
    const GuXMLAttribute* a = FindAttribute(name);
    return a && ScanOne(a->m_strValue, value);
}

// All three must read. For "4 5 x" a becomes 4 and b 5, c stays as it was and the result is false.
bool GuXMLTree::GetAttribute(const GWCHAR* name, int& a, int& b, int& c) const
{
    const GuXMLAttribute* attribute = FindAttribute(name);
    if (!attribute)
        return false;
    int* outputs[3] = {&a, &b, &c};
    return Scan(attribute->m_strValue, outputs, 3) == 3;
}

bool GuXMLTree::GetAttribute(const GWCHAR* name, float& value) const
{
    const GuXMLAttribute* a = FindAttribute(name);
    return a && ScanOne(a->m_strValue, value);
}

// Surplus numbers are ignored: "1 2 3" gives the coordinate 1, 2 and returns true.
bool GuXMLTree::GetAttribute(const GWCHAR* name, GuCoord2Dd& value) const
{
    const GuXMLAttribute* a = FindAttribute(name);
    return a && ScanCoord(a->m_strValue, value);
}
bool GuXMLTree::GetAttribute(const GWCHAR* name, GuCoord2Df& value) const
{
    const GuXMLAttribute* a = FindAttribute(name);
    return a && ScanCoord(a->m_strValue, value);
}
// Too few numbers fail but leave their mark: "1 2" overwrites the first two components and returns
// false, so a caller with a default should read into a copy.
bool GuXMLTree::GetAttribute(const GWCHAR* name, GuCoord3Dd& value) const
{
    const GuXMLAttribute* a = FindAttribute(name);
    return a && ScanCoord(a->m_strValue, value);
}
bool GuXMLTree::GetAttribute(const GWCHAR* name, GuCoord3Df& value) const
{
    const GuXMLAttribute* a = FindAttribute(name);
    return a && ScanCoord(a->m_strValue, value);
}

// ---- values -------------------------------------------------------------------------------------------

void GuXMLTree::SetValue(int value) { m_strValue.Format(u"%d", value); }
// Values use the same text forms as attributes, so a float comes back exactly through GetValue.
void GuXMLTree::SetValue(float value) { m_strValue = NumberText(value); }
void GuXMLTree::SetValue(const GuCoord2Dd& value) { m_strValue = CoordText(value); }
void GuXMLTree::SetValue(const GuCoord2Df& value) { m_strValue = CoordText(value); }
void GuXMLTree::SetValue(const GuCoord3Dd& value) { m_strValue = CoordText(value); }
void GuXMLTree::SetValue(const GuCoord3Df& value) { m_strValue = CoordText(value); }

// A null path means this node itself. The getters take a null result as a failed read and leave
// out untouched.
GuXMLTree* GuXMLTree::ValueNode(const GWCHAR* path) { return path ? GetChild(path, false) : this; }

bool GuXMLTree::GetValue(int& out, const GWCHAR* path)
{
    const GuXMLTree* node = ValueNode(path);
    return node && ScanOne(node->m_strValue, out);
}
bool GuXMLTree::GetValue(float& out, const GWCHAR* path)
{
    const GuXMLTree* node = ValueNode(path);
    return node && ScanOne(node->m_strValue, out);
}
bool GuXMLTree::GetValue(GuCoord2Dd& out, const GWCHAR* path)
{
    const GuXMLTree* node = ValueNode(path);
    return node && ScanCoord(node->m_strValue, out);
}
bool GuXMLTree::GetValue(GuCoord2Df& out, const GWCHAR* path)
{
    const GuXMLTree* node = ValueNode(path);
    return node && ScanCoord(node->m_strValue, out);
}
bool GuXMLTree::GetValue(GuCoord3Dd& out, const GWCHAR* path)
{
    const GuXMLTree* node = ValueNode(path);
    return node && ScanCoord(node->m_strValue, out);
}
bool GuXMLTree::GetValue(GuCoord3Df& out, const GWCHAR* path)
{
    const GuXMLTree* node = ValueNode(path);
    return node && ScanCoord(node->m_strValue, out);
}
// Copies the text as stored. An empty value succeeds here, while the numeric getters fail on it.
bool GuXMLTree::GetValue(GuString& out, const GWCHAR* path)
{
    const GuXMLTree* node = ValueNode(path);
    if (!node)
        return false;
    out = node->m_strValue;
    return true;
}
