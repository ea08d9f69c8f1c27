// The per-player publishers of decoded frames and of analysis data.
#include <gtest/gtest.h>

#include <vector>

#include "media/events/CIntelligentDrawInforPublisherMgr.h"
#include "media/events/CVisibleDecodeDataPublisherMgr.h"

namespace {

// What a handler heard: the first argument of each call.
struct Heard {
    std::vector<long> firsts;
    void OnFrame(long port, const ReelcastApi::DecodedFrame*, const ReelcastApi::FrameInfoEx*) { firsts.push_back(port); }
    void OnBlock(int kind, void*, int) { firsts.push_back(kind); }
};

template <class Manager>
struct Fixture;

template <>
struct Fixture<Avcore::CVisibleDecodeDataPublisherMgr> {
    using Manager = Avcore::CVisibleDecodeDataPublisherMgr;
    static Manager::Handler HandlerOf(Heard& heard) { return Manager::Handler(&heard, &Heard::OnFrame); }
    static void Emit(const Manager::Publisher& publisher, int value) { publisher(value, nullptr, nullptr); }
};

template <>
struct Fixture<Avcore::CIntelligentDrawInforPublisherMgr> {
    using Manager = Avcore::CIntelligentDrawInforPublisherMgr;
    static Manager::Handler HandlerOf(Heard& heard) { return Manager::Handler(&heard, &Heard::OnBlock); }
    static void Emit(const Manager::Publisher& publisher, int value) { publisher(value, nullptr, 0); }
};

template <class Manager>
class PublishersTest : public ::testing::Test {
  protected:
    using F = Fixture<Manager>;
    Manager manager_{nullptr};
};

using Managers = ::testing::Types<Avcore::CVisibleDecodeDataPublisherMgr, Avcore::CIntelligentDrawInforPublisherMgr>;
TYPED_TEST_SUITE(PublishersTest, Managers);

TYPED_TEST(PublishersTest, TwoPublishersOfOneKeyEmitOneSignal) {
    using F = typename TestFixture::F;
    typename TypeParam::Publisher first;
    typename TypeParam::Publisher second;
    ASSERT_TRUE(this->manager_.GetPublisher(5, &first));
    ASSERT_TRUE(this->manager_.GetPublisher(5, &second));
    Heard heard;
    ASSERT_TRUE(this->manager_.Subscribe(5, F::HandlerOf(heard)));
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
    EXPECT_FALSE(this->manager_.Subscribe(9, F::HandlerOf(heard)));
    EXPECT_FALSE(this->manager_.HasEntry(9));
    this->manager_.Unsubscribe(9, F::HandlerOf(heard));
    EXPECT_FALSE(this->manager_.HasEntry(9));
}

}  // namespace
