/*
 * Checks the lookup of translated texts: the SetTranslationTable call takes a table as JSON text,
 * and Translate() answers from it or gives the key back. A signal is counted to see when a table
 * was accepted.
 */
#include "media/players/CTranslationTable.h"

#include <gtest/gtest.h>

#include "media/players/tests/WindowsHost.h"

namespace {

class CTranslationTableTest : public WindowsTesting::WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        Load<Avcore::CTranslationTable>();
        StartUp();
        Foundation::ConnectHostSignal(&context_, "SetTranslationTableSignal",
                                      fastdelegate::FastDelegate0<>(this, &CTranslationTableTest::OnLoaded));
    }
    void OnLoaded() { ++loadedSignals_; }
    int loadedSignals_ = 0;
};

TEST_F(CTranslationTableTest, KeysAnswerThemselvesUntilATableIsLoaded) {
    EXPECT_STREQ(translations_->Translate("No Play right!"), "No Play right!");
    EXPECT_FALSE(translations_->HasTranslation("No Play right!"));
    // A null key gives an empty string, so callers get a usable pointer back.
    EXPECT_STREQ(translations_->Translate(nullptr), "");
    EXPECT_FALSE(translations_->HasTranslation(nullptr));
}

TEST_F(CTranslationTableTest, ALoadedTableAnswersItsStringMembers) {
    Json::Value params;
    // The number under "count" is not a text, so that key is treated as untranslated. Keys also
    // match by case.
    params["table"] = R"({"No Play right!": "Keine Rechte", "count": 3})";
    EXPECT_EQ(Call("SetTranslationTable", params), true);
    EXPECT_EQ(loadedSignals_, 1);
    EXPECT_STREQ(translations_->Translate("No Play right!"), "Keine Rechte");
    EXPECT_TRUE(translations_->HasTranslation("No Play right!"));
    EXPECT_STREQ(translations_->Translate("count"), "count");
    EXPECT_FALSE(translations_->HasTranslation("count"));
    EXPECT_STREQ(translations_->Translate("no play right!"), "no play right!");
}

TEST_F(CTranslationTableTest, ATableThatDoesNotParseLeavesTheLoadedOne) {
    Json::Value params;
    params["table"] = R"({"a": "A"})";
    ASSERT_EQ(Call("SetTranslationTable", params), true);
    // The text breaks off after a complete "a": "B", yet "a" stays "A": a broken table is not
    // applied in part.
    params["table"] = R"({"a": "B", "b": )";
    EXPECT_EQ(Call("SetTranslationTable", params), false);
    EXPECT_EQ(loadedSignals_, 1);
    EXPECT_STREQ(translations_->Translate("a"), "A");
}

TEST_F(CTranslationTableTest, ATableThatIsNotAnObjectHasNoTexts) {
    Json::Value params;
    // An array is valid JSON, so the call succeeds, but it has no members to look up.
    params["table"] = R"(["a", "A"])";
    EXPECT_EQ(Call("SetTranslationTable", params), true);
    EXPECT_STREQ(translations_->Translate("a"), "a");
}

}  // namespace
