// Fuzz target: any bytes as what a HID card reader sends, cut into its 8-byte input reports and
// read by the operator one report per poll: the frames gathered from the pieces, their lengths and
// sums, and the card number a reply carries. A number handed out is upper-case hex of at most eight
// bytes; the operator stays open for the next input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cardreader/CHIDCardOperator.h"
#include "cardreader/CHIDCardReaderMgr.h"
#include "cardreader/tests/HidDevicesFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kRawPath = "/dev/hid/raw-reader";
constexpr size_t kMostReports = 64;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// One raw reader, opened once for the whole run.
CardIssuer::CHIDCardOperator& OpenReader() {
    static CardReaderTesting::HidDevicesFile* file = new CardReaderTesting::HidDevicesFile;
    static CardIssuer::CHIDCardOperator* reader = [] {
        CardReaderTesting::HidDevice raw;
        raw.path = kRawPath;
        file->Write({raw});
        CardIssuer::CHIDCardReaderMgr& manager = CardIssuer::CHIDCardReaderMgr::Instance();
        manager.Init();
        auto* found = dynamic_cast<CardIssuer::CHIDCardOperator*>(manager.GetOperator(1, nullptr, 0));
        Check(found != nullptr && manager.Scan(1) == CardIssuer::CHIDCardReaderMgr::kKind);
        platform::hid::SimulatedBus::Instance().QueueInputReport(kRawPath, Bytes(9, 0));
        Check(found->Open());
        return found;
    }();
    return *reader;
}

bool IsNumber(const std::string& text) {
    if (text.size() > 16 || text.size() % 2 != 0) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CardIssuer::CHIDCardOperator& reader = OpenReader();
    platform::hid::SimulatedBus& bus = platform::hid::SimulatedBus::Instance();
    size_t reports = 0;
    for (size_t at = 0; at < size && reports < kMostReports; at += 8, ++reports) {
        Bytes report(9, 0);
        for (size_t i = 0; i < 8 && at + i < size; ++i) {
            report[1 + i] = data[at + i];
        }
        bus.QueueInputReport(kRawPath, report);
    }
    for (size_t i = 0; i < reports; ++i) {
        std::string number;
        Check(reader.ReadNumber(&number));
        Check(IsNumber(number));
    }
    return 0;
}
