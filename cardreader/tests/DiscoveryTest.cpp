// Finding card readers among the HID devices: the usage test, the product name test, the last
// reader selected, the table's limit of ten entries, and a device that must be scanned again after
// it was closed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cardreader/CHIDCardReaderMgr.h"
#include "cardreader/HidDeviceModule.h"
#include "cardreader/tests/HidDevicesFile.h"

namespace {

using CardIssuer::CHIDCardReaderMgr;
using CardReaderTesting::HidDevice;

// Writes sets of simulated HID devices to a file and checks what the reader manager makes of them.
// DeviceSets supplies the table for DiscoveryTest, which compares the names, the chosen entry and
// the entry count after one scan. DeviceAccessTest starts from a single working reader and follows
// it through scan, open and close. The manager is one shared instance, so its state can carry over
// between tests; each test therefore writes its devices first and scans before it looks at or
// opens anything.
HidDevice Named(const std::string& path, const std::string& product, int usage = 1) {
    HidDevice device;
    device.path = path;
    device.product = product;
    device.usage = usage;
    return device;
}

struct DeviceSet {
    const char* name;
    std::vector<HidDevice> devices;
    // Counted whatever the product name: the "card-sender" device is one entry although it yields
    // no reader name.
    int entries;                     // devices that pass the usage test
    std::vector<std::string> names;  // readers found, lower case
    // Counts from 0 among the entries, not among `devices`: in UsageTwoIsNotEntered the reader is
    // the third device but entry 0, as the two before it are not entered.
    int selected;                    // entry chosen (-2: none)
};

// Tests are listed by the case's name.
void PrintTo(const DeviceSet& c, std::ostream* os) {
    *os << c.name;
}

std::vector<DeviceSet> DeviceSets() {
    std::vector<HidDevice> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back(Named("/dev/hid/r" + std::to_string(i), "Card Sender " + std::to_string(i)));
    }
    // The first ten of the twelve fill the table, so "Card Sender 10" and "Card Sender 11" are
    // left out and the last reader, entry 9, is selected.
    std::vector<std::string> tenNames;
    for (int i = 0; i < 10; ++i) {
        tenNames.push_back("card sender " + std::to_string(i));
    }
    // The product name would match and the usage is 1, so only the usage page keeps this device
    // out.
    HidDevice keyboard = Named("/dev/hid/kbd", "USB Card Sender keyboard");
    keyboard.usagePage = 1;
    // A name matches when it contains "card sender" in any letter case, so "Door card sender B"
    // counts, while a hyphen in place of the space does not.
    return {
        {"TwoReadersSelectTheLaterAndListBoth",
         {Named("/dev/hid/a", "Card Sender A"), Named("/dev/hid/b", "Door card sender B")},
         2,
         {"card sender a", "door card sender b"},
         1},
        {"UpperCaseNameMatches", {Named("/dev/hid/a", "USB CARD SENDER V2")}, 1, {"usb card sender v2"}, 0},
        {"HyphenatedNameDoesNotMatch", {Named("/dev/hid/a", "card-sender")}, 1, {}, -2},
        {"UsageTwoIsNotEntered",
         {Named("/dev/hid/two", "Card Sender", 2), keyboard, Named("/dev/hid/one", "Card Sender")},
         1,
         {"card sender"},
         0},
        {"TwelveMatchingDevicesEnterTen", twelve, 10, tenNames, 9},
        {"NoDevices", {}, 0, {}, -2},
    };
}

class DiscoveryTest : public ::testing::TestWithParam<DeviceSet> {
  protected:
    CardReaderTesting::HidDevicesFile file_;
};

TEST_P(DiscoveryTest, ScanFindsTheReadersOfTheSet) {
    const DeviceSet& set = GetParam();
    file_.Write(set.devices);
    CHIDCardReaderMgr& manager = CHIDCardReaderMgr::Instance();
    // Scan gives the kind only if some name matched; entries without a matching name still give 0.
    EXPECT_EQ(manager.Scan(1), set.names.empty() ? 0 : CHIDCardReaderMgr::kKind);
    EXPECT_EQ(manager.ReaderNames(), set.names);
    EXPECT_EQ(manager.SelectedDevice(), set.selected);
    EXPECT_EQ(CardIssuer::EnumerateReaders(), set.entries);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(DeviceSets, DiscoveryTest, ::testing::ValuesIn(DeviceSets()),
                         [](const ::testing::TestParamInfo<DeviceSet>& info) { return info.param.name; });

class DeviceAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HidDevice reader = CardReaderTesting::Reader("/dev/hid/reader", file_.CardFile("card"));
        file_.Write({reader});
    }
    // Runs after a failed assertion too, so a reader left open, as at the end of the first test
    // below, does not stay open in the shared manager.
    void TearDown() override { CHIDCardReaderMgr::Instance().CloseDevice(); }

    CardReaderTesting::HidDevicesFile file_;
};

TEST_F(DeviceAccessTest, OpenRightAfterCloseNeedsANewScan) {
    CHIDCardReaderMgr& manager = CHIDCardReaderMgr::Instance();
    int input = 0;
    int output = 0;
    int feature = 0;
    ASSERT_EQ(manager.Scan(1), CHIDCardReaderMgr::kKind);
    ASSERT_TRUE(manager.OpenDevice(&input, &output, &feature));
    EXPECT_EQ(input, 9);
    EXPECT_TRUE(platform::hid::SimulatedBus::Instance().IsOpenForReadWrite("/dev/hid/reader"));
    EXPECT_TRUE(manager.CloseDevice());
    EXPECT_FALSE(platform::hid::SimulatedBus::Instance().IsOpenForReadWrite("/dev/hid/reader"));
    // The earlier scan no longer serves once the device is closed: the open fails until Scan has
    // run again.
    EXPECT_FALSE(manager.OpenDevice(&input, &output, &feature));
    ASSERT_EQ(manager.Scan(1), CHIDCardReaderMgr::kKind);
    EXPECT_TRUE(manager.OpenDevice(&input, &output, &feature));
}

TEST_F(DeviceAccessTest, ReportsTooShortForAPieceAreRefusedAtOpen) {
    HidDevice reader = CardReaderTesting::Reader("/dev/hid/reader", file_.CardFile("card"));
    // Name and usage are unchanged, so the scan still finds the reader; the refusal comes from
    // OpenDevice, which must not leave the device open on the bus.
    reader.outputLength = 8;
    file_.Write({reader});
    CHIDCardReaderMgr& manager = CHIDCardReaderMgr::Instance();
    int input = 0;
    int output = 0;
    int feature = 0;
    ASSERT_EQ(manager.Scan(1), CHIDCardReaderMgr::kKind);
    EXPECT_FALSE(manager.OpenDevice(&input, &output, &feature));
    EXPECT_FALSE(platform::hid::SimulatedBus::Instance().IsOpenForReadWrite("/dev/hid/reader"));
}

TEST_F(DeviceAccessTest, AnUnpluggedReaderIsNotFound) {
    HidDevice reader = CardReaderTesting::Reader("/dev/hid/reader", file_.CardFile("card"));
    reader.unplugged = true;
    file_.Write({reader});
    EXPECT_EQ(CHIDCardReaderMgr::Instance().Scan(1), 0);
}

}  // namespace
