#pragma once
// The simulated HID devices of a test: a devices file in a folder of its own below the test's
// temporary folder, named by HID_DEVICES while the object lives, with the card files of its readers.
// The file is replaced in one step, so the simulation never reads half of it.
#include <json/json.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/JsonText.h"
#include "platform/RunFolder.h"
#include "platform/hid/SimulatedBus.h"

namespace CardReaderTesting {

struct HidDevice {
    std::string path;
    std::string product = "USB Card Sender";
    int usagePage = 0xFF00;
    int usage = 1;
    int inputLength = 9;
    int outputLength = 9;
    int featureLength = 9;
    std::string kind;  // "cardReader" for a simulated reader
    std::string cardFile;
    bool silent = false;
    bool unplugged = false;
    bool failWrites = false;

    Json::Value ToJson() const {
        Json::Value entry;
        entry["path"] = path;
        entry["product"] = product;
        entry["usagePage"] = usagePage;
        entry["usage"] = usage;
        entry["inputReportLength"] = inputLength;
        entry["outputReportLength"] = outputLength;
        entry["featureReportLength"] = featureLength;
        entry["kind"] = kind;
        entry["cardFile"] = cardFile;
        entry["silent"] = silent;
        entry["unplugged"] = unplugged;
        entry["failWrites"] = failWrites;
        return entry;
    }
};

// A simulated reader at `path` whose card lies in `cardFile`.
inline HidDevice Reader(const std::string& path, const std::string& cardFile) {
    HidDevice device;
    device.path = path;
    device.kind = "cardReader";
    device.cardFile = cardFile;
    return device;
}

class HidDevicesFile {
  public:
    HidDevicesFile() {
        file_ = (folder_ / "hid.json").string();
        Write({});
        ::setenv("HID_DEVICES", file_.c_str(), 1);
        platform::hid::SimulatedBus::Instance().Reset();
    }
    HidDevicesFile(const HidDevicesFile&) = delete;
    HidDevicesFile& operator=(const HidDevicesFile&) = delete;
    ~HidDevicesFile() {
        ::unsetenv("HID_DEVICES");
        platform::hid::SimulatedBus::Instance().Reset();
    }

    void Write(const std::vector<HidDevice>& devices) {
        Json::Value root;
        root["devices"] = Json::Value(Json::arrayValue);
        for (const HidDevice& device : devices) {
            root["devices"].append(device.ToJson());
        }
        Replace(file_, Foundation::WriteFastJson(root));
    }

    // The path of a card file of this folder.
    std::string CardFile(const std::string& name) const { return (folder_ / name).string(); }
    void PresentCard(const std::string& cardFile, const std::string& hex) { Replace(cardFile, hex); }
    void RemoveCard(const std::string& cardFile) { Replace(cardFile, ""); }

  private:
    static void Replace(const std::string& path, const std::string& text) {
        const std::string temporary = path + ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
        }
        std::filesystem::rename(temporary, path);
    }

    const platform::RunFolder own_{"hid"};
    const std::filesystem::path& folder_ = own_.Path();
    std::string file_;
};

}  // namespace CardReaderTesting
