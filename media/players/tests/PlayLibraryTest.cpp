/*
 * Checks how a bridge call finds its function and what it answers when it finds none. Each test
 * starts from a reset fake bound to a fresh context, makes calls through that context, and
 * compares the fake's journal and lookup log.
 */
#include "media/players/PlayLibrary.h"

#include <gtest/gtest.h>

#include "media/players/tests/PlayLibraryFake.h"

namespace {

using PlayersTesting::PlayLibraryFake;

class PlayLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayLibraryFake::Instance().Reset();
        PlayLibraryFake::Instance().Bind(context_);
    }
    ComponentContext context_{};
};

TEST_F(PlayLibraryTest, CallsTheResolvedFunctionWithItsArguments) {
    // A value other than the default 1 shows that the function's own result is passed through.
    PlayLibraryFake::Instance().SetResult("REEL_OpenStream", 5);
    EXPECT_EQ(Avcore::Reel::OpenStream(&context_, 3, nullptr, 1, 157286400), 5);
    EXPECT_EQ(
        Avcore::InvokeLibraryFunction(&context_, Avcore::kPlayLibraryModule, "REEL_SetPlaySpeed", 3, 0.5f),
        1);
    EXPECT_EQ(
        PlayLibraryFake::Instance().Calls(),
        (std::vector<std::string>{"REEL_OpenStream(3,null,1,157286400)", "REEL_SetPlaySpeed(3,0.500000)"}));
    EXPECT_EQ(PlayLibraryFake::Instance().Asked(),
              (std::vector<std::string>{"Sdkshelf\\Reelcast|REEL_OpenStream",
                                        "Sdkshelf\\Reelcast|REEL_SetPlaySpeed"}));
}

TEST_F(PlayLibraryTest, ResolvesAgainAtEveryCall) {
    EXPECT_EQ(Avcore::Reel::PlaySoundShare(&context_, 1), 1);
    // A pointer kept from the first call would still answer 1 here.
    PlayLibraryFake::Instance().Remove("REEL_PlaySoundShare");
    EXPECT_EQ(Avcore::Reel::PlaySoundShare(&context_, 1), 0);
    EXPECT_EQ(PlayLibraryFake::Instance().Asked().size(), 2u);
}

TEST_F(PlayLibraryTest, MissingResolverOrFunctionAnswersZero) {
    ComponentContext empty{};
    EXPECT_EQ(Avcore::Reel::OpenStream(&empty, 3, nullptr, 1, 100), 0);
    // The cast is needed because the first argument may also be a resolver, as in the live test's
    // callback.
    EXPECT_EQ(Avcore::Reel::OpenStream(static_cast<const ComponentContext*>(nullptr), 3, nullptr, 1, 100), 0);
    EXPECT_EQ(Avcore::Reel::Fast(&context_, 3), 0);  // not exported by the fake
    EXPECT_FALSE(Avcore::Reel::Fast.Available(context_.ResolveFunction));
    EXPECT_TRUE(Avcore::Reel::OpenStream.Available(context_.ResolveFunction));
    EXPECT_TRUE(PlayLibraryFake::Instance().Calls().empty());
}

}  // namespace
