/*
 * Pins how CBigNumber stores and calculates decimal numbers: a sign, a scale and a list of digits,
 * least significant first. Cases build numbers from an int or with FromParts, change them in
 * place, then check the digits, the scale or the text. The rule behind several of them is that the
 * number being changed keeps its own scale, so the order of the operands decides how many decimals
 * survive.
 */
#include "framework/CBigNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using Foundation::CBigNumber;

// 1.25 with scale 2.
CBigNumber OnePointTwoFive() {
    // The digits read backwards as 125, and scale 2 puts the point before the last two.
    return CBigNumber::FromParts(true, 2, {5, 2, 1});
}

TEST(CBigNumberTest, ZeroHasNoDigitsAndEqualsItsNegation) {
    CBigNumber zero(0);
    EXPECT_TRUE(zero.Digits().empty());
    EXPECT_TRUE(zero.Equals(zero.Negate()));
    EXPECT_FALSE(zero.Greater(zero.Negate()));
    EXPECT_FALSE(zero.Negate().Greater(zero));
}

TEST(CBigNumberTest, FromIntStoresDigitsLeastSignificantFirst) {
    CBigNumber n(-305);
    EXPECT_FALSE(n.IsNonNegative());
    EXPECT_EQ(n.Digits(), (std::vector<uint16_t>{5, 0, 3}));
    EXPECT_EQ(n.Scale(), 0);
    EXPECT_EQ(n.ToString(), "-305");
}

// Negating INT_MIN does not fit an int, so this value is a special case: the number keeps the
// minus sign but counts as zero.
TEST(CBigNumberTest, MostNegativeIntIsNegativeZero) {
    CBigNumber n(INT_MIN);
    EXPECT_FALSE(n.IsNonNegative());
    EXPECT_TRUE(n.IsZero());
}

TEST(CBigNumberTest, IncrementCarriesIntoNewDigit) {
    CBigNumber n(999);
    n.Increment();
    EXPECT_EQ(n.Digits(), (std::vector<uint16_t>{0, 0, 0, 1}));
    EXPECT_EQ(n.ToString(), "1000");
}

TEST(CBigNumberTest, AdditionKeepsTheTargetScale) {
    CBigNumber a = OnePointTwoFive();
    a.Add(CBigNumber(3));
    EXPECT_EQ(a.ToString(), "4.25");
    EXPECT_EQ(a.Scale(), 2);
    CBigNumber b(3);
    // With scale 0 on the left, 3 + 1.25 gives 4: the .25 has no place to go. The other order
    // above keeps it.
    b.Add(OnePointTwoFive());
    EXPECT_EQ(b.ToString(), "4");
    EXPECT_EQ(b.Scale(), 0);
}

// The expected results are plain ints, so each row must stay within int range.
struct ArithmeticCase {
    int a;
    int b;
    int sum;
    int difference;
};

class CBigNumberArithmeticTest : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(CBigNumberArithmeticTest, AddAndSubtractMatchIntegers) {
    const ArithmeticCase& c = GetParam();
    CBigNumber sum(c.a);
    sum.Add(CBigNumber(c.b));
    EXPECT_TRUE(sum.Equals(CBigNumber(c.sum))) << sum.ToString();
    CBigNumber difference(c.a);
    difference.Subtract(CBigNumber(c.b));
    EXPECT_TRUE(difference.Equals(CBigNumber(c.difference))) << difference.ToString();
    EXPECT_EQ(difference.ToString(), std::to_string(c.difference));
}

// The rows cover each pairing of signs, borrows in both directions (100 and 1), equal operands and
// a zero on either side.
INSTANTIATE_TEST_SUITE_P(Table, CBigNumberArithmeticTest,
                         ::testing::Values(ArithmeticCase{5, 7, 12, -2}, ArithmeticCase{-5, -7, -12, 2},
                                           ArithmeticCase{7, 5, 12, 2}, ArithmeticCase{-7, -5, -12, -2},
                                           ArithmeticCase{5, -7, -2, 12}, ArithmeticCase{-5, 7, 2, -12},
                                           ArithmeticCase{100, 1, 101, 99}, ArithmeticCase{1, 100, 101, -99},
                                           ArithmeticCase{42, 42, 84, 0}, ArithmeticCase{0, 9, 9, -9},
                                           ArithmeticCase{9, 0, 9, 9}));

TEST(CBigNumberTest, PostIncrementReturnsOldValue) {
    CBigNumber n(41);
    CBigNumber old = n.PostIncrement();
    EXPECT_EQ(old.ToString(), "41");
    EXPECT_EQ(n.ToString(), "42");
}

TEST(CBigNumberTest, ComparisonsAcrossSignsAndScales) {
    EXPECT_TRUE(CBigNumber(3).Greater(CBigNumber(-3)));
    EXPECT_TRUE(CBigNumber(-3).Less(CBigNumber(2)));
    EXPECT_TRUE(CBigNumber(-3).Greater(CBigNumber(-4)));
    EXPECT_TRUE(CBigNumber(0).Greater(CBigNumber(-1)));
    EXPECT_FALSE(CBigNumber(0).Negate().Greater(CBigNumber(1)));
    EXPECT_TRUE(OnePointTwoFive().Greater(CBigNumber(1)));
    EXPECT_TRUE(OnePointTwoFive().Less(CBigNumber(2)));
    // {0, 0, 3} with scale 2 is 3.00, so equality goes by value and not by the stored digits.
    EXPECT_TRUE(CBigNumber::FromParts(true, 2, {0, 0, 3}).Equals(CBigNumber(3)));
    EXPECT_TRUE(CBigNumber::FromParts(true, 0, {0, 0}).Equals(CBigNumber(0).Negate()));
}

TEST(CBigNumberTest, AssignmentKeepsTheTargetScaleAndRescaleMovesDigits) {
    CBigNumber target = CBigNumber::FromParts(true, 1, {0});  // 0.0
    // The target holds one decimal, so 1.25 becomes 1.2: the extra digit is cut off, not rounded
    // up to 1.3.
    target = OnePointTwoFive();
    EXPECT_EQ(target.Scale(), 1);
    EXPECT_EQ(target.ToString(), "1.2");
    CBigNumber n(7);
    // Going to scale 2 adds two low zeros (7.00) and leaves the value alone. Scale -1 then drops
    // every digit of it, which leaves zero.
    n.Rescale(2);
    EXPECT_EQ(n.Digits(), (std::vector<uint16_t>{0, 0, 7}));
    EXPECT_TRUE(n.Equals(CBigNumber(7)));
    n.Rescale(-1);
    EXPECT_TRUE(n.IsZero());
}

TEST(CBigNumberTest, CounterBeyondIntRange) {
    CBigNumber n(INT_MAX);
    n.Increment();
    EXPECT_EQ(n.ToString(), "2147483648");
    EXPECT_TRUE(n.Greater(CBigNumber(INT_MAX)));
}

}  // namespace
