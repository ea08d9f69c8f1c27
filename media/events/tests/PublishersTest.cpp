// The per-player publishers of decoded frames and of analysis data.
#include <gtest/gtest.h>

#include <vector>

#include "media/events/CIntelligentDrawInforPublisherMgr.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"

namespace {

// What a handler heard: the first argument of each call.
struct Heard {
    std::vector<long> firsts;
    void OnFrame(long port, const ReelcastApi::DecodedFrame*, const ReelcastApi::FrameInfoEx*) {
        firsts.push_back(port);
    }
    void OnBlock(int kind, void*, int) { firsts.push_back(kind); }
};

// Declared without a body, so a manager type that has no specialization below fails to compile.
template <class Manager>
struct Fixture;

template <>
struct Fixture<Avcore::CVisibleDecodeDataPublisherMgr> {
    using Manager = Avcore::CVisibleDecodeDataPublisherMgr;
    // Builds a new handler on each call. The tests unsubscribe with such a second copy, so removal
    // has to match handlers by object and method, not by identity.
    static Manager::Handler HandlerOf(Heard& heard) { return Manager::Handler(&heard, &Heard::OnFrame); }
    // The value travels as the port, the argument that Heard records. The two null pointers are
    // harmless because OnFrame never reads them.
    static void Emit(const Manager::Publisher& publisher, int value) { publisher(value, nullptr, nullptr); }
};

template <>
struct Fixture<Avcore::CIntelligentDrawInforPublisherMgr> {
    using Manager = Avcore::CIntelligentDrawInforPublisherMgr;
    static Manager::Handler HandlerOf(Heard& heard) { return Manager::Handler(&heard, &Heard::OnBlock); }
    // Here the value travels as the block kind, again the one argument that is recorded.
    static void Emit(const Manager::Publisher& publisher, int value) { publisher(value, nullptr, 0); }
};

template <class Manager>
class PublishersTest : public ::testing::Test {
  protected:
    using F = Fixture<Manager>;
    // A new manager for each test, so entries made under key 5 in one test are not there in the
    // next.
    Manager manager_{nullptr};
};

using Managers =
    ::testing::Types<Avcore::CVisibleDecodeDataPublisherMgr, Avcore::CIntelligentDrawInforPublisherMgr>;
// Each test below runs once per listed type. Another manager needs both a Fixture specialization
// and a place in this list.
TYPED_TEST_SUITE(PublishersTest, Managers);

TYPED_TEST(PublishersTest, TwoPublishersOfOneKeyEmitOneSignal) {
    using F = typename TestFixture::F;
    typename TypeParam::Publisher first;
    typename TypeParam::Publisher second;
    ASSERT_TRUE(this->manager_.GetPublisher(5, &first));
    ASSERT_TRUE(this->manager_.GetPublisher(5, &second));
    Heard heard;
    ASSERT_TRUE(this->manager_.Subscribe(5, F::HandlerOf(heard)));
    // Both publishers were handed out before the subscription, so they must reach the key's shared
    // signal and not a copy of its subscribers taken earlier.
    F::Emit(first, 1);
    F::Emit(second, 2);
    EXPECT_EQ(heard.firsts, (std::vector<long>{1, 2}));
    this->manager_.Unsubscribe(5, F::HandlerOf(heard));
    F::Emit(first, 3);
    EXPECT_EQ(heard.firsts.size(), 2u);
}

TYPED_TEST(PublishersTest, ASubscriberOfOnePlayerHearsNothingOfAnother) {
    using F = typename TestFixture::F;
    typename TypeParam::Publisher five;
    typename TypeParam::Publisher six;
    this->manager_.GetPublisher(5, &five);
    this->manager_.GetPublisher(6, &six);
    Heard heard;
    ASSERT_TRUE(this->manager_.Subscribe(5, F::HandlerOf(heard)));
    F::Emit(six, 6);
    EXPECT_TRUE(heard.firsts.empty());
    F::Emit(five, 5);
    EXPECT_EQ(heard.firsts, (std::vector<long>{5}));
}

TYPED_TEST(PublishersTest, SubscribingBeforeAnyPublisherFailsAndMakesNoEntry) {
    using F = typename TestFixture::F;
    Heard heard;
    // An entry comes from GetPublisher alone. Key 9 never had one, so the subscription is refused.
    EXPECT_FALSE(this->manager_.Subscribe(9, F::HandlerOf(heard)));
    EXPECT_FALSE(this->manager_.HasEntry(9));
    // Unsubscribing from an unknown key must not create the entry as a side effect either.
    this->manager_.Unsubscribe(9, F::HandlerOf(heard));
    EXPECT_FALSE(this->manager_.HasEntry(9));
}

// A producer hears when its player's first subscriber comes and its last goes, and nothing between;
// a producer that stops listening hears nothing more.
TYPED_TEST(PublishersTest, TheProducerHearsTheFirstSubscriberComeAndTheLastGo) {
    using F = typename TestFixture::F;
    struct Demand {
        std::vector<bool> heard;
        void On(bool wanted) { heard.push_back(wanted); }
    } demand;
    typename TypeParam::Publisher publisher;
    this->manager_.GetPublisher(5, &publisher);
    this->manager_.SetDemandHandler(5, typename TypeParam::DemandHandler(&demand, &Demand::On));
    this->manager_.SetDemandHandler(6, typename TypeParam::DemandHandler(&demand, &Demand::On));  // no entry
    EXPECT_FALSE(this->manager_.HasEntry(6));
    EXPECT_FALSE(this->manager_.HasSubscribers(5));
    Heard first;
    Heard second;
    ASSERT_TRUE(this->manager_.Subscribe(5, F::HandlerOf(first)));
    ASSERT_TRUE(this->manager_.Subscribe(5, F::HandlerOf(second)));
    EXPECT_TRUE(this->manager_.HasSubscribers(5));
    // One of two subscribers goes and one is left, so the producer has still heard a single true.
    this->manager_.Unsubscribe(5, F::HandlerOf(first));
    EXPECT_EQ(demand.heard, (std::vector<bool>{true}));
    this->manager_.Unsubscribe(5, F::HandlerOf(second));
    // The handler is already gone. Repeating the call must not report a second false.
    this->manager_.Unsubscribe(5, F::HandlerOf(second));
    EXPECT_EQ(demand.heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(this->manager_.HasSubscribers(5));
    // An empty handler takes the producer off. The next subscription is again a first one and
    // would otherwise add a third entry to the list.
    this->manager_.SetDemandHandler(5, typename TypeParam::DemandHandler());
    ASSERT_TRUE(this->manager_.Subscribe(5, F::HandlerOf(first)));
    EXPECT_EQ(demand.heard.size(), 2u);
}

}  // namespace
