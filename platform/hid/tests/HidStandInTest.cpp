// The HID services over simulated devices: interfaces of present devices, queries, overlapped
// reads and writes with their pending states, waits, results and cancelling, the knobs of the
// devices file, and the card reader simulated byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/RunFolder.h"
#include "platform/hid/Hid.h"
#include "platform/hid/SimulatedBus.h"
#include "platform/hid/SimulatedReader.h"

namespace {

namespace hid = platform::hid;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Gives each test its own folder with a devices file and card file, and a bus that is reset before
// and after. The bus is one object for the whole process, so devices and handles would otherwise
// leak from test to test.
class HidStandInTest : public ::testing::Test {
  protected:
    HidStandInTest() {
        ::setenv("HID_DEVICES", (folder_ / "hid.json").c_str(), 1);
        hid::SimulatedBus::Instance().Reset();
    }
    // Handles are closed while HID_DEVICES still names this test's file; own_ is destroyed only
    // after this body has run.
    ~HidStandInTest() override {
        for (hid::Handle handle : opened_) {
            hid::CloseDevice(handle);
        }
        ::unsetenv("HID_DEVICES");
        hid::SimulatedBus::Instance().Reset();
    }

    // Writes beside the target and renames over it, so whoever reads the file meanwhile finds
    // either the old text or the whole new one, never half of it.
    void WriteFile(const std::string& name, const std::string& text) {
        const std::filesystem::path path = folder_ / name;
        {
            // The inner block closes the stream, and so flushes it, before the rename.
            std::ofstream out(path.string() + ".new", std::ios::binary);
            out << text;
        }
        std::filesystem::rename(path.string() + ".new", path);
    }
    // One reader "/r" (its card in card.txt) with `knobs` (JSON members) and a keyboard "/k".
    void Devices(const std::string& knobs = "") {
        WriteFile("hid.json", R"({"devices": [
            {"path": "/k", "product": "Keyboard", "usagePage": 1, "usage": 6, "inputReportLength": 9},
            {"path": "/r", "product": "Lecteur \u00e9 card sender", "usagePage": "0xFF00", "usage": 1,
             "inputReportLength": 9, "outputReportLength": 9, "featureReportLength": 4,
             "kind": "cardReader", "cardFile": "card.txt")" +
                                  knobs + "}]}");
    }
    hid::Handle OpenReader() {
        const hid::Handle handle = hid::OpenDevice("/r", hid::Access::ReadWrite, true);
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the ASSERT
        // macros.
        EXPECT_NE(handle, hid::kInvalidHandle);
        opened_.push_back(handle);
        return handle;
    }
    // Writes `frame` as output reports (report ID 0, 8 bytes each); whether every write was taken.
    static bool Send(hid::Handle handle, const Bytes& frame, hid::Overlapped* record) {
        // A 7-byte frame goes out as one report with one zero of padding. The reader skips that
        // zero because it waits for a start byte.
        for (std::size_t offset = 0; offset < frame.size(); offset += 8) {
            Bytes report(9, 0);
            for (std::size_t i = 0; i < 8 && offset + i < frame.size(); ++i) {
                report[1 + i] = frame[offset + i];
            }
            std::uint32_t written = 0;
            // Stops at the first write that is not completed at once, which leaves LastError as
            // that write set it.
            if (!hid::WriteFile(handle, report.data(), 9, &written, record)) {
                return false;
            }
        }
        return true;
    }
    // The reply frame of the next `reports` input reports (their bytes 1 to 8, joined).
    static Bytes Receive(hid::Handle handle, int reports) {
        Bytes joined;
        for (int r = 0; r < reports; ++r) {
            Bytes report(9, 0);
            hid::Overlapped record;
            std::uint32_t read = 0;
            // False is expected only for a read that is pending. It is waited for within the same
            // pass, because the report buffer and the record it fills live no longer than that.
            if (!hid::ReadFile(handle, report.data(), 9, &read, &record)) {
                EXPECT_EQ(hid::LastError(), hid::kErrorIoPending);
                EXPECT_EQ(hid::WaitForDevice(handle, 5000), platform::WaitResult::Signaled);
                EXPECT_TRUE(hid::GetOverlappedResult(handle, &record, &read, false));
            }
            EXPECT_EQ(read, 9u);
            // Byte 0 is the report ID and is left out. Padding is kept: an 11-byte reply read as
            // two reports comes back as 16 bytes.
            joined.insert(joined.end(), report.begin() + 1, report.end());
        }
        return joined;
    }
    // The sum is 0x51 plus the echo byte, since 0x48 + 0x01 + 0x00 + 0x07 + 0x01 = 0x51.
    static Bytes ReadRequest(std::uint8_t echo) {
        Bytes frame{0x48, 0x01, 0x00, 0x07, 0x01, echo};
        frame.push_back(hid::SimulatedReader::Checksum(frame.data(), frame.size()));
        return frame;
    }

    // Must stay declared before folder_, which binds to its path; members are initialised in the
    // order of their declaration.
    const platform::RunFolder own_{"hid-stand-in"};
    const std::filesystem::path& folder_ = own_.Path();
    std::vector<hid::Handle> opened_;
};

TEST_F(HidStandInTest, PresentDevicesFollowTheFile) {
    Devices();
    hid::InterfaceList list = hid::InterfaceList::Present();
    std::string path;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list.Get(0, &path));
    EXPECT_EQ(path, "/k");
    EXPECT_TRUE(list.Get(1, &path));
    EXPECT_EQ(path, "/r");
    EXPECT_FALSE(list.Get(2, &path));
    EXPECT_EQ(hid::LastError(), hid::kErrorNoMoreItems);

    // An unplugged device is still in the file, but it is neither listed nor can it be opened, not
    // even for queries.
    Devices(R"(, "unplugged": true)");
    EXPECT_EQ(hid::InterfaceList::Present().size(), 1u);
    EXPECT_EQ(hid::OpenDevice("/r", hid::Access::Query, false), hid::kInvalidHandle);
    EXPECT_EQ(hid::LastError(), hid::kErrorFileNotFound);

    // The count stays 1 because "/r" was unplugged in the last text that parsed.
    WriteFile("hid.json", "{ not json");
    EXPECT_EQ(hid::InterfaceList::Present().size(), 1u) << "a broken text keeps the devices";
    // A missing file differs from a broken one: it means no devices at all.
    std::filesystem::remove(folder_ / "hid.json");
    EXPECT_EQ(hid::InterfaceList::Present().size(), 0u);
}

TEST_F(HidStandInTest, AQueryHandleGivesCapabilitiesAndTheProductStringButNoReports) {
    Devices();
    const hid::Handle query = hid::OpenDevice("/r", hid::Access::Query, false);
    ASSERT_NE(query, hid::kInvalidHandle);
    opened_.push_back(query);
    hid::Capabilities caps;
    ASSERT_TRUE(hid::GetCapabilities(query, &caps));
    EXPECT_EQ(caps.usagePage, 0xFF00);
    EXPECT_EQ(caps.usage, 1);
    EXPECT_EQ(caps.inputReportByteLength, 9);
    EXPECT_EQ(caps.featureReportByteLength, 4);
    char16_t name[128] = {};
    // The size is in bytes, not characters: 128 characters of two bytes make 256.
    ASSERT_TRUE(hid::GetProductString(query, name, sizeof(name)));
    EXPECT_EQ(std::u16string(name), u"Lecteur \u00e9 card sender");
    // Eight bytes hold three characters and the terminating zero, so the name is cut to "Lec" and
    // the call still succeeds.
    char16_t cut[4] = {};
    ASSERT_TRUE(hid::GetProductString(query, cut, sizeof(cut)));
    EXPECT_EQ(std::u16string(cut), u"Lec");
    std::uint8_t buffer[9];
    std::uint32_t read = 0;
    hid::Overlapped record;
    EXPECT_FALSE(hid::ReadFile(query, buffer, 9, &read, &record));
    EXPECT_EQ(hid::LastError(), hid::kErrorAccessDenied);
    // The bus has not handed out this number, so it stands for any unknown handle.
    EXPECT_FALSE(hid::GetCapabilities(12345, &caps));
    EXPECT_EQ(hid::LastError(), hid::kErrorInvalidHandle);
}

TEST_F(HidStandInTest, AReadStaysPendingUntilAReportComesOrItIsCancelled) {
    // Without the kind "cardReader" no ready frame is sent on opening, so the first read finds
    // nothing and has to stay pending.
    WriteFile(
        "hid.json",
        R"({"devices": [{"path": "/raw", "usagePage": "0xFF00", "usage": 1, "inputReportLength": 9}]})");
    const hid::Handle handle = hid::OpenDevice("/raw", hid::Access::ReadWrite, true);
    ASSERT_NE(handle, hid::kInvalidHandle);
    opened_.push_back(handle);
    std::uint8_t buffer[9] = {};
    std::uint32_t read = 0;
    hid::Overlapped record;
    EXPECT_FALSE(hid::ReadFile(handle, buffer, 9, &read, &record));
    EXPECT_EQ(hid::LastError(), hid::kErrorIoPending);
    EXPECT_FALSE(hid::GetOverlappedResult(handle, &record, &read, false));
    EXPECT_EQ(hid::LastError(), hid::kErrorIoIncomplete);
    // A wait that times out leaves the read pending, so the report queued below can still complete
    // it.
    EXPECT_EQ(hid::WaitForDevice(handle, 20), platform::WaitResult::Timeout);

    // Queued from another thread so that the report can arrive during the wait. The test also
    // holds if it arrives before the wait begins.
    std::thread device([] {
        hid::SimulatedBus::Instance().QueueInputReport("/raw", Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8});
    });
    EXPECT_EQ(hid::WaitForDevice(handle, 10000), platform::WaitResult::Signaled);
    device.join();
    ASSERT_TRUE(hid::GetOverlappedResult(handle, &record, &read, false));
    // The bytes went into the buffer given to ReadFile earlier; the last one shows that the whole
    // report was copied.
    EXPECT_EQ(read, 9u);
    EXPECT_EQ(buffer[8], 8);

    // The record is used again only because its first read has completed.
    EXPECT_FALSE(hid::ReadFile(handle, buffer, 9, &read, &record));
    EXPECT_TRUE(hid::CancelIo(handle));
    // A cancelled read counts as finished, so the error is now "aborted" and no longer
    // "incomplete".
    EXPECT_FALSE(hid::GetOverlappedResult(handle, &record, &read, false));
    EXPECT_EQ(hid::LastError(), hid::kErrorOperationAborted);
}

TEST_F(HidStandInTest, TheReaderAnswersReadRequestsWithTheCardOnIt) {
    Devices();
    WriteFile("card.txt", "12 ab 0F\n");
    const hid::Handle handle = OpenReader();
    hid::Overlapped record;
    // Ready when opened.
    EXPECT_EQ(Receive(handle, 1), (Bytes{0x48, 0x01, 0x00, 0x07, 0x80, 0x00, 0xD0, 0x00}));
    // The beep brings no reply. If it did, the two reports read below would not hold the card.
    ASSERT_TRUE(Send(handle, {0x48, 0x01, 0x00, 0x07, 0x89, 0x01, 0xDA}, &record));
    ASSERT_TRUE(Send(handle, ReadRequest(0), &record));
    // The reply has 4 + 1 + 2 + 3 + 1 = 11 bytes and needs two reports; only the 11 are compared,
    // not the padding behind them.
    const Bytes first = Receive(handle, 2);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 11),
              (Bytes{0x48, 0x01, 0x00, 0x0B, 0x81, 0x01, 0x03, 0x12, 0xAB, 0x0F, 0xA5}));
    // The host holds the card (its echo byte): unchanged.
    ASSERT_TRUE(Send(handle, ReadRequest(0x01), &record));
    EXPECT_EQ(Receive(handle, 1), (Bytes{0x48, 0x01, 0x00, 0x07, 0x8C, 0x00, 0xDC, 0x00}));
    // Taken away: a number reply without a number; presented again: a new echo byte.
    WriteFile("card.txt", "");
    ASSERT_TRUE(Send(handle, ReadRequest(0x01), &record));
    // Echo byte 0x01 comes back with count 0. The frame is exactly 8 bytes long, so the report
    // ends with the sum 0xD3 and no padding.
    EXPECT_EQ(Receive(handle, 1), (Bytes{0x48, 0x01, 0x00, 0x08, 0x81, 0x01, 0x00, 0xD3}));
    // The same three bytes as before, written without blanks. The request still carries 0x01, yet
    // the empty file in between made the reader forget the card, so it is handed out again.
    WriteFile("card.txt", "12AB0F");
    ASSERT_TRUE(Send(handle, ReadRequest(0x01), &record));
    // Byte 5 is the echo byte: 0x01 for the first presentation, 0x02 for the second.
    EXPECT_EQ(Receive(handle, 2)[5], 0x02);
    // A frame with a wrong sum is dropped.
    ASSERT_TRUE(Send(handle, {0x48, 0x01, 0x00, 0x07, 0x01, 0x02, 0x00}, &record));

    std::vector<std::string> seen;
    for (const hid::SimulatedReader::Event& event : hid::SimulatedBus::Instance().ReaderEvents("/r")) {
        seen.push_back(event.what);
    }
    // Four requests were sent, the one without a card among them. The last frame should end in
    // 0x53 and is logged as bad, though its write succeeded.
    EXPECT_EQ(seen, (std::vector<std::string>{"beep", "read request", "read request", "read request",
                                              "read request", "bad frame"}));
}

TEST_F(HidStandInTest, KnobsChangeHowTheReaderAnswers) {
    WriteFile("card.txt", "12AB0F");
    Devices(R"(, "badChecksum": true, "splitReplies": true)");
    const hid::Handle handle = OpenReader();
    hid::Overlapped record;
    // Takes the ready frame out of the queue so that the next reports are the card reply.
    Receive(handle, 1);
    ASSERT_TRUE(Send(handle, ReadRequest(0), &record));
    // Read after the request was sent, so part of the delay may already be over; this is why the
    // check below is only a lower bound.
    const auto before = std::chrono::steady_clock::now();
    const Bytes reply = Receive(handle, 2);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 45ms) << "the second piece comes later";
    // Index 10 is the last byte of the 11-byte frame. The right sum is 0xA5, and the knob adds
    // one.
    EXPECT_EQ(reply[10], 0xA6) << "a wrong sum";

    // The handle stays open while the file changes, so knobs act on devices already in use. Each
    // call replaces the earlier knobs instead of adding to them.
    Devices(R"(, "failWrites": true)");
    EXPECT_FALSE(Send(handle, ReadRequest(0), &record));
    EXPECT_EQ(hid::LastError(), hid::kErrorGenFailure);

    Devices(R"(, "silent": true)");
    platform::Event done(true, false);
    // Starts from a fresh record so that nothing of the earlier writes remains in it; the event
    // must be set before the write begins.
    record = hid::Overlapped{};
    record.event = &done;
    EXPECT_FALSE(Send(handle, ReadRequest(0), &record));
    EXPECT_EQ(hid::LastError(), hid::kErrorIoPending);
    EXPECT_EQ(done.wait(20), platform::WaitResult::Timeout);
    // Cancelling completes the write and signals its event. It also ends the use of `done` before
    // that goes out of scope.
    EXPECT_TRUE(hid::CancelIo(handle));
    EXPECT_EQ(done.wait(0), platform::WaitResult::Signaled);

    Devices(R"(, "unplugged": true)");
    std::uint8_t buffer[9];
    std::uint32_t read = 0;
    EXPECT_FALSE(hid::ReadFile(handle, buffer, 9, &read, &record));
    // A handle opened earlier reports "not connected", whereas a new open of an unplugged device
    // reports "file not found".
    EXPECT_EQ(hid::LastError(), hid::kErrorDeviceNotConnected);
}

TEST(SimulatedReaderTest, CardFilesAreHexPairs) {
    EXPECT_EQ(hid::SimulatedReader::ParseCard(" 12ab0F\n"), (Bytes{0x12, 0xAB, 0x0F}));
    EXPECT_TRUE(hid::SimulatedReader::ParseCard("").empty());
    // Three digits leave one without a partner, and a single wrong character below voids the whole
    // text; no part of the card is kept.
    EXPECT_TRUE(hid::SimulatedReader::ParseCard("123").empty());
    EXPECT_TRUE(hid::SimulatedReader::ParseCard("12G4").empty());
}

}  // namespace
