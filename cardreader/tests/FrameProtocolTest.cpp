// The reader's frame protocol over an opened HID device whose input reports the test queues: the
// command frames in output reports, replies gathered from 8-byte pieces, their checks, the number
// and echo byte they carry, and what becomes of the operator when the device fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cardreader/CHIDCardOperator.h"
#include "cardreader/CHIDCardReaderMgr.h"
#include "cardreader/HidDeviceModule.h"
#include "cardreader/tests/HidDevicesFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using CardIssuer::CHIDCardOperator;
using CardIssuer::CHIDCardReaderMgr;
using platform::hid::SimulatedBus;

// The raw reader's device path, used by the devices file, the queued input and the checks on
// output, so all three name one device.
constexpr const char* kRawPath = "/dev/hid/raw-reader";
// The operator lives for the whole process and keeps its echo byte across opens: a test that looks
// at it starts from this one, which a reply without a number leaves as it is.
constexpr std::uint8_t kEchoBefore = 0x33;

// A frame of the reader with its sum appended.
Bytes Frame(Bytes body) {
    // The sum covers every byte before it, and its low byte goes last: 48 01 00 07 89 01 adds up
    // to 0x1DA less 0x100 carried away, giving DA.
    body.push_back(CardIssuer::FrameChecksum(body.data(), static_cast<int>(body.size())));
    return body;
}

// The input reports (report ID 0, then 8 bytes) that carry `bytes`.
std::vector<Bytes> Pieces(const Bytes& bytes) {
    // An 11-byte frame becomes two reports: eight bytes in the first, three in the second, whose
    // other five stay zero.
    std::vector<Bytes> reports;
    for (std::size_t offset = 0; offset < bytes.size(); offset += 8) {
        Bytes report(9, 0);
        for (std::size_t i = 0; i < 8 && offset + i < bytes.size(); ++i) {
            report[1 + i] = bytes[offset + i];
        }
        reports.push_back(report);
    }
    return reports;
}

// Opens the operator on a raw simulated device before each test. The devices file is a member, so
// it exists before SetUp and outlives the Close in TearDown.
class OperatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CardReaderTesting::HidDevice raw;
        raw.path = kRawPath;
        device_ = raw;
        // The device must be in the file before Init and Scan look for it, and Scan must find the
        // reader before Open can use it.
        file_.Write({device_});
        CHIDCardReaderMgr& manager = CHIDCardReaderMgr::Instance();
        manager.Init();
        operator_ = dynamic_cast<CHIDCardOperator*>(manager.GetOperator(1, nullptr, 0));
        ASSERT_NE(operator_, nullptr);
        ASSERT_EQ(manager.Scan(1), CHIDCardReaderMgr::kKind);
        // The report the open reads and drops.
        Bus().QueueInputReport(kRawPath, Bytes(9, 0));
        ASSERT_TRUE(operator_->Open());
    }
    // Runs even when an assertion in SetUp failed, so the operator may still be null here.
    void TearDown() override {
        if (operator_ != nullptr) {
            operator_->Close();
        }
    }

    static SimulatedBus& Bus() { return SimulatedBus::Instance(); }

    // Queues the reports of every frame and polls once per report; the last number a poll gave.
    std::string ReadAll(const std::vector<Bytes>& frames) {
        std::vector<Bytes> reports;
        for (const Bytes& frame : frames) {
            for (const Bytes& report : Pieces(frame)) {
                reports.push_back(report);
            }
        }
        // All reports are queued before the first poll, so each poll finds one waiting.
        for (const Bytes& report : reports) {
            Bus().QueueInputReport(kRawPath, report);
        }
        std::string last;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            std::string out;
            EXPECT_TRUE(operator_->ReadNumber(&out));
            // Polls that finish no frame give an empty string, which must not wipe out a number an
            // earlier poll gave.
            if (!out.empty()) {
                last = out;
            }
        }
        return last;
    }

    // Sends a complete reply with number 99 and the known echo byte, since only a reply with a
    // number changes that byte.
    void PrimeEchoByte() {
        ASSERT_EQ(ReadAll({Frame({0x48, 0x01, 0x00, 0x09, 0x81, kEchoBefore, 0x01, 0x99})}), "99");
        ASSERT_EQ(operator_->EchoByte(), kEchoBefore);
    }

    // Edits the stored description and writes it out again, so the open device changes its
    // behaviour without a new Open and keeps its other settings.
    void Retune(void (*change)(CardReaderTesting::HidDevice&)) {
        change(device_);
        file_.Write({device_});
    }

    CardReaderTesting::HidDevicesFile file_;
    CardReaderTesting::HidDevice device_;
    CHIDCardOperator* operator_ = nullptr;
};

// The seven frame bytes follow report ID 0, and a zero fills the ninth byte.
TEST_F(OperatorTest, SignalWritesTheBeepFrameIntoReportBytesOneToSeven) {
    ASSERT_TRUE(operator_->Signal());
    const std::vector<Bytes> written = Bus().OutputReports(kRawPath);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), (Bytes{0x00, 0x48, 0x01, 0x00, 0x07, 0x89, 0x01, 0xDA, 0x00}));
}

// The echo byte is part of the sum: 0x33 gives 84, while 0x07 in the later request gives 58.
TEST_F(OperatorTest, StartReadSendsTheReadRequestWithTheEchoByte) {
    PrimeEchoByte();
    ASSERT_TRUE(operator_->StartRead());
    EXPECT_EQ(Bus().OutputReports(kRawPath).back(),
              (Bytes{0x00, 0x48, 0x01, 0x00, 0x07, 0x01, kEchoBefore, 0x84, 0x00}));
    ReadAll({{0x48, 0x01, 0x00, 0x0B, 0x81, 0x07, 0x03, 0x12, 0xAB, 0x0F, 0xAB}});
    // The next request carries the echo byte of the card.
    EXPECT_EQ(Bus().OutputReports(kRawPath).back(),
              (Bytes{0x00, 0x48, 0x01, 0x00, 0x07, 0x01, 0x07, 0x58, 0x00}));
}

// One row of the table: the frames to queue, the number expected from the polls (empty when none
// may give one), and the echo byte expected afterwards.
struct FrameCase {
    const char* name;
    std::vector<Bytes> frames;
    std::string number;
    std::uint8_t echo;
};

// Tests are listed by the case's name.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from Test, so only the parameter interface is added.
class FrameTableTest : public OperatorTest, public ::testing::WithParamInterface<FrameCase> {};

std::vector<FrameCase> FrameCases() {
    // Length field 0x000B counts all 11 bytes, sum included; then come status 81, echo byte 07,
    // three number bytes and the sum AB.
    const Bytes good{0x48, 0x01, 0x00, 0x0B, 0x81, 0x07, 0x03, 0x12, 0xAB, 0x0F, 0xAB};
    // Twelve number bytes, of which the first eight are taken.
    Bytes twelve{0x48, 0x01, 0x00, 0x14, 0x81, 0x05, 0x0C};
    // The bytes run from 0x11 to 0xCC, so each is distinct and the expected digits show exactly
    // where the number was cut. With seven bytes before them and the sum after, the frame has 20
    // bytes, the 0x14 of its length field.
    for (std::uint8_t b = 1; b <= 12; ++b) {
        twelve.push_back(static_cast<std::uint8_t>(b * 0x11));
    }
    return {
        {"ReplySplitOverTwoReports", {good}, "12AB0F", 0x07},
        {"WrongLastByteIsDropped",
         {{0x48, 0x01, 0x00, 0x0B, 0x81, 0x07, 0x03, 0x12, 0xAB, 0x0F, 0xAC}},
         "",
         kEchoBefore},
        {"LengthByteTwelveGivesSixteenDigits", {Frame(twelve)}, "1122334455667788", 0x05},
        {"LengthByteZeroGivesNoNumber", {Frame({0x48, 0x01, 0x00, 0x08, 0x81, 0x05, 0x00})}, "", kEchoBefore},
        {"LengthFieldZeroIsDroppedAndTheNextFrameRead",
         {{0x48, 0x01, 0x00, 0x00, 0x81, 0x07, 0x03, 0x12}, good},
         "12AB0F",
         0x07},
        {"LengthField600IsDroppedAndTheNextFrameRead",
         {{0x48, 0x01, 0x02, 0x58, 0x81, 0x07, 0x03, 0x12}, good},
         "12AB0F",
         0x07},
        {"BytesBeforeAStartAreDropped",
         {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, good},
         "12AB0F",
         0x07},
        {"OtherStatusCarriesNoNumber",
         {Frame({0x48, 0x01, 0x00, 0x0A, 0x82, 0x07, 0x02, 0x12, 0xAB})},
         "",
         kEchoBefore},
    };
}

TEST_P(FrameTableTest, RepliesGiveTheirNumberAndEchoByte) {
    const FrameCase& c = GetParam();
    // The primed 0x33 differs from the 05 and 07 in the table's replies, so an echo byte taken
    // from a dropped frame would show.
    PrimeEchoByte();
    EXPECT_EQ(ReadAll(c.frames), c.number);
    EXPECT_EQ(operator_->EchoByte(), c.echo);
    // A dropped frame must leave nothing half read either, or the next reply would be joined to
    // its remains.
    EXPECT_TRUE(operator_->IsIdle());
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameTableTest, ::testing::ValuesIn(FrameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST_F(OperatorTest, APartialReplyWaitsForItsSecondPiece) {
    const std::vector<Bytes> reports =
        Pieces({0x48, 0x01, 0x00, 0x0B, 0x81, 0x07, 0x03, 0x12, 0xAB, 0x0F, 0xAB});
    // Earlier polls may have sent requests already, so the test compares counts with this one
    // instead of expecting a fixed total.
    const std::size_t requestsBefore = Bus().OutputReports(kRawPath).size();
    Bus().QueueInputReport(kRawPath, reports[0]);
    std::string out;
    EXPECT_TRUE(operator_->ReadNumber(&out));
    EXPECT_EQ(out, "");
    // Eight of the frame's eleven bytes have arrived, so the operator still waits for three.
    EXPECT_FALSE(operator_->IsIdle());
    EXPECT_EQ(Bus().OutputReports(kRawPath).size(), requestsBefore)
        << "no request while a reply is half read";
    Bus().QueueInputReport(kRawPath, reports[1]);
    EXPECT_TRUE(operator_->ReadNumber(&out));
    EXPECT_EQ(out, "12AB0F");
    EXPECT_TRUE(operator_->IsIdle());
    EXPECT_EQ(Bus().OutputReports(kRawPath).size(), requestsBefore + 1);
}

// Status 8C repeats the number last read, and so does the same card reply sent again. A reply of
// status 81 with number length zero clears it, after which 8C has nothing to give.
TEST_F(OperatorTest, UnchangedRepliesRepeatTheNumberAndAnEmptyReplyForgetsIt) {
    EXPECT_EQ(ReadAll({{0x48, 0x01, 0x00, 0x0B, 0x81, 0x07, 0x03, 0x12, 0xAB, 0x0F, 0xAB}}), "12AB0F");
    EXPECT_EQ(ReadAll({Frame({0x48, 0x01, 0x00, 0x07, 0x8C, 0x00})}), "12AB0F");
    EXPECT_EQ(ReadAll({Frame({0x48, 0x01, 0x00, 0x0B, 0x81, 0x07, 0x03, 0x12, 0xab, 0x0f})}), "12AB0F");
    EXPECT_EQ(ReadAll({Frame({0x48, 0x01, 0x00, 0x08, 0x81, 0x07, 0x00})}), "");
    EXPECT_EQ(operator_->LastNumber(), "");
    EXPECT_EQ(ReadAll({Frame({0x48, 0x01, 0x00, 0x07, 0x8C, 0x00})}), "") << "nothing left to repeat";
}

// The poll that meets the missing device still returns true but closes the operator; only the
// calls after it return false.
TEST_F(OperatorTest, AnUnpluggedReaderClosesTheOperator) {
    Retune([](CardReaderTesting::HidDevice& device) { device.unplugged = true; });
    std::string out;
    EXPECT_TRUE(operator_->ReadNumber(&out)) << "the poll itself is done";
    EXPECT_FALSE(Bus().IsOpenForReadWrite(kRawPath));
    EXPECT_FALSE(operator_->ReadNumber(&out));
    EXPECT_FALSE(operator_->Signal());
    EXPECT_FALSE(operator_->StartRead());
}

// Unlike a poll on an unplugged device, the failing Signal itself returns false, and it closes the
// device at once.
TEST_F(OperatorTest, AFailingWriteClosesTheOperator) {
    Retune([](CardReaderTesting::HidDevice& device) { device.failWrites = true; });
    EXPECT_FALSE(operator_->Signal());
    EXPECT_FALSE(Bus().IsOpenForReadWrite(kRawPath));
    std::string out;
    EXPECT_FALSE(operator_->ReadNumber(&out));
}

TEST_F(OperatorTest, ASilentDeviceCostsEachReportItsWaitAndCountsItDone) {
    // A silent card reader: writes stay pending, reads find nothing.
    Retune([](CardReaderTesting::HidDevice& device) {
        device.kind = "cardReader";
        device.silent = true;
    });
    using Clock = std::chrono::steady_clock;
    // Only lower bounds are checked, each 10 ms under the nominal wait, so a slow machine cannot
    // fail the test: 490 for one report of 500 ms, 990 for two.
    const auto beforeSignal = Clock::now();
    EXPECT_TRUE(operator_->Signal());
    const auto signalTook = Clock::now() - beforeSignal;
    EXPECT_GE(signalTook, std::chrono::milliseconds(490));
    std::string out;
    const auto beforePoll = Clock::now();
    EXPECT_TRUE(operator_->ReadNumber(&out));
    EXPECT_GE(Clock::now() - beforePoll, std::chrono::milliseconds(990))
        << "a read and a request, 500 ms each";
    EXPECT_EQ(out, "");
    EXPECT_TRUE(Bus().IsOpenForReadWrite(kRawPath)) << "a timed-out report is no failure";
}

}  // namespace
