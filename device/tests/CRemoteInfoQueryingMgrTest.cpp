/*
 * Checks record queries against the simulated device: the month calendar, the numbered queries
 * that hand out JSON batches, and the calls that forward a find handle to the SDK. A query goes
 * from start through batches to an empty text or a cancel, and its number stays taken even if the
 * start failed. Later calendars are answered only while the test thread settles the device calls.
 * The last test needs no device and covers the conversion between record times and text.
 */
#include <string>

#include <json/json.h>

#include "device/RecordTimeText.h"
#include "device/tests/DevlinkHost.h"
#include "framework/JsonText.h"

namespace {

// Starts the components without logging in; each test does that itself, because unknown and
// logged-out ids are part of what is checked.
class CRemoteInfoQueryingMgrTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        ASSERT_FALSE(querySet_->FindNextToJson.empty());
    }
};

// The text has one character per day, the last day first. For December, index 0 is day 31 and
// index 30 is day 1, so 29 zeros followed by "10" put the 1 at index 29, which is day 2.
TEST_F(CRemoteInfoQueryingMgrTest, CalendarReadsFromTheLastDayDownToTheFirst) {
    const int id = LoginFirstDevice();
    const std::string december = querySet_->QueryRecordStatus(id, 0, 0, 2026, 12, nullptr);
    EXPECT_EQ(december, "1" + std::string(29, '0') + "1") << "records on days 1 and 31";
    const std::string second = querySet_->QueryRecordStatus(id, 1, 0, 2026, 12, "");
    EXPECT_EQ(second, std::string(29, '0') + "10") << "day 2 is status byte 1";
    // An unknown device gives an empty text, while a failed SDK call further down gives "0";
    // callers can tell the two apart.
    EXPECT_STREQ(querySet_->QueryRecordStatus(77, 0, 0, 2026, 12, nullptr), "");
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall")(
        "WIRELINK_QueryRecordStatus", static_cast<int32_t>(WirelinkApi::kErrorBusy));
    EXPECT_STREQ(querySet_->QueryRecordStatus(id, 0, 0, 2026, 12, nullptr), "0");
}

// Compares the queued calendar with the waiting one's text, and covers a refusal and a caller that
// leaves before the answer.
TEST_F(CRemoteInfoQueryingMgrTest, ACalendarAskedLaterAnswersTheSameText) {
    const int id = LoginFirstDevice();
    DevlinkTesting::LaterCatcher caller;
    ASSERT_TRUE(querySet_->QueryRecordStatusLater(id, 0, 0, 2026, 12, nullptr, &caller.answer));
    EXPECT_TRUE(caller.texts.empty()) << "answered on the component thread only";
    ASSERT_TRUE(SettleDeviceCalls());
    ASSERT_EQ(caller.texts.size(), 1u);
    EXPECT_EQ(caller.texts[0], "1" + std::string(29, '0') + "1");
    EXPECT_FALSE(querySet_->QueryRecordStatusLater(77, 0, 0, 2026, 12, nullptr, &caller.answer))
        << "a device without a login queues nothing";
    DevlinkTesting::LaterCatcher gone;
    ASSERT_TRUE(querySet_->QueryRecordStatusLater(id, 0, 0, 2026, 12, "", &gone.answer));
    // Leaving comes after the call was queued and before the queue runs, so the finished answer
    // finds nobody to go to.
    gone.Leave();
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_TRUE(gone.texts.empty()) << "a caller that left hears nothing";
}

// The failed start returns 0 but uses up number 2, so the next good one is 3. Number 2 then
// behaves like a query that doesn't exist.
TEST_F(CRemoteInfoQueryingMgrTest, QueryIdsCountEveryStartEvenAFailedOne) {
    const int id = LoginFirstDevice();
    EXPECT_EQ(querySet_->StartRecordQuery(id, 0, 0, 0, "2026-12-01 00:00:00", "2027-01-01 00:00:00", nullptr),
              1);
    EXPECT_EQ(querySet_->StartRecordQuery(99, 0, 0, 0, "2026-12-01 00:00:00", "2027-01-01 00:00:00", nullptr),
              0);
    EXPECT_EQ(querySet_->StartRecordQuery(id, 0, 0, 0, "2026-12-01 00:00:00", "2027-01-01 00:00:00", nullptr),
              3);
    EXPECT_TRUE(querySet_->CancelQuery(3));
    EXPECT_STREQ(querySet_->FindNextToJson(2, 16), "") << "the failed start has no query";
}

// A cancelled query gives no further batch.
TEST_F(CRemoteInfoQueryingMgrTest, ACancelledQueryGivesNoFurtherBatch) {
    const int id = LoginFirstDevice();
    const int query =
        querySet_->StartRecordQuery(id, 0, 1, 0, "2026-12-01 00:00:00", "2027-01-01 00:00:00", "");
    ASSERT_GT(query, 0);
    // Proves that the query is live and has records, so the empty text after the cancel is the
    // cancel's doing.
    ASSERT_STRNE(querySet_->FindNextToJson(query, 16), "");
    EXPECT_TRUE(querySet_->CancelQuery(query));
    EXPECT_STREQ(querySet_->FindNextToJson(query, 16), "");
    EXPECT_FALSE(querySet_->CancelQuery(query)) << "a second cancel finds no open query";
    EXPECT_FALSE(querySet_->CancelQuery(0));
}

// Reads 37 records in batches of 16 to the end: 16 + 16 + 5. The end shows as an empty text, not
// as a batch with zero entries.
TEST_F(CRemoteInfoQueryingMgrTest, BatchesOf16And16And5ThenTheEnd) {
    const int id = LoginFirstDevice();
    const int query =
        querySet_->StartRecordQuery(id, 0, 1, 0, "2026-12-01 00:00:00", "2027-01-01 00:00:00", "");
    ASSERT_GT(query, 0);
    const int sizes[] = {16, 16, 5};
    // Runs on across the batches, so FileIndex must continue from 15 to 16 and must not restart
    // with each batch.
    int next = 0;
    for (int batch = 0; batch < 3; ++batch) {
        const std::string text = querySet_->FindNextToJson(query, 16);
        Json::Value result;
        ASSERT_TRUE(Foundation::ParseJson(text.c_str(), result)) << text;
        // Parsing and writing again in the styled form must give the same text, which pins the
        // layout as well as the values.
        EXPECT_EQ(text, Foundation::WriteStyledJson(result)) << "styled";
        EXPECT_EQ(result["found"].asInt(), sizes[batch]);
        ASSERT_EQ(result["infos"].size(), static_cast<unsigned>(sizes[batch]));
        for (const Json::Value& info : result["infos"]) {
            EXPECT_EQ(info["FileIndex"].asInt(), next++);
            EXPECT_EQ(info["QueryID"].asUInt(), static_cast<unsigned>(query));
            // DeviceID carries the query's number here, not the id from the login.
            EXPECT_EQ(info["DeviceID"].asUInt(), static_cast<unsigned>(query));
            EXPECT_EQ(info["Channel"].asInt(), 0);
        }
        if (batch == 0) {
            EXPECT_EQ(result["infos"][0]["StartTime"].asString(), "2026-12-01 08:00:00");
            EXPECT_EQ(result["infos"][0]["EndTime"].asString(), "2026-12-01 08:00:02");
            // JsonCpp writes object members in sorted order, so "Channel" comes before
            // "StartTime".
            EXPECT_LT(text.find("\"Channel\""), text.find("\"StartTime\""));
        }
    }
    EXPECT_EQ(next, 37);
    EXPECT_STREQ(querySet_->FindNextToJson(query, 16), "");
    EXPECT_NE(CallLog().find(" mode=6 value=1\n"), std::string::npos) << "the query's stream type";
    Devlink::RecordFileInfo batch[16] = {};
    int count = 0;
    EXPECT_FALSE(querySet_->QuickQueryRecordFile(query, batch, &count)) << "nothing after the last record";
    EXPECT_FALSE(querySet_->QuickQueryRecordFile(42, batch, &count));
}

// Follows one find handle from opening to closing. Failures that reach the SDK fill the error;
// calls refused earlier leave it alone.
TEST_F(CRemoteInfoQueryingMgrTest, FindHandleForwardsAndTheirErrors) {
    const int id = LoginFirstDevice();
    WirelinkApi::FindRecordCondition condition{};
    // The structure states its own size, as the jump option below does too.
    condition.size = sizeof(condition);
    condition.startTime = {2026, 12, 1, 0, 0, 0};
    condition.endTime = {2027, 1, 1, 0, 0, 0};
    // -1 marks the error as untouched, so the checks can tell "not written" from "written with a
    // code".
    int error = -1;
    EXPECT_EQ(querySet_->FindFile(99, WirelinkApi::kFindRecordFiles, &condition, 1000, &error), 0);
    EXPECT_EQ(error, -1) << "an unknown device leaves the error";
    EXPECT_LE(querySet_->FindFile(id, 9, &condition, 1000, &error), 0);
    // The mask drops the top four bits of the SDK's code before it is handed out.
    EXPECT_EQ(error, static_cast<int>(WirelinkApi::kErrorNotSupported & 0x0FFFFFFF));
    const int find = querySet_->FindFile(id, WirelinkApi::kFindRecordFiles, &condition, 1000, &error);
    ASSERT_GT(find, 0);
    int total = 0;
    EXPECT_TRUE(querySet_->GetTotalFileCount(find, &total, 1000, &error));
    EXPECT_EQ(total, 37);
    WirelinkApi::RecordFileInfo entries[4];
    EXPECT_EQ(querySet_->FindNextFile(find, 4, entries, sizeof(entries), 1000, &error), 4);
    // Jumps to position 35 of 37, so the next request for four entries gets only the last two.
    WirelinkApi::FindJumpOption jump{sizeof(WirelinkApi::FindJumpOption), 35};
    EXPECT_TRUE(querySet_->SetFindingJumpOption(find, &jump, 1000, &error));
    EXPECT_EQ(querySet_->FindNextFile(find, 4, entries, sizeof(entries), 1000, &error), 2);
    // Set back to -1 because the calls above may have written to it; the refused calls below must
    // leave it as it is.
    error = -1;
    EXPECT_EQ(querySet_->FindNextFile(find, 0, entries, sizeof(entries), 1000, &error), 0);
    EXPECT_FALSE(querySet_->SetFindingJumpOption(find, nullptr, 1000, &error));
    EXPECT_FALSE(querySet_->GetTotalFileCount(0, &total, 1000, &error));
    EXPECT_EQ(error, -1) << "refused before the SDK: no error";
    EXPECT_TRUE(querySet_->FindClose(find));
    // The first close ended the handle, so closing it again fails.
    EXPECT_FALSE(querySet_->FindClose(find));
    EXPECT_FALSE(querySet_->FindClose(0));
}

// A full text has 19 characters. With one digit missing it is not read in part: the whole time
// becomes zero, as it does for null.
TEST(RecordTimeTextTest, FixedPositionsAndShortTexts) {
    const Devlink::RecordTime time = Devlink::RecordTimeFromText("2026-12-31 23:59:58");
    EXPECT_EQ(Devlink::RecordTimeText(time), "2026-12-31 23:59:58");
    const Devlink::RecordTime shorter = Devlink::RecordTimeFromText("2026-12-31 23:59:5");
    EXPECT_EQ(Devlink::RecordTimeText(shorter), "0000-00-00 00:00:00");
    EXPECT_EQ(Devlink::RecordTimeText(Devlink::RecordTimeFromText(nullptr)), "0000-00-00 00:00:00");
}

}  // namespace
