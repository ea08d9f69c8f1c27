// Fuzz target: a device's replies to the file manager: downloads whole and in pieces, uploads whole
// and in pieces. The input is the device's replies in order, split at zero bytes; the device answers
// each request with the next one (the last again when they run out), and within a reply a byte 0x01
// ends the text and begins the binary part it sends along. After a budget of requests the device
// answers no more, so that a download in pieces ends. No reply may make the manager read or write past
// a buffer, nor leave it asking without end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/CRemoteFileManager.h"
#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "platform/ComponentThread.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;
using TransmitBinary = Partsdeck::IRemoteDeviceMgrSet::TransmitBinary;

constexpr int kRequestBudget = 24;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

struct Reply {
    std::string text;
    std::string binary;
};

std::vector<Reply> RepliesOf(const uint8_t* data, size_t size) {
    std::vector<Reply> replies;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            const std::string piece(reinterpret_cast<const char*>(data) + start, i - start);
            const size_t cut = piece.find('\x01');
            replies.push_back(cut == std::string::npos ? Reply{piece, ""}
                                                       : Reply{piece.substr(0, cut), piece.substr(cut + 1)});
            start = i + 1;
        }
    }
    return replies;
}

// The device: the replies in order, then silence.
class ScriptedDevice {
  public:
    explicit ScriptedDevice(std::vector<Reply> replies) : replies_(std::move(replies)) {}

    void Bind(Partsdeck::IRemoteDeviceMgrSet& set) {
        set.TransmitInfoOf.bind(this, &ScriptedDevice::TransmitInfoOf);
        set.TransmitInfoExOf.bind(this, &ScriptedDevice::TransmitInfoExOf);
    }

  private:
    const Reply* Next() {
        if (asked_ >= kRequestBudget || replies_.empty()) {
            return nullptr;
        }
        const Reply& reply = replies_[std::min<size_t>(asked_, replies_.size() - 1)];
        ++asked_;
        return &reply;
    }
    static void CopyText(const std::string& text, char* out, int room) {
        if (out == nullptr || room <= 0) {
            return;
        }
        const size_t length = std::min(text.size(), static_cast<size_t>(room) - 1);
        std::memcpy(out, text.data(), length);
        out[length] = '\0';
    }
    bool TransmitInfoOf(int, const char* request, char* out, int room, int) {
        Check(request != nullptr);
        const Reply* reply = Next();
        if (reply == nullptr) {
            return false;
        }
        CopyText(reply->text, out, room);
        return true;
    }
    bool TransmitInfoExOf(int, const char* request, char* out, int room, const void* data, int length,
                          TransmitBinary* binary, int) {
        Check(request != nullptr && length >= 0 && (length == 0 || data != nullptr));
        // Reads every byte sent, so that the address checker sees a length past the data.
        volatile unsigned sum = 0;
        for (int i = 0; i < length; ++i) {
            sum = sum + static_cast<const uint8_t*>(data)[i];
        }
        const Reply* reply = Next();
        if (reply == nullptr) {
            return false;
        }
        CopyText(reply->text, out, room);
        if (binary != nullptr) {
            const size_t copied =
                std::min(reply->binary.size(), static_cast<size_t>(std::max(0, binary->size)));
            std::memcpy(binary->buffer, reply->binary.data(), copied);
            binary->size = static_cast<int32_t>(copied);
        }
        return true;
    }

    std::vector<Reply> replies_;
    int asked_ = 0;
};

struct Customer {
    const char* Protocol() { return "Protocol2"; }
};

const fs::path& Scratch() {
    static const fs::path folder = [] {
        const fs::path made = platform::RunFolder::OfTheProcess("device-file-reply-fuzz");
        std::ofstream(made / "upload.jpg", std::ios::binary) << std::string(100, 'u');
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& scratch = Scratch();
    Foundation::CHostRegistries registries;
    ComponentContext context{};
    registries.FillContext(context);
    Foundation::CSignal0<> loaded;
    Foundation::CSignal0<> initialised;
    registries.Signals().RegisterSignal("ImplComLoaded", &loaded);
    registries.Signals().RegisterSignal("PluginInitializedSignal", &initialised);
    auto deviceSet = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries);
    ScriptedDevice device(RepliesOf(data, size));
    device.Bind(*deviceSet);
    auto customer = HostTesting::RegisterEmptySet<Partsdeck::ICustomerInfoSet>(registries);
    Customer network;
    customer->GetNetProtocolType.bind(&network, &Customer::Protocol);
    auto fileSet = HostTesting::RegisterEmptySet<Partsdeck::IRemoteFileManagerSet>(registries);
    {
        Devlink::CRemoteFileManager manager(&context);
        loaded.Emit();
        initialised.Emit();
        Check(!fileSet->DownloadFile.empty());
        const std::string upload = (scratch / "upload.jpg").string();
        fileSet->DownloadFile(1, "/remote/whole.jpg", (scratch / "whole.jpg").c_str());
        fileSet->DownloadPiece(1, "/remote/pieces.bin", (scratch / "pieces.bin").c_str());
        fileSet->UploadFile(1, upload.c_str(), "/remote/", "up.jpg");
        fileSet->SubcontractUploadFile(1, upload.c_str(), "/remote/", "up.jpg", 16, nullptr);
    }
    registries.ClearInterfaces();
    // The logouts the release posted to the device workers end before this input's device goes.
    platform::WorkersInFlight::WaitIdle(5000);
    return 0;
}
