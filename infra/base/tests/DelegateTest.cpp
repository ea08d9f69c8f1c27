/*
 * Checks that a delegate reports its kind, calls its target with the argument and compares by
 * function and object together. Free functions, member functions and const member functions serve
 * as targets.
 */
#include "infra/base/Delegate.h"

#include <gtest/gtest.h>

using General::Infra::Delegate;
using General::Infra::TDelegate;

namespace {

int g_plainCalls = 0;
void plainTarget(int value) {
    g_plainCalls += value;
}

// Gives Target a polymorphic base, so the member calls go through a derived object with a virtual
// table.
struct Base {
    virtual ~Base() = default;
    int base = 0;
};
struct Target : Base {
    int sum = 0;
    void add(int value) { sum += value; }
    int twice(int value) const { return 2 * value + sum; }
};

}  // namespace

TEST(DelegateTest, KindsAndCalls) {
    TDelegate<void(int)> none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.kind(), Delegate::KindEmpty);

    TDelegate<void(int)> plain(&plainTarget);
    EXPECT_EQ(plain.kind(), Delegate::KindPlain);
    plain(3);
    EXPECT_EQ(g_plainCalls, 3);

    Target target;
    TDelegate<void(int)> member(&target, &Target::add);
    EXPECT_EQ(member.kind(), Delegate::KindMember);
    EXPECT_EQ(member.object(), &target);
    member(5);
    EXPECT_EQ(target.sum, 5);

    // Uses the sum of 5 left by the call above: 2 * 10 + 5 = 25.
    const TDelegate<int(int)> constMember(&target, &Target::twice);
    EXPECT_EQ(constMember(10), 25);
}

TEST(DelegateTest, EqualityAndTargets) {
    Target a;
    Target b;
    const TDelegate<void(int)> first(&a, &Target::add);
    const TDelegate<void(int)> again(&a, &Target::add);
    const TDelegate<void(int)> other(&b, &Target::add);
    EXPECT_EQ(first, again);
    EXPECT_FALSE(first == other);
    EXPECT_FALSE(first == TDelegate<void(int)>(&plainTarget));
    EXPECT_TRUE(first.sameTarget(again.function(), &a, Delegate::KindMember));
    EXPECT_FALSE(first.sameTarget(again.function(), &b, Delegate::KindMember));
    // The cast selects the constructor for plain functions; a null function gives an empty
    // delegate.
    EXPECT_TRUE(TDelegate<void(int)>(static_cast<void (*)(int)>(nullptr)).empty());
}
