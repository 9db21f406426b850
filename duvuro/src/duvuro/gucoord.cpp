// The coordinates' constants and their text form.
#include "duvuro/gucoord.h"

namespace {

// Builds the text form of a coordinate and defines the constants the coordinate classes declare.
// The four GetString methods pass themselves and their component count to CoordText, which narrows
// each component to float, so a double's extra digits do not show.
template <class C>
GuString CoordText(const C& c, int n, const GWCHAR* format, const GWCHAR* separator)
{
    GuString out = GuString(float(c.x), format);
    out += separator;
    out += GuString(float(c.y), format);
    if (n == 3) {
        out += separator;
        // This line is compiled for the two-dimensional classes as well, where c.z would not
        // exist; ZOf makes it valid there, and n keeps it from running.
        out += GuString(float(duvuro::detail::ZOf(c, 0)), format);
    }
    return out;
}

} // namespace

// The one-value constructor fills every component, so IsValid and IsPartiallyValid are both false
// for it.
const GuCoord2Df GuCoord2Df::INVALID(GuCoord2Df::kInvalid);
const GuCoord2Df GuCoord2Df::ZERO;
const GuCoord2Dd GuCoord2Dd::INVALID(GuCoord2Dd::kInvalid);
const GuCoord2Dd GuCoord2Dd::ZERO;
const GuCoord3Df GuCoord3Df::INVALID(GuCoord3Df::kInvalid);
const GuCoord3Df GuCoord3Df::ZERO;
const GuCoord3Dd GuCoord3Dd::INVALID(GuCoord3Dd::kInvalid);
const GuCoord3Dd GuCoord3Dd::ZERO;

// Built from the value itself rather than from INVALID, so that no order of
// initialisation between files matters.
const GuCoord2Df GuNonValGuCoord2Df(GuCoord2Df::kInvalid);
const GuCoord2Dd GuNonValGuCoord2Dd(GuCoord2Dd::kInvalid);
const GuCoord3Df GuNonValGuCoord3Df(GuCoord3Df::kInvalid);
const GuCoord3Dd GuNonValGuCoord3Dd(GuCoord3Dd::kInvalid);

GuString GuCoord2Df::GetString(const GWCHAR* format, const GWCHAR* separator) const
{
    return CoordText(*this, 2, format, separator);
}
GuString GuCoord2Dd::GetString(const GWCHAR* format, const GWCHAR* separator) const
{
    return CoordText(*this, 2, format, separator);
}
GuString GuCoord3Df::GetString(const GWCHAR* format, const GWCHAR* separator) const
{
    return CoordText(*this, 3, format, separator);
}
GuString GuCoord3Dd::GetString(const GWCHAR* format, const GWCHAR* separator) const
{
    return CoordText(*this, 3, format, separator);
}
