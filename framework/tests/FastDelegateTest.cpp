/*
 * Tests delegates over member and free functions, and the types that carry them: zero-filled sets,
 * explicit type names and Any. The sample classes are shaped so that a wrong object pointer or a
 * missed override changes the number returned. The Any tests follow the use count of a shared
 * pointer through copies and check that a cast succeeds only for the exact type held.
 */
#include "framework/FastDelegate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "framework/Any.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"

namespace {

struct Base1 {
    int a = 1;
    virtual ~Base1() = default;
};
struct Counter {
    int total = 0;
    int Add(int x, int y) { return total += x + y; }
    virtual int Twice(int x) { return 2 * x; }
    virtual ~Counter() = default;
};
// Counter is the second base, so it does not lie at the start of a Derived object. A delegate made
// from a Derived pointer must shift that pointer to the Counter part, or Add would work on the
// wrong memory.
struct Derived : Base1, Counter {
    int Twice(int x) override { return 3 * x; }
};

int FreeSquare(int x) { return x * x; }

struct PlainSet {
    fastdelegate::FastDelegate2<int, int, int> First;
    fastdelegate::FastDelegate1<int, int> Second;
};

}  // namespace

namespace Probe {
struct Thing {};
}  // namespace Probe
FOUNDATION_TYPE_NAME(struct, Probe::Thing);

TEST(FastDelegateTest, CallsMemberFunctionsIncludingVirtualAndSecondBase) {
    Derived d;
    fastdelegate::FastDelegate2<int, int, int> add(&d, &Counter::Add);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(d.total, 5);
    fastdelegate::FastDelegate1<int, int> twice(&d, &Counter::Twice);
    // Derived::Twice gives 3 * 4 = 12, where the base version would give 8.
    EXPECT_EQ(twice(4), 12);  // dispatches to the override
}

TEST(FastDelegateTest, FreeFunctionAndEmptiness) {
    fastdelegate::FastDelegate1<int, int> square(&FreeSquare);
    EXPECT_FALSE(square.empty());
    EXPECT_EQ(square(7), 49);
    fastdelegate::FastDelegate1<int, int> none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.GetObject(), nullptr);
}

TEST(FastDelegateTest, EqualityByBothWords) {
    Counter a, b;
    fastdelegate::FastDelegate2<int, int, int> x(&a, &Counter::Add), y(&a, &Counter::Add), z(&b, &Counter::Add);
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
    // Exactly one of the two comparisons must hold for unequal delegates, as an ordered container
    // requires.
    EXPECT_TRUE((x < z) != (z < x));
}

TEST(FastDelegateTest, ZeroFilledBlockIsAnEmptySet) {
    auto set = Foundation::MakeZeroFilledShared<PlainSet>();
    EXPECT_TRUE(set->First.empty());
    EXPECT_TRUE(set->Second.empty());
    // A set is nothing but its delegates, with no padding or other fields, and all-zero words
    // count as an empty delegate. That is why a zero-filled block can be used as a set without
    // running constructors.
    static_assert(sizeof(PlainSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));
    Counter c;
    set->First = fastdelegate::MakeDelegate(&c, &Counter::Add);
    EXPECT_EQ(set->First(1, 1), 2);
}

TEST(FastDelegateTest, TypeNameKeyIsExplicit) {
    EXPECT_STREQ(Foundation::TypeNameKey<Probe::Thing>(), "struct Probe::Thing");
}

// The Any holds a share of its own beside `p`, which makes 2. Copying the Any clones that share,
// giving 3, and the end of the inner scope returns it to 2.
TEST(FastDelegateTest, AnyOfSharedPtrClonesShares) {
    Foundation::CSharedPtr<int> p(new int(5));
    Foundation::Any a(p);
    EXPECT_EQ(p.use_count(), 2);
    {
        Foundation::Any copy(a);
        EXPECT_EQ(p.use_count(), 3);
        EXPECT_EQ(*Foundation::any_cast<Foundation::CSharedPtr<int>>(copy), 5);
    }
    EXPECT_EQ(p.use_count(), 2);
    Foundation::Any empty;
    EXPECT_THROW(Foundation::any_cast<Foundation::CSharedPtr<int>>(empty), std::bad_cast);
}

// The held type is compared with the one asked: another type gives null (pointer form) or bad_cast
// (copying form), never a value read through the wrong type.
TEST(FastDelegateTest, AnyCastOfAnotherTypeIsRefused) {
    Foundation::Any held(Foundation::CSharedPtr<int>(new int(5)));
    EXPECT_EQ(Foundation::any_cast<Foundation::CSharedPtr<long>>(&held), nullptr);
    EXPECT_EQ(Foundation::any_cast<int>(&held), nullptr);
    EXPECT_THROW(Foundation::any_cast<Foundation::CSharedPtr<long>>(held), std::bad_cast);
    ASSERT_NE(Foundation::any_cast<Foundation::CSharedPtr<int>>(&held), nullptr);
    using Answering = fastdelegate::FastDelegate2<int, int, bool>;
    using Silent = fastdelegate::FastDelegate2<int, int>;
    // The two delegate types take the same arguments and differ only in what they return, bool or
    // nothing, and that alone must make the cast give null.
    const Foundation::Any delegate(Answering{});
    EXPECT_EQ(Foundation::any_cast<Silent>(&delegate), nullptr);
    EXPECT_NE(Foundation::any_cast<Answering>(&delegate), nullptr);
}
