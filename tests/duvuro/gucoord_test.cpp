// Coordinates: the invalid mark through conversions, bounding boxes,
// mixed precision and dimensions, division by zero, tolerance and text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "duvuro/gucoord.h"
#include "duvuro/test_xml.h"

using xmltest::U8;

namespace {

TEST(Coord, InvalidMarkIsTheWidenedFloatAndSurvivesConversions)
{
    EXPECT_EQ(GuCoord2Dd::kInvalid, double(-1e32f));
    EXPECT_NE(GuCoord2Dd::kInvalid, -1e32);
    EXPECT_EQ(GuCoord3Dd::INVALID.x, -1.0000000331813535e32);

    // Every way across the precisions keeps the mark.
    EXPECT_FALSE(GuCoord2Dd(GuCoord2Df::INVALID).IsValid());
    EXPECT_FALSE(GuCoord2Df(GuCoord2Dd::INVALID).IsValid());
    EXPECT_FALSE(GuCoord3Df(GuCoord3Dd::INVALID).IsPartiallyValid());
    EXPECT_TRUE(GuCoord3Dd(GuCoord3Df::INVALID) == GuCoord3Dd::INVALID);
    EXPECT_TRUE(GuNonValGuCoord2Df == GuCoord2Df::INVALID);
    EXPECT_TRUE(GuNonValGuCoord3Dd == GuCoord3Dd::INVALID);

    GuCoord2Df c;
    EXPECT_TRUE(c.IsValid());
    EXPECT_TRUE(c == GuCoord2Df::ZERO);
    c.Invalidate();
    EXPECT_TRUE(c == GuCoord2Df::INVALID);
    EXPECT_FALSE(c.IsValid());
    EXPECT_FALSE(c.IsPartiallyValid());

    GuCoord3Dd partial(GuCoord3Dd::INVALID);
    partial.x = 1;
    EXPECT_TRUE(partial.IsPartiallyValid());
    EXPECT_FALSE(partial.IsValid());

    // A NaN is not the mark.
    GuCoord2Df nan(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    EXPECT_TRUE(nan.IsValid());
    EXPECT_FALSE(nan == nan);
}

TEST(Coord, BoundingBoxFromInvalid)
{
    GuCoord2Dd high(GuCoord2Dd::INVALID), low(GuCoord2Dd::INVALID);
    for (const GuCoord2Dd& p : {GuCoord2Dd(3.0, -2.0), GuCoord2Dd(1.0, 5.0)}) {
        high.maximum(p);
        low.minimum(p);
    }
    EXPECT_TRUE(high == GuCoord2Dd(3.0, 5.0));
    EXPECT_TRUE(low == GuCoord2Dd(1.0, -2.0));

    // One point that is not set leaves the box as it was (it is the
    // smallest number there is: taken as it stands it would invalidate
    // every minimum).
    low.minimum(GuCoord2Dd::INVALID);
    high.maximum(GuCoord2Dd::INVALID);
    EXPECT_TRUE(low == GuCoord2Dd(1.0, -2.0));
    EXPECT_TRUE(high == GuCoord2Dd(3.0, 5.0));

    GuCoord3Df box(GuCoord3Df::INVALID);
    GuCoord3Df half(GuCoord3Df::INVALID);
    half.y = 7;
    box.minimum(GuCoord3Df(1.0f, 2.0f, 3.0f)).minimum(half);
    EXPECT_TRUE(box == GuCoord3Df(1.0f, 2.0f, 3.0f));
}

TEST(Coord, MixedPrecisionEqualityIsTheReceivers)
{
    // The float receiver rounds 0.1 to 0.1f; the double one widens 0.1f,
    // which is not 0.1.
    EXPECT_TRUE(GuCoord2Df(0.1f, 0.1f) == GuCoord2Dd(0.1, 0.1));
    EXPECT_FALSE(GuCoord2Dd(0.1, 0.1) == GuCoord2Df(0.1f, 0.1f));
    EXPECT_TRUE(GuCoord2Dd(0.1, 0.1) != GuCoord2Df(0.1f, 0.1f));
    EXPECT_TRUE(GuCoord3Df(0.1f, 0.2f, 0.3f) == GuCoord3Dd(0.1, 0.2, 0.3));
    EXPECT_FALSE(GuCoord3Dd(0.1, 0.2, 0.3) == GuCoord3Df(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(GuCoord2Dd(0.5, 2.0) == GuCoord2Df(0.5f, 2.0f));
}

TEST(Coord, ArithmeticAcrossDimensions)
{
    // 2D into 3D: z = 0; 3D into 2D: x and y.
    GuCoord3Df c = GuCoord2Dd(1.5, 2.5);
    EXPECT_TRUE(c == GuCoord3Df(1.5f, 2.5f, 0.0f));
    GuCoord2Df flat(GuCoord3Dd(4.0, 5.0, 6.0));
    EXPECT_TRUE(flat == GuCoord2Df(4.0f, 5.0f));

    // A 3D receiver keeps its z with a 2D operand.
    GuCoord3Dd p(1.0, 2.0, 3.0);
    EXPECT_TRUE(p + GuCoord2Df(1.0f, 1.0f) == GuCoord3Dd(2.0, 3.0, 3.0));
    EXPECT_TRUE(p - GuCoord2Df(1.0f, 1.0f) == GuCoord3Dd(0.0, 1.0, 3.0));
    EXPECT_TRUE(p * GuCoord2Df(2.0f, 2.0f) == GuCoord3Dd(2.0, 4.0, 3.0));
    p *= GuCoord2Dd(2.0, 3.0);
    EXPECT_TRUE(p == GuCoord3Dd(2.0, 6.0, 3.0));
    p += 1;
    EXPECT_TRUE(p == GuCoord3Dd(3.0, 7.0, 4.0));
    EXPECT_TRUE(-p == GuCoord3Dd(-3.0, -7.0, -4.0));
    EXPECT_TRUE(2 * GuCoord2Df(1.0f, -2.0f) == GuCoord2Df(2.0f, -4.0f));
    EXPECT_TRUE(abs(GuCoord2Dd(-1.0, 2.0)) == GuCoord2Dd(1.0, 2.0));

    GuCoord2Df d(2.0f, 4.0f);
    d /= 0;
    EXPECT_TRUE(d == GuCoord2Df(2.0f, 4.0f));
    d /= 0.0;
    EXPECT_TRUE(d == GuCoord2Df(2.0f, 4.0f));
    d /= 2;
    EXPECT_TRUE(d == GuCoord2Df(1.0f, 2.0f));

    // Indexing and the component pointer.
    GuCoord3Df q(1.0f, 2.0f, 3.0f);
    q.setCoordByIndex(2, 9.0f);
    q.setCoordByIndex(3, 7.0f); // ignored
    EXPECT_EQ(q.getCoord(2), 9.0f);
    EXPECT_EQ(q.getCoord(5), 9.0f);
    EXPECT_EQ(static_cast<float*>(q)[1], 2.0f);
    GuCoord2Dd r(1.0, 2.0);
    r.setCoordByIndex(2, 5.0); // no z: ignored
    EXPECT_EQ(r.getCoord(7), 2.0);
}

TEST(Coord, ComparisonsAndTolerance)
{
    EXPECT_EQ(GuCoord2Df::CompareCoordinates(GuCoord2Df(1.0f, 2.0f), GuCoord2Df(1.0f, 3.0f)), -1);
    EXPECT_EQ(GuCoord3Dd::CompareCoordinates(GuCoord3Dd(1.0, 2.0, 4.0), GuCoord3Dd(1.0, 2.0, 3.0)), 1);
    EXPECT_EQ(GuCoord2Df::CompareX(GuCoord2Df(1.0f, 0.0f), GuCoord2Dd(1.0, 9.0)), 0);
    EXPECT_EQ(GuCoord2Df::CompareX(GuCoord2Df(std::nanf(""), 0.0f), GuCoord2Df(1.0f, 0.0f)), 0);
    // In the first operand's precision: 0.1 rounded to float equals 0.1f.
    EXPECT_EQ(GuCoord2Df::CompareY(GuCoord2Df(0.0f, 0.1f), GuCoord2Dd(0.0, 0.1)), 0);
    EXPECT_EQ(GuCoord2Dd::CompareY(GuCoord2Dd(0.0, 0.1), GuCoord2Df(0.0f, 0.1f)), -1);

    const GuCoord2Dd origin(0.0, 0.0);
    EXPECT_TRUE(origin.AreSame(GuCoord2Dd(0.05, -0.05), 0.1));
    EXPECT_FALSE(origin.AreSame(GuCoord2Dd(0.05, -0.05), 0.05)); // strict
}

TEST(Coord, Text)
{
    EXPECT_EQ(U8(GuCoord2Df(1.5f, 2.0f).GetString(u"%.1f", u", ")), "1.5, 2.0");
    EXPECT_EQ(U8(GuCoord3Dd(1.25, 2.0, -3.0).GetString(u"%g", u";")), "1.25;2;-3");
    // Doubles are narrowed to float first.
    EXPECT_EQ(U8(GuCoord2Dd(0.1, 0.0).GetString(u"%.10f", u" ")), "0.1000000015 0.0000000000");
}

} // namespace
