// Points and vectors of two or three float or double components. A
// reserved component value marks a coordinate as not set, so that it needs
// no flag of its own; maximum and minimum start a bounding box from such a
// coordinate.
#ifndef DUVURO_GUCOORD_H
#define DUVURO_GUCOORD_H

#include <cmath>

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

// Does componentwise arithmetic, comparison and box building on small value types that convert
// into one another. The four classes share one interface and differ in component type and in
// having a z; an operation on two coordinates takes the precision and the dimension of its left
// operand. Arithmetic does not look at the reserved value, so a caller tests IsValid before
// computing with a coordinate that may be unset. The names are declared ahead because each class
// compares itself with its partner of the other precision, and those bodies stand at the end,
// where both classes are complete.
class GuCoord2Df;
class GuCoord2Dd;
class GuCoord3Df;
class GuCoord3Dd;

namespace duvuro {

// The invalid component: -1e32 as a float. The double classes hold this
// same value widened (-1.0000000331813535e32), not the double -1e32, so
// that an invalid coordinate stays invalid through any conversion.
constexpr float kGuCoordInvalidValue = -1e32f;

namespace detail {

// Equal values and a NaN on either side both fail the two tests and give 0, so a result of 0 does
// not prove that operator== holds.
template <class T>
int CompareComponent(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The z of a three-dimensional coordinate; the stand-in for a
// two-dimensional one.
template <class C>
double ZOf(const C& c, double absent)
{
    // The branch not taken is discarded at compile time, so c.z is never looked up in a class
    // without one.
    if constexpr (C::kDimensions == 3)
        return double(c.z);
    else
        return absent;
}

// One component of maximum (greater) or minimum.
template <class T>
void Widen(T& mine, T other, T invalid, bool greater)
{
    // Tested before anything else: the reserved value is an ordinary number to the comparison
    // below and would win any minimum against usual coordinates.
    if (other == invalid)
        return;
    // An unset component takes the first value it meets: from the reserved value, maximum with 3,
    // then 7, then an unset one gives 3, 7, 7. Without the first test a minimum would stay at
    // -1e32 for good. A NaN is taken over by an unset component, but does not replace a set one,
    // because its comparisons are false.
    if (mine == invalid || (greater ? other > mine : other < mine))
        mine = other;
}

} // namespace detail
} // namespace duvuro

// A plain pair of floats, copied by value. Values from the double classes are rounded on the way
// in, so a round trip through this class can lose digits, though not the unset state.
class DUVURO_API GuCoord2Df {
public:
    // Also the mark by which the templates below recognise a coordinate: a type without
    // ComponentType, such as a number or a pointer, drops out of them and leaves the call to the
    // scalar overloads.
    typedef float ComponentType;
    // Read by ZOf to decide whether a z can be taken.
    static constexpr int kDimensions = 2;

    // The components stay adjacent and in this order, because the pointer conversions hand out the
    // address of x and callers reach y as the next element.
    float x;
    float y;

    constexpr GuCoord2Df() : x(0), y(0) {}
    // One value fills both components. Explicit, so that a bare number does not turn into a
    // coordinate by itself.
    explicit GuCoord2Df(int v) : x(float(v)), y(float(v)) {}
    explicit GuCoord2Df(long v) : x(float(v)), y(float(v)) {}
    // Constexpr together with the double form, so that the constants made from kInvalid can be
    // ready before any code runs.
    constexpr explicit GuCoord2Df(float v) : x(float(v)), y(float(v)) {}
    constexpr explicit GuCoord2Df(double v) : x(float(v)), y(float(v)) {}
    // A float holds whole numbers exactly only up to 2^24: 16777217 becomes 16777216.
    GuCoord2Df(int cx, int cy) : x(float(cx)), y(float(cy)) {}
    GuCoord2Df(long cx, long cy) : x(float(cx)), y(float(cy)) {}
    GuCoord2Df(float cx, float cy) : x(float(cx)), y(float(cy)) {}
    GuCoord2Df(double cx, double cy) : x(float(cx)), y(float(cy)) {}
    // The first two elements.
    explicit GuCoord2Df(const float* v) : x(float(v[0])), y(float(v[1])) {}
    // The array must hold at least two elements; nothing here can check that.
    explicit GuCoord2Df(const double* v) : x(float(v[0])), y(float(v[1])) {}
    // Named explicitly because a constructor template never serves as the copy constructor; the
    // template below handles the other classes only.
    GuCoord2Df(const GuCoord2Df&) = default;
    // From any other coordinate: x and y, in this precision.
    template <class C, class = typename C::ComponentType>
    GuCoord2Df(const C& o) : x(float(o.x)), y(float(o.y))
    {
    }
    ~GuCoord2Df() = default;

    GuCoord2Df& operator=(const GuCoord2Df&) = default;
    // Assigning a three-dimensional coordinate drops its z without notice.
    template <class C, class = typename C::ComponentType>
    GuCoord2Df& operator=(const C& o)
    {
        x = float(o.x);
        y = float(o.y);
        return *this;
    }

    void setCoord(int cx, int cy) { x = float(cx), y = float(cy); }
    void setCoord(float cx, float cy) { x = float(cx), y = float(cy); }
    void setCoord(double cx, double cy) { x = float(cx), y = float(cy); }
    // 0 x, 1 y; any other index is ignored.
    void setCoordByIndex(int index, float v) { SetByIndex(index, float(v)); }
    void setCoordByIndex(int index, double v) { SetByIndex(index, float(v)); }
    // 0 x, any other index y.
    float getCoord(int index) const { return index == 0 ? x : y; }
    // Both forms copy the reserved value like any other number, so the caller can still compare
    // what it gets with kInvalid.
    void getCoord(float& cx, float& cy) const { cx = float(x), cy = float(y); }
    void getCoord(double& cx, double& cy) const { cx = double(x), cy = double(y); }

    float& X() { return x; }
    float& Y() { return y; }
    const float& X() const { return x; }
    const float& Y() const { return y; }
    // The pointer refers to the coordinate itself: writes through it change x and y, and it is
    // good only as long as the coordinate lives.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    // Negating an unset coordinate gives +1e32, which IsValid accepts, so the unset state is lost.
    GuCoord2Df operator-() const { return GuCoord2Df(-x, -y); }
    // The operand is brought to float before the addition. An unset component plus a small number
    // stays unset, since floats near 1e32 lie about 1e25 apart, but the sum of two unset ones is
    // -2e32 and passes for valid.
    template <class C, class = typename C::ComponentType>
    GuCoord2Df operator+(const C& o) const
    {
        return GuCoord2Df(x + float(o.x), y + float(o.y));
    }
    // The difference of two unset coordinates is (0, 0), which looks like a real result.
    template <class C, class = typename C::ComponentType>
    GuCoord2Df operator-(const C& o) const
    {
        return GuCoord2Df(x - float(o.x), y - float(o.y));
    }
    // Componentwise, not a dot product: (2, 3) * (4, 5) is (8, 15).
    template <class C, class = typename C::ComponentType>
    GuCoord2Df operator*(const C& o) const
    {
        return GuCoord2Df(x * float(o.x), y * float(o.y));
    }
    // The factor is turned into a float first, so a large int may be rounded before it is applied.
    GuCoord2Df operator*(int s) const { return GuCoord2Df(x * float(s), y * float(s)); }
    GuCoord2Df operator*(float s) const { return GuCoord2Df(x * float(s), y * float(s)); }
    GuCoord2Df operator*(double s) const { return GuCoord2Df(x * float(s), y * float(s)); }

    // Each component depends only on its own counterpart, so adding a coordinate to itself doubles
    // it correctly.
    template <class C, class = typename C::ComponentType>
    GuCoord2Df& operator+=(const C& o)
    {
        x += float(o.x), y += float(o.y);
        return *this;
    }
    template <class C, class = typename C::ComponentType>
    GuCoord2Df& operator-=(const C& o)
    {
        x -= float(o.x), y -= float(o.y);
        return *this;
    }
    template <class C, class = typename C::ComponentType>
    GuCoord2Df& operator*=(const C& o)
    {
        x *= float(o.x), y *= float(o.y);
        return *this;
    }
    // The same amount is added to both components, which moves the point along the diagonal.
    GuCoord2Df& operator+=(int s) { return AddScalar(float(s)); }
    GuCoord2Df& operator+=(float s) { return AddScalar(float(s)); }
    GuCoord2Df& operator+=(double s) { return AddScalar(float(s)); }
    // Subtraction is the addition of the negated value, so that AddScalar is the single place that
    // changes the components.
    GuCoord2Df& operator-=(int s) { return AddScalar(-float(s)); }
    GuCoord2Df& operator-=(float s) { return AddScalar(-float(s)); }
    GuCoord2Df& operator-=(double s) { return AddScalar(-float(s)); }
    GuCoord2Df& operator*=(int s) { return Scale(float(s)); }
    GuCoord2Df& operator*=(float s) { return Scale(float(s)); }
    GuCoord2Df& operator*=(double s) { return Scale(float(s)); }
    // A divisor of 0 leaves the coordinate as it is.
    GuCoord2Df& operator/=(int s) { return Divide(float(s)); }
    GuCoord2Df& operator/=(float s) { return Divide(float(s)); }
    // The divisor is narrowed before the test for 0: 1e-60 becomes 0 as a float and so leaves the
    // coordinate unchanged.
    GuCoord2Df& operator/=(double s) { return Divide(float(s)); }

    // Exact, in this coordinate's precision: a float receiver rounds a
    // double operand to float, a double receiver widens a float one, so
    // (0.1f == 0.1) holds while (0.1 == 0.1f) does not. A NaN is unequal.
    bool operator==(const GuCoord2Df& o) const { return x == o.x && y == o.y; }
    // Declared only, because the double class is not complete at this point.
    bool operator==(const GuCoord2Dd& o) const;
    // Being the negation of ==, it is true for a coordinate holding a NaN even when compared with
    // itself.
    bool operator!=(const GuCoord2Df& o) const { return !(*this == o); }
    bool operator!=(const GuCoord2Dd& o) const;

    // Every component closer than tolerance (strictly).
    bool AreSame(const GuCoord2Df& o, float tolerance) const
    {
        // The strict test makes a tolerance of 0 fail even for identical coordinates, and a NaN
        // fails it with any tolerance. Two unset coordinates differ by 0 and so count as the same
        // for a positive tolerance.
        return std::fabs(x - o.x) < tolerance && std::fabs(y - o.y) < tolerance;
    }

    // -1, 0 or 1 in the first operand's precision; a NaN compares as 0.
    template <class C, class = typename C::ComponentType>
    static int CompareX(const GuCoord2Df& a, const C& b)
    {
        // The second operand is rounded to float: 0.1f against the double 0.1 gives 0.
        return duvuro::detail::CompareComponent(a.x, float(b.x));
    }
    template <class C, class = typename C::ComponentType>
    static int CompareY(const GuCoord2Df& a, const C& b)
    {
        return duvuro::detail::CompareComponent(a.y, float(b.y));
    }
    // x first, then y.
    static int CompareCoordinates(const GuCoord2Df& a, const GuCoord2Df& b)
    {
        // y decides only on a tie in x: (1, 9) comes before (2, 0), but after (1, 0). The reserved
        // value sorts as the number it is, ahead of usual coordinates.
        const int c = CompareX(a, b);
        return c ? c : CompareY(a, b);
    }

    // Fills both components, since a single one would leave IsPartiallyValid true.
    void Invalidate() { x = y = kInvalid; }
    // No component is the invalid value (a NaN is not).
    bool IsValid() const { return x != kInvalid && y != kInvalid; }
    // True as soon as one component is set, so also for a fully valid coordinate; (5, unset) is
    // partially valid but not valid.
    bool IsPartiallyValid() const { return x != kInvalid || y != kInvalid; }

    // Bounding-box accumulation: a component takes the other's when that is
    // greater (smaller), or when this one is the invalid value. An invalid
    // component of the other is passed over, so that one unset point does
    // not turn a box invalid.
    GuCoord2Df& maximum(const GuCoord2Df& o)
    {
        // The components are handled separately, so the result may be neither of the two points:
        // (1, 9) with (5, 2) gives the corner (5, 9).
        duvuro::detail::Widen(x, o.x, kInvalid, true);
        duvuro::detail::Widen(y, o.y, kInvalid, true);
        return *this;
    }
    GuCoord2Df& minimum(const GuCoord2Df& o)
    {
        // For a box, start two coordinates with Invalidate and pass each point to minimum on one
        // and maximum on the other; the first point then becomes both corners.
        duvuro::detail::Widen(x, o.x, kInvalid, false);
        duvuro::detail::Widen(y, o.y, kInvalid, false);
        return *this;
    }

    // x, separator, y; each component (narrowed to float) formatted by
    // GuString(float, format).
    GuString GetString(const GWCHAR* format, const GWCHAR* separator) const;

    // Kept in the component type, so that the exact comparisons in IsValid and Widen need no
    // conversion.
    static constexpr float kInvalid = float(duvuro::kGuCoordInvalidValue);
    // Only declared here, as the class is still incomplete inside its own body and cannot hold a
    // finished object of itself.
    static const GuCoord2Df INVALID;
    static const GuCoord2Df ZERO;

private:
    // Both public overloads convert first and meet here, so the index rule is written once.
    void SetByIndex(int index, float v)
    {
        if (index == 0)
            x = v;
        else if (index == 1)
            y = v;
    }
    GuCoord2Df& AddScalar(float s)
    {
        x += s, y += s;
        return *this;
    }
    GuCoord2Df& Scale(float s)
    {
        x *= s, y *= s;
        return *this;
    }
    GuCoord2Df& Divide(float s)
    {
        // One statement covers both divisions. -0 counts as 0 and is skipped, while a NaN is
        // unequal to 0 and turns both components into NaN.
        if (s != 0)
            x /= s, y /= s;
        return *this;
    }
};

// Lets the factor stand on the left; the member operator does the work, so both orders give the
// same result.
inline GuCoord2Df operator*(int s, const GuCoord2Df& c) { return c * s; }
inline GuCoord2Df operator*(float s, const GuCoord2Df& c) { return c * s; }
inline GuCoord2Df operator*(double s, const GuCoord2Df& c) { return c * s; }
// For an unset coordinate this yields +1e32, a value IsValid accepts.
inline GuCoord2Df abs(const GuCoord2Df& c) { return GuCoord2Df(std::fabs(c.x), std::fabs(c.y)); }

// The double counterpart of the float pair. Taking in a float coordinate is exact but adds no
// accuracy: 0.1f becomes 0.10000000149011612, not 0.1.
class DUVURO_API GuCoord2Dd {
public:
    typedef double ComponentType;
    static constexpr int kDimensions = 2;

    // Adjacent and in this order for the pointer conversions, as in the float class.
    double x;
    double y;

    constexpr GuCoord2Dd() : x(0), y(0) {}
    // Exact for an int, whose whole range fits a double on the usual platforms with a 32-bit int.
    explicit GuCoord2Dd(int v) : x(double(v)), y(double(v)) {}
    explicit GuCoord2Dd(long v) : x(double(v)), y(double(v)) {}
    constexpr explicit GuCoord2Dd(float v) : x(double(v)), y(double(v)) {}
    constexpr explicit GuCoord2Dd(double v) : x(double(v)), y(double(v)) {}
    GuCoord2Dd(int cx, int cy) : x(double(cx)), y(double(cy)) {}
    // Where long has 64 bits, values beyond 2^53 may be rounded.
    GuCoord2Dd(long cx, long cy) : x(double(cx)), y(double(cy)) {}
    GuCoord2Dd(float cx, float cy) : x(double(cx)), y(double(cy)) {}
    GuCoord2Dd(double cx, double cy) : x(double(cx)), y(double(cy)) {}
    // The first two elements.
    explicit GuCoord2Dd(const float* v) : x(double(v[0])), y(double(v[1])) {}
    explicit GuCoord2Dd(const double* v) : x(double(v[0])), y(double(v[1])) {}
    GuCoord2Dd(const GuCoord2Dd&) = default;
    // From any other coordinate: x and y, in this precision.
    template <class C, class = typename C::ComponentType>
    GuCoord2Dd(const C& o) : x(double(o.x)), y(double(o.y))
    {
    }
    ~GuCoord2Dd() = default;

    GuCoord2Dd& operator=(const GuCoord2Dd&) = default;
    // A float source is widened without loss, so an unset component arrives equal to this class's
    // kInvalid.
    template <class C, class = typename C::ComponentType>
    GuCoord2Dd& operator=(const C& o)
    {
        x = double(o.x);
        y = double(o.y);
        return *this;
    }

    void setCoord(int cx, int cy) { x = double(cx), y = double(cy); }
    void setCoord(float cx, float cy) { x = double(cx), y = double(cy); }
    void setCoord(double cx, double cy) { x = double(cx), y = double(cy); }
    // 0 x, 1 y; any other index is ignored.
    void setCoordByIndex(int index, float v) { SetByIndex(index, double(v)); }
    void setCoordByIndex(int index, double v) { SetByIndex(index, double(v)); }
    // 0 x, any other index y.
    double getCoord(int index) const { return index == 0 ? x : y; }
    // The float form rounds. The reserved value is itself a float value, so it comes through
    // unchanged and still matches the float classes' kInvalid.
    void getCoord(float& cx, float& cy) const { cx = float(x), cy = float(y); }
    void getCoord(double& cx, double& cy) const { cx = double(x), cy = double(y); }

    double& X() { return x; }
    double& Y() { return y; }
    const double& X() const { return x; }
    const double& Y() const { return y; }
    // Points to doubles, so it does not fit an interface that expects a float array; convert to
    // the float class for that.
    operator double*() { return &x; }
    operator const double*() const { return &x; }

    GuCoord2Dd operator-() const { return GuCoord2Dd(-x, -y); }
    // The left operand decides the result type: this gives a double coordinate even for a float
    // operand, while the same sum with the float coordinate on the left is rounded to float.
    template <class C, class = typename C::ComponentType>
    GuCoord2Dd operator+(const C& o) const
    {
        return GuCoord2Dd(x + double(o.x), y + double(o.y));
    }
    template <class C, class = typename C::ComponentType>
    GuCoord2Dd operator-(const C& o) const
    {
        return GuCoord2Dd(x - double(o.x), y - double(o.y));
    }
    // Each axis is scaled by its own factor, as for an uneven scaling of x and y.
    template <class C, class = typename C::ComponentType>
    GuCoord2Dd operator*(const C& o) const
    {
        return GuCoord2Dd(x * double(o.x), y * double(o.y));
    }
    GuCoord2Dd operator*(int s) const { return GuCoord2Dd(x * double(s), y * double(s)); }
    GuCoord2Dd operator*(float s) const { return GuCoord2Dd(x * double(s), y * double(s)); }
    GuCoord2Dd operator*(double s) const { return GuCoord2Dd(x * double(s), y * double(s)); }

    // The operand is widened before the addition, so the sum is formed in double.
    template <class C, class = typename C::ComponentType>
    GuCoord2Dd& operator+=(const C& o)
    {
        x += double(o.x), y += double(o.y);
        return *this;
    }
    template <class C, class = typename C::ComponentType>
    GuCoord2Dd& operator-=(const C& o)
    {
        x -= double(o.x), y -= double(o.y);
        return *this;
    }
    template <class C, class = typename C::ComponentType>
    GuCoord2Dd& operator*=(const C& o)
    {
        x *= double(o.x), y *= double(o.y);
        return *this;
    }
    GuCoord2Dd& operator+=(int s) { return AddScalar(double(s)); }
    GuCoord2Dd& operator+=(float s) { return AddScalar(double(s)); }
    GuCoord2Dd& operator+=(double s) { return AddScalar(double(s)); }
    GuCoord2Dd& operator-=(int s) { return AddScalar(-double(s)); }
    GuCoord2Dd& operator-=(float s) { return AddScalar(-double(s)); }
    GuCoord2Dd& operator-=(double s) { return AddScalar(-double(s)); }
    // Scaling an unset coordinate by 2 gives about -2e32, which no longer equals the reserved
    // value and passes IsValid.
    GuCoord2Dd& operator*=(int s) { return Scale(double(s)); }
    GuCoord2Dd& operator*=(float s) { return Scale(double(s)); }
    GuCoord2Dd& operator*=(double s) { return Scale(double(s)); }
    // A divisor of 0 leaves the coordinate as it is.
    GuCoord2Dd& operator/=(int s) { return Divide(double(s)); }
    GuCoord2Dd& operator/=(float s) { return Divide(double(s)); }
    // The divisor keeps its full precision: 1e-60 is not 0 here and does divide, unlike in the
    // float class.
    GuCoord2Dd& operator/=(double s) { return Divide(double(s)); }

    // Exact, in this coordinate's precision: a float receiver rounds a
    // double operand to float, a double receiver widens a float one, so
    // (0.1f == 0.1) holds while (0.1 == 0.1f) does not. A NaN is unequal.
    bool operator==(const GuCoord2Dd& o) const { return x == o.x && y == o.y; }
    // Has its body after both classes, because it reads the members of the other one.
    bool operator==(const GuCoord2Df& o) const;
    bool operator!=(const GuCoord2Dd& o) const { return !(*this == o); }
    bool operator!=(const GuCoord2Df& o) const;

    // Every component closer than tolerance (strictly).
    bool AreSame(const GuCoord2Dd& o, double tolerance) const
    {
        // Each axis is tested by itself, so points up to almost 1.41 times the tolerance apart can
        // pass.
        return std::fabs(x - o.x) < tolerance && std::fabs(y - o.y) < tolerance;
    }

    // -1, 0 or 1 in the first operand's precision; a NaN compares as 0.
    template <class C, class = typename C::ComponentType>
    static int CompareX(const GuCoord2Dd& a, const C& b)
    {
        // The result depends on which operand comes first: the double 0.1 against 0.1f gives -1,
        // since the widened float is slightly greater, while the float class gives 0 for the
        // swapped call.
        return duvuro::detail::CompareComponent(a.x, double(b.x));
    }
    template <class C, class = typename C::ComponentType>
    static int CompareY(const GuCoord2Dd& a, const C& b)
    {
        return duvuro::detail::CompareComponent(a.y, double(b.y));
    }
    // x first, then y.
    static int CompareCoordinates(const GuCoord2Dd& a, const GuCoord2Dd& b)
    {
        // Stops at the first axis that differs. A NaN in x counts as a tie, so y then decides.
        const int c = CompareX(a, b);
        return c ? c : CompareY(a, b);
    }

    void Invalidate() { x = y = kInvalid; }
    // No component is the invalid value (a NaN is not).
    bool IsValid() const { return x != kInvalid && y != kInvalid; }
    // To learn that nothing at all is set, test for this being false; a false IsValid may still
    // leave one usable component.
    bool IsPartiallyValid() const { return x != kInvalid || y != kInvalid; }

    // Bounding-box accumulation: a component takes the other's when that is
    // greater (smaller), or when this one is the invalid value. An invalid
    // component of the other is passed over, so that one unset point does
    // not turn a box invalid.
    GuCoord2Dd& maximum(const GuCoord2Dd& o)
    {
        // A component that is unset in both coordinates stays unset, so a box that met no point
        // remains invalid.
        duvuro::detail::Widen(x, o.x, kInvalid, true);
        duvuro::detail::Widen(y, o.y, kInvalid, true);
        return *this;
    }
    GuCoord2Dd& minimum(const GuCoord2Dd& o)
    {
        duvuro::detail::Widen(x, o.x, kInvalid, false);
        duvuro::detail::Widen(y, o.y, kInvalid, false);
        return *this;
    }

    // x, separator, y; each component (narrowed to float) formatted by
    // GuString(float, format).
    GuString GetString(const GWCHAR* format, const GWCHAR* separator) const;

    // The double literal -1e32 does not equal this value: a coordinate made from it is valid here,
    // yet becomes unset when converted to a float class, where it rounds to the reserved value.
    static constexpr double kInvalid = double(duvuro::kGuCoordInvalidValue);
    static const GuCoord2Dd INVALID;
    static const GuCoord2Dd ZERO;

private:
    void SetByIndex(int index, double v)
    {
        if (index == 0)
            x = v;
        else if (index == 1)
            y = v;
    }
    // Adds without looking at the reserved value, which swallows small amounts: doubles near 1e32
    // lie about 1.8e16 apart.
    GuCoord2Dd& AddScalar(double s)
    {
        x += s, y += s;
        return *this;
    }
    GuCoord2Dd& Scale(double s)
    {
        x *= s, y *= s;
        return *this;
    }
    GuCoord2Dd& Divide(double s)
    {
        // The test guards against infinities and NaNs from a zero divisor; the caller gets no sign
        // that the division was skipped.
        if (s != 0)
            x /= s, y /= s;
        return *this;
    }
};

// Forwards to the member operator, where an int or float factor is widened to double.
inline GuCoord2Dd operator*(int s, const GuCoord2Dd& c) { return c * s; }
inline GuCoord2Dd operator*(float s, const GuCoord2Dd& c) { return c * s; }
inline GuCoord2Dd operator*(double s, const GuCoord2Dd& c) { return c * s; }
inline GuCoord2Dd abs(const GuCoord2Dd& c) { return GuCoord2Dd(std::fabs(c.x), std::fabs(c.y)); }

// Adds a z to the float pair. A two-dimensional operand counts as having z 0 in sums and
// differences and z 1 in products, so in both cases the z of this coordinate survives.
class DUVURO_API GuCoord3Df {
public:
    typedef float ComponentType;
    static constexpr int kDimensions = 3;

    // Three adjacent components in index order, which the conversion to a float array relies on.
    float x;
    float y;
    float z;

    constexpr GuCoord3Df() : x(0), y(0), z(0) {}
    // The one value goes to all three components, z included.
    explicit GuCoord3Df(int v) : x(float(v)), y(float(v)), z(float(v)) {}
    explicit GuCoord3Df(long v) : x(float(v)), y(float(v)), z(float(v)) {}
    constexpr explicit GuCoord3Df(float v) : x(float(v)), y(float(v)), z(float(v)) {}
    constexpr explicit GuCoord3Df(double v) : x(float(v)), y(float(v)), z(float(v)) {}
    GuCoord3Df(int cx, int cy, int cz) : x(float(cx)), y(float(cy)), z(float(cz)) {}
    GuCoord3Df(long cx, long cy, long cz) : x(float(cx)), y(float(cy)), z(float(cz)) {}
    GuCoord3Df(float cx, float cy, float cz) : x(float(cx)), y(float(cy)), z(float(cz)) {}
    GuCoord3Df(double cx, double cy, double cz) : x(float(cx)), y(float(cy)), z(float(cz)) {}
    // The first three elements.
    explicit GuCoord3Df(const float* v) : x(float(v[0])), y(float(v[1])), z(float(v[2])) {}
    // Three elements are read, so an array meant for a two-dimensional coordinate is too short.
    explicit GuCoord3Df(const double* v) : x(float(v[0])), y(float(v[1])), z(float(v[2])) {}
    GuCoord3Df(const GuCoord3Df&) = default;
    // From any other coordinate, in this precision; a two-dimensional one
    // gives z = 0.
    template <class C, class = typename C::ComponentType>
    GuCoord3Df(const C& o) : x(float(o.x)), y(float(o.y)), z(float(duvuro::detail::ZOf(o, 0)))
    {
    }
    ~GuCoord3Df() = default;

    GuCoord3Df& operator=(const GuCoord3Df&) = default;
    template <class C, class = typename C::ComponentType>
    GuCoord3Df& operator=(const C& o)
    {
        x = float(o.x);
        y = float(o.y);
        // Assignment from a two-dimensional coordinate resets z to 0 instead of keeping it. An
        // unset source thus gives (unset, unset, 0): not valid, but partially valid.
        z = float(duvuro::detail::ZOf(o, 0));
        return *this;
    }

    void setCoord(int cx, int cy, int cz) { x = float(cx), y = float(cy), z = float(cz); }
    void setCoord(float cx, float cy, float cz) { x = float(cx), y = float(cy), z = float(cz); }
    void setCoord(double cx, double cy, double cz) { x = float(cx), y = float(cy), z = float(cz); }
    // 0 x, 1 y, 2 z; any other index is ignored.
    void setCoordByIndex(int index, float v) { SetByIndex(index, float(v)); }
    // The value is rounded to float before the index is looked at, so both overloads store the
    // same kind of value.
    void setCoordByIndex(int index, double v) { SetByIndex(index, float(v)); }
    // 0 x, 1 y, any other index z.
    float getCoord(int index) const { return index == 0 ? x : index == 1 ? y : z; }
    void getCoord(float& cx, float& cy, float& cz) const { cx = float(x), cy = float(y), cz = float(z); }
    void getCoord(double& cx, double& cy, double& cz) const { cx = double(x), cy = double(y), cz = double(z); }

    float& X() { return x; }
    float& Y() { return y; }
    float& Z() { return z; }
    const float& X() const { return x; }
    const float& Y() const { return y; }
    const float& Z() const { return z; }
    // Covers three floats starting at x. The const form below gives the same address without the
    // right to write.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    // An unset component turns into +1e32 and counts as set afterwards.
    GuCoord3Df operator-() const { return GuCoord3Df(-x, -y, -z); }
    // With a two-dimensional operand z stays as it is.
    template <class C, class = typename C::ComponentType>
    GuCoord3Df operator+(const C& o) const
    {
        return GuCoord3Df(x + float(o.x), y + float(o.y), z + float(duvuro::detail::ZOf(o, 0)));
    }
    template <class C, class = typename C::ComponentType>
    GuCoord3Df operator-(const C& o) const
    {
        // ZOf gives 0 for a missing z: (5, 5, 5) - (1, 2) is (4, 3, 5).
        return GuCoord3Df(x - float(o.x), y - float(o.y), z - float(duvuro::detail::ZOf(o, 0)));
    }
    template <class C, class = typename C::ComponentType>
    GuCoord3Df operator*(const C& o) const
    {
        return GuCoord3Df(x * float(o.x), y * float(o.y), z * float(duvuro::detail::ZOf(o, 1)));
    }
    GuCoord3Df operator*(int s) const { return GuCoord3Df(x * float(s), y * float(s), z * float(s)); }
    GuCoord3Df operator*(float s) const { return GuCoord3Df(x * float(s), y * float(s), z * float(s)); }
    GuCoord3Df operator*(double s) const { return GuCoord3Df(x * float(s), y * float(s), z * float(s)); }

    template <class C, class = typename C::ComponentType>
    GuCoord3Df& operator+=(const C& o)
    {
        x += float(o.x), y += float(o.y), z += float(duvuro::detail::ZOf(o, 0));
        return *this;
    }
    template <class C, class = typename C::ComponentType>
    GuCoord3Df& operator-=(const C& o)
    {
        x -= float(o.x), y -= float(o.y), z -= float(duvuro::detail::ZOf(o, 0));
        return *this;
    }
    template <class C, class = typename C::ComponentType>
    GuCoord3Df& operator*=(const C& o)
    {
        // As in operator*, a missing z is 1 and leaves this one alone.
        x *= float(o.x), y *= float(o.y), z *= float(duvuro::detail::ZOf(o, 1));
        return *this;
    }
    GuCoord3Df& operator+=(int s) { return AddScalar(float(s)); }
    GuCoord3Df& operator+=(float s) { return AddScalar(float(s)); }
    GuCoord3Df& operator+=(double s) { return AddScalar(float(s)); }
    // The negated value goes to AddScalar, which lowers all three components by the same amount.
    GuCoord3Df& operator-=(int s) { return AddScalar(-float(s)); }
    GuCoord3Df& operator-=(float s) { return AddScalar(-float(s)); }
    GuCoord3Df& operator-=(double s) { return AddScalar(-float(s)); }
    GuCoord3Df& operator*=(int s) { return Scale(float(s)); }
    GuCoord3Df& operator*=(float s) { return Scale(float(s)); }
    GuCoord3Df& operator*=(double s) { return Scale(float(s)); }
    // A divisor of 0 leaves the coordinate as it is.
    GuCoord3Df& operator/=(int s) { return Divide(float(s)); }
    GuCoord3Df& operator/=(float s) { return Divide(float(s)); }
    // Narrowing comes before the zero test, so a double divisor too small for a float leaves all
    // three components as they are.
    GuCoord3Df& operator/=(double s) { return Divide(float(s)); }

    // Exact, in this coordinate's precision (see the two-dimensional
    // classes); a NaN is unequal.
    bool operator==(const GuCoord3Df& o) const { return x == o.x && y == o.y && z == o.z; }
    // Its body waits for the double class, whose z it reads.
    bool operator==(const GuCoord3Dd& o) const;
    bool operator!=(const GuCoord3Df& o) const { return !(*this == o); }
    bool operator!=(const GuCoord3Dd& o) const;

    bool AreSame(const GuCoord3Df& o, float tolerance) const
    {
        // The region is a cube, not a sphere: with tolerance 1, (0, 0, 0) and (0.9, 0.9, 0.9) are
        // the same although they lie about 1.56 apart.
        return std::fabs(x - o.x) < tolerance && std::fabs(y - o.y) < tolerance && std::fabs(z - o.z) < tolerance;
    }

    // The second operand may have two dimensions, since only its x is read.
    template <class C, class = typename C::ComponentType>
    static int CompareX(const GuCoord3Df& a, const C& b)
    {
        return duvuro::detail::CompareComponent(a.x, float(b.x));
    }
    template <class C, class = typename C::ComponentType>
    static int CompareY(const GuCoord3Df& a, const C& b)
    {
        return duvuro::detail::CompareComponent(a.y, float(b.y));
    }
    template <class C, class = typename C::ComponentType>
    static int CompareZ(const GuCoord3Df& a, const C& b)
    {
        // Reads b.z directly rather than through ZOf, so a two-dimensional second operand does not
        // compile.
        return duvuro::detail::CompareComponent(a.z, float(b.z));
    }
    // x first, then y, then z.
    static int CompareCoordinates(const GuCoord3Df& a, const GuCoord3Df& b)
    {
        int c = CompareX(a, b);
        // The later axes are looked at only on a tie: (1, 2, 9) against (1, 3, 0) is decided by y
        // and gives -1.
        if (c == 0)
            c = CompareY(a, b);
        return c ? c : CompareZ(a, b);
    }

    // Sets z as well; a z left at 0 would keep the coordinate partially valid.
    void Invalidate() { x = y = z = kInvalid; }
    bool IsValid() const { return x != kInvalid && y != kInvalid && z != kInvalid; }
    // One set component is enough, so a coordinate whose z alone is unset still passes.
    bool IsPartiallyValid() const { return x != kInvalid || y != kInvalid || z != kInvalid; }

    // As the two-dimensional classes: an invalid component of the other is
    // passed over.
    GuCoord3Df& maximum(const GuCoord3Df& o)
    {
        // Each axis decides for itself: (1, 5, 2) with (4, 0, unset) gives (4, 5, 2), and the
        // unset z does no harm.
        duvuro::detail::Widen(x, o.x, kInvalid, true);
        duvuro::detail::Widen(y, o.y, kInvalid, true);
        duvuro::detail::Widen(z, o.z, kInvalid, true);
        return *this;
    }
    GuCoord3Df& minimum(const GuCoord3Df& o)
    {
        // The same pair under minimum gives (1, 0, 2).
        duvuro::detail::Widen(x, o.x, kInvalid, false);
        duvuro::detail::Widen(y, o.y, kInvalid, false);
        duvuro::detail::Widen(z, o.z, kInvalid, false);
        return *this;
    }

    // x, separator, y, separator, z; each (narrowed to float) formatted by
    // GuString(float, format).
    GuString GetString(const GWCHAR* format, const GWCHAR* separator) const;

    // The same value as in the float pair, so the unset state carries over between two and three
    // dimensions.
    static constexpr float kInvalid = float(duvuro::kGuCoordInvalidValue);
    static const GuCoord3Df INVALID;
    static const GuCoord3Df ZERO;

private:
    // An index outside 0 to 2 changes nothing, whereas getCoord answers it with z.
    void SetByIndex(int index, float v)
    {
        if (index == 0)
            x = v;
        else if (index == 1)
            y = v;
        else if (index == 2)
            z = v;
    }
    GuCoord3Df& AddScalar(float s)
    {
        x += s, y += s, z += s;
        return *this;
    }
    GuCoord3Df& Scale(float s)
    {
        x *= s, y *= s, z *= s;
        return *this;
    }
    GuCoord3Df& Divide(float s)
    {
        // The zero test stands before all three divisions, so either every component is divided or
        // none is.
        if (s != 0)
            x /= s, y /= s, z /= s;
        return *this;
    }
};

// The product does not depend on the side of the factor, so this reuses the member operator.
inline GuCoord3Df operator*(int s, const GuCoord3Df& c) { return c * s; }
inline GuCoord3Df operator*(float s, const GuCoord3Df& c) { return c * s; }
inline GuCoord3Df operator*(double s, const GuCoord3Df& c) { return c * s; }
// Works on the numbers alone: a reserved component comes out positive and no longer marks anything
// as unset.
inline GuCoord3Df abs(const GuCoord3Df& c) { return GuCoord3Df(std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)); }

// The double counterpart with a z. Results stay in double whatever the second operand's type, and
// a missing z is treated as in the float class.
class DUVURO_API GuCoord3Dd {
public:
    typedef double ComponentType;
    static constexpr int kDimensions = 3;

    // Kept adjacent, x first, so that the address of x serves as an array of three doubles.
    double x;
    double y;
    double z;

    constexpr GuCoord3Dd() : x(0), y(0), z(0) {}
    explicit GuCoord3Dd(int v) : x(double(v)), y(double(v)), z(double(v)) {}
    explicit GuCoord3Dd(long v) : x(double(v)), y(double(v)), z(double(v)) {}
    // Widening keeps the float's exact value, so the float reserved value gives a coordinate that
    // is unset here too.
    constexpr explicit GuCoord3Dd(float v) : x(double(v)), y(double(v)), z(double(v)) {}
    constexpr explicit GuCoord3Dd(double v) : x(double(v)), y(double(v)), z(double(v)) {}
    GuCoord3Dd(int cx, int cy, int cz) : x(double(cx)), y(double(cy)), z(double(cz)) {}
    GuCoord3Dd(long cx, long cy, long cz) : x(double(cx)), y(double(cy)), z(double(cz)) {}
    GuCoord3Dd(float cx, float cy, float cz) : x(double(cx)), y(double(cy)), z(double(cz)) {}
    GuCoord3Dd(double cx, double cy, double cz) : x(double(cx)), y(double(cy)), z(double(cz)) {}
    // The first three elements.
    explicit GuCoord3Dd(const float* v) : x(double(v[0])), y(double(v[1])), z(double(v[2])) {}
    // The array must have three readable elements.
    explicit GuCoord3Dd(const double* v) : x(double(v[0])), y(double(v[1])), z(double(v[2])) {}
    GuCoord3Dd(const GuCoord3Dd&) = default;
    // From any other coordinate, in this precision; a two-dimensional one
    // gives z = 0.
    template <class C, class = typename C::ComponentType>
    GuCoord3Dd(const C& o) : x(double(o.x)), y(double(o.y)), z(double(duvuro::detail::ZOf(o, 0)))
    {
    }
    ~GuCoord3Dd() = default;

    GuCoord3Dd& operator=(const GuCoord3Dd&) = default;
    template <class C, class = typename C::ComponentType>
    GuCoord3Dd& operator=(const C& o)
    {
        x = double(o.x);
        y = double(o.y);
        // A two-dimensional source overwrites the old z with 0; use += to keep it.
        z = double(duvuro::detail::ZOf(o, 0));
        return *this;
    }

    void setCoord(int cx, int cy, int cz) { x = double(cx), y = double(cy), z = double(cz); }
    void setCoord(float cx, float cy, float cz) { x = double(cx), y = double(cy), z = double(cz); }
    void setCoord(double cx, double cy, double cz) { x = double(cx), y = double(cy), z = double(cz); }
    // 0 x, 1 y, 2 z; any other index is ignored.
    void setCoordByIndex(int index, float v) { SetByIndex(index, double(v)); }
    void setCoordByIndex(int index, double v) { SetByIndex(index, double(v)); }
    // 0 x, 1 y, any other index z.
    double getCoord(int index) const { return index == 0 ? x : index == 1 ? y : z; }
    // The float form can lose digits, while the double form returns the components unchanged.
    void getCoord(float& cx, float& cy, float& cz) const { cx = float(x), cy = float(y), cz = float(z); }
    void getCoord(double& cx, double& cy, double& cz) const { cx = double(x), cy = double(y), cz = double(z); }

    double& X() { return x; }
    double& Y() { return y; }
    double& Z() { return z; }
    const double& X() const { return x; }
    const double& Y() const { return y; }
    const double& Z() const { return z; }
    // Gives direct access to the components, so writing through it bypasses no cached state: the
    // class holds nothing else.
    operator double*() { return &x; }
    operator const double*() const { return &x; }

    GuCoord3Dd operator-() const { return GuCoord3Dd(-x, -y, -z); }
    // With a two-dimensional operand z stays as it is.
    template <class C, class = typename C::ComponentType>
    GuCoord3Dd operator+(const C& o) const
    {
        return GuCoord3Dd(x + double(o.x), y + double(o.y), z + double(duvuro::detail::ZOf(o, 0)));
    }
    template <class C, class = typename C::ComponentType>
    GuCoord3Dd operator-(const C& o) const
    {
        return GuCoord3Dd(x - double(o.x), y - double(o.y), z - double(duvuro::detail::ZOf(o, 0)));
    }
    template <class C, class = typename C::ComponentType>
    GuCoord3Dd operator*(const C& o) const
    {
        // With a two-dimensional factor z is multiplied by 1 and so keeps its value.
        return GuCoord3Dd(x * double(o.x), y * double(o.y), z * double(duvuro::detail::ZOf(o, 1)));
    }
    GuCoord3Dd operator*(int s) const { return GuCoord3Dd(x * double(s), y * double(s), z * double(s)); }
    GuCoord3Dd operator*(float s) const { return GuCoord3Dd(x * double(s), y * double(s), z * double(s)); }
    GuCoord3Dd operator*(double s) const { return GuCoord3Dd(x * double(s), y * double(s), z * double(s)); }

    template <class C, class = typename C::ComponentType>
    GuCoord3Dd& operator+=(const C& o)
    {
        x += double(o.x), y += double(o.y), z += double(duvuro::detail::ZOf(o, 0));
        return *this;
    }
    template <class C, class = typename C::ComponentType>
    GuCoord3Dd& operator-=(const C& o)
    {
        // The missing z is 0, matching operator-, so both forms give the same result.
        x -= double(o.x), y -= double(o.y), z -= double(duvuro::detail::ZOf(o, 0));
        return *this;
    }
    template <class C, class = typename C::ComponentType>
    GuCoord3Dd& operator*=(const C& o)
    {
        x *= double(o.x), y *= double(o.y), z *= double(duvuro::detail::ZOf(o, 1));
        return *this;
    }
    GuCoord3Dd& operator+=(int s) { return AddScalar(double(s)); }
    GuCoord3Dd& operator+=(float s) { return AddScalar(double(s)); }
    GuCoord3Dd& operator+=(double s) { return AddScalar(double(s)); }
    GuCoord3Dd& operator-=(int s) { return AddScalar(-double(s)); }
    GuCoord3Dd& operator-=(float s) { return AddScalar(-double(s)); }
    GuCoord3Dd& operator-=(double s) { return AddScalar(-double(s)); }
    GuCoord3Dd& operator*=(int s) { return Scale(double(s)); }
    GuCoord3Dd& operator*=(float s) { return Scale(double(s)); }
    GuCoord3Dd& operator*=(double s) { return Scale(double(s)); }
    // A divisor of 0 leaves the coordinate as it is.
    GuCoord3Dd& operator/=(int s) { return Divide(double(s)); }
    GuCoord3Dd& operator/=(float s) { return Divide(double(s)); }
    // Tested against 0 in double, so even a very small divisor divides, and the result may be
    // huge.
    GuCoord3Dd& operator/=(double s) { return Divide(double(s)); }

    // Exact, in this coordinate's precision (see the two-dimensional
    // classes); a NaN is unequal.
    bool operator==(const GuCoord3Dd& o) const { return x == o.x && y == o.y && z == o.z; }
    // Widens the float side, so a float coordinate made from a rounded double does not compare
    // equal to that double.
    bool operator==(const GuCoord3Df& o) const;
    bool operator!=(const GuCoord3Dd& o) const { return !(*this == o); }
    bool operator!=(const GuCoord3Df& o) const;

    bool AreSame(const GuCoord3Dd& o, double tolerance) const
    {
        // The differences are formed in double. An infinite component fails even against itself,
        // because the difference is a NaN.
        return std::fabs(x - o.x) < tolerance && std::fabs(y - o.y) < tolerance && std::fabs(z - o.z) < tolerance;
    }

    template <class C, class = typename C::ComponentType>
    static int CompareX(const GuCoord3Dd& a, const C& b)
    {
        // A float operand is widened without loss, so no two distinct values are merged by the
        // conversion.
        return duvuro::detail::CompareComponent(a.x, double(b.x));
    }
    template <class C, class = typename C::ComponentType>
    static int CompareY(const GuCoord3Dd& a, const C& b)
    {
        return duvuro::detail::CompareComponent(a.y, double(b.y));
    }
    template <class C, class = typename C::ComponentType>
    static int CompareZ(const GuCoord3Dd& a, const C& b)
    {
        // Needs a second operand with a z, unlike the comparisons of x and y.
        return duvuro::detail::CompareComponent(a.z, double(b.z));
    }
    // x first, then y, then z.
    static int CompareCoordinates(const GuCoord3Dd& a, const GuCoord3Dd& b)
    {
        int c = CompareX(a, b);
        // A difference in x is final; y and then z only break ties.
        if (c == 0)
            c = CompareY(a, b);
        return c ? c : CompareZ(a, b);
    }

    void Invalidate() { x = y = z = kInvalid; }
    bool IsValid() const { return x != kInvalid && y != kInvalid && z != kInvalid; }
    // False only when all three components carry the reserved value.
    bool IsPartiallyValid() const { return x != kInvalid || y != kInvalid || z != kInvalid; }

    // As the two-dimensional classes: an invalid component of the other is
    // passed over.
    GuCoord3Dd& maximum(const GuCoord3Dd& o)
    {
        // Start from an invalidated coordinate, not from ZERO: with ZERO the maximum of points
        // that are all negative would stay at 0.
        duvuro::detail::Widen(x, o.x, kInvalid, true);
        duvuro::detail::Widen(y, o.y, kInvalid, true);
        duvuro::detail::Widen(z, o.z, kInvalid, true);
        return *this;
    }
    GuCoord3Dd& minimum(const GuCoord3Dd& o)
    {
        // Likewise from ZERO the minimum of points that are all positive would stay at 0.
        duvuro::detail::Widen(x, o.x, kInvalid, false);
        duvuro::detail::Widen(y, o.y, kInvalid, false);
        duvuro::detail::Widen(z, o.z, kInvalid, false);
        return *this;
    }

    // x, separator, y, separator, z; each (narrowed to float) formatted by
    // GuString(float, format).
    GuString GetString(const GWCHAR* format, const GWCHAR* separator) const;

    // Comes from the same float constant as the other classes, so a conversion to float and back
    // reproduces it exactly.
    static constexpr double kInvalid = double(duvuro::kGuCoordInvalidValue);
    static const GuCoord3Dd INVALID;
    static const GuCoord3Dd ZERO;

private:
    void SetByIndex(int index, double v)
    {
        if (index == 0)
            x = v;
        else if (index == 1)
            y = v;
        else if (index == 2)
            z = v;
    }
    GuCoord3Dd& AddScalar(double s)
    {
        x += s, y += s, z += s;
        return *this;
    }
    GuCoord3Dd& Scale(double s)
    {
        x *= s, y *= s, z *= s;
        return *this;
    }
    GuCoord3Dd& Divide(double s)
    {
        // A zero divisor skips all three divisions, which also keeps an unset coordinate unset.
        if (s != 0)
            x /= s, y /= s, z /= s;
        return *this;
    }
};

inline GuCoord3Dd operator*(int s, const GuCoord3Dd& c) { return c * s; }
inline GuCoord3Dd operator*(float s, const GuCoord3Dd& c) { return c * s; }
inline GuCoord3Dd operator*(double s, const GuCoord3Dd& c) { return c * s; }
inline GuCoord3Dd abs(const GuCoord3Dd& c) { return GuCoord3Dd(std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)); }

// The mixed-precision comparisons, once both classes of a dimension are
// complete.
inline bool GuCoord2Df::operator==(const GuCoord2Dd& o) const { return x == float(o.x) && y == float(o.y); }
// Both sides are compared in double, so swapping the operands of a mixed comparison can change its
// answer.
inline bool GuCoord2Dd::operator==(const GuCoord2Df& o) const { return x == double(o.x) && y == double(o.y); }
inline bool GuCoord3Df::operator==(const GuCoord3Dd& o) const
{
    // Many doubles round to one float, so several different double coordinates may equal the same
    // float coordinate.
    return x == float(o.x) && y == float(o.y) && z == float(o.z);
}
inline bool GuCoord3Dd::operator==(const GuCoord3Df& o) const
{
    return x == double(o.x) && y == double(o.y) && z == double(o.z);
}
// Each mixed != negates the == of the same receiver and so rounds or widens in the same way.
inline bool GuCoord2Df::operator!=(const GuCoord2Dd& o) const { return !(*this == o); }
inline bool GuCoord2Dd::operator!=(const GuCoord2Df& o) const { return !(*this == o); }
inline bool GuCoord3Df::operator!=(const GuCoord3Dd& o) const { return !(*this == o); }
inline bool GuCoord3Dd::operator!=(const GuCoord3Df& o) const { return !(*this == o); }
extern "C" {
// Copies of the classes' INVALID values.
DUVURO_API extern const GuCoord2Df GuNonValGuCoord2Df;
// The extern matters: a const object at namespace scope is otherwise private to its source file,
// and the definitions could not be reached from others.
DUVURO_API extern const GuCoord2Dd GuNonValGuCoord2Dd;
DUVURO_API extern const GuCoord3Df GuNonValGuCoord3Df;
DUVURO_API extern const GuCoord3Dd GuNonValGuCoord3Dd;
} // extern "C"

#endif
