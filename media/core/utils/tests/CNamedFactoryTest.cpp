// The product tables: exact lookup, the last registration of a name wins, shared creators.
#include "media/core/utils/CNamedFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Product {
    virtual ~Product() = default;
    int made = 0;
};

// A Creator is a plain function pointer without state, so the calls are counted in globals.
int g_firstCalls = 0;
int g_secondCalls = 0;

Product* First(int value) {
    ++g_firstCalls;
    auto* product = new Product();
    product->made = value;
    return product;
}
Product* Second(int value) {
    ++g_secondCalls;
    auto* product = new Product();
    // The sign shows which creator ran: for 5, First stores 5 and Second -5.
    product->made = -value;
    return product;
}

using Factory = Avcore::CNamedFactory<Product, int>;

class CNamedFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The globals outlive the fixture object, while factory_ is new for each test.
        g_firstCalls = 0;
        g_secondCalls = 0;
    }
    Factory factory_;
};

TEST_F(CNamedFactoryTest, UnknownEmptyAndOtherCaseNamesMakeNothingAndCallNoCreator) {
    ASSERT_TRUE(factory_.Register("mp4", &First));
    // The names differ from "mp4" by letter case or one blank, which a byte-by-byte comparison
    // must tell apart.
    for (const char* name : {"avi", "", "MP4", "mp4 ", " mp4"}) {
        EXPECT_EQ(factory_.Create(name, 1), nullptr) << '"' << name << '"';
    }
    // A creator may itself return null, so the counter is what proves that none was called.
    EXPECT_EQ(g_firstCalls, 0);
}

TEST_F(CNamedFactoryTest, TheSecondRegistrationOfANameReplacesTheFirst) {
    EXPECT_TRUE(factory_.Register("dav", &First));
    // Works because Register erases the old entry first; emplace alone would keep First.
    EXPECT_TRUE(factory_.Register("dav", &Second));
    std::unique_ptr<Product> product(factory_.Create("dav", 5));
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->made, -5);
    EXPECT_EQ(g_firstCalls, 0);
    EXPECT_EQ(g_secondCalls, 1);
}

TEST_F(CNamedFactoryTest, TwoNamesOfOneCreatorMakeDistinctObjects) {
    ASSERT_TRUE(factory_.Register("dav", &First));
    ASSERT_TRUE(factory_.Register("none", &First));
    std::unique_ptr<Product> a(factory_.Create("dav", 1));
    std::unique_ptr<Product> b(factory_.Create("none", 2));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both products are alive here, so different addresses mean two separate objects.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->made, 1);
    EXPECT_EQ(b->made, 2);
}

}  // namespace
