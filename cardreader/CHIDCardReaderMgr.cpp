/*
 * Finds the HID card reader by product name and opens and closes it through the functions of
 * HidDeviceModule, on behalf of an operator it creates itself. Init gives that operator delegates
 * back to OpenDevice and CloseDevice. Scan has to come before OpenDevice, because it sets
 * selectedDevice_, an index into the module's device table. CloseDevice drops that selection, so
 * reopening takes another Scan.
 */
#include "cardreader/CHIDCardReaderMgr.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "cardreader/CHIDCardOperator.h"
#include "cardreader/CreatorRegistry.h"
#include "cardreader/HidDeviceModule.h"

namespace CardIssuer {

namespace {

constexpr int kNameBufferBytes = 128;
// A report carries the report ID and one 8-byte piece of a frame.
constexpr int kShortestReport = 9;
constexpr int kHidCardType = 1;

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Registration stores only this function's address. Init looks up the operator's creator when the
// function is called, so the order of the static initialisers does not matter once loading has
// ended.
ICardReaderMgr* ProvideManager() {
    CHIDCardReaderMgr& manager = CHIDCardReaderMgr::Instance();
    manager.Init();
    return &manager;
}

[[maybe_unused]] const bool kRegistered =
    ManagerRegistry::Instance().Register(CHIDCardReaderMgr::kKind, &ProvideManager);

}  // namespace

CHIDCardReaderMgr& CHIDCardReaderMgr::Instance() {
    // Lives until the library is unloaded, and its operator with it.
    static CHIDCardReaderMgr manager;
    return manager;
}

bool CHIDCardReaderMgr::Configure(int /*cardType*/, const std::string* /*password*/, int /*pasm*/) {
    return true;
}

int CHIDCardReaderMgr::Scan(int /*cardType*/) {
    if (!readerNames_.empty()) {
        // OpenDevice refuses while no names are held, so names from an earlier scan mean a reader
        // may be open. It is closed before EnumerateReaders renumbers the table.
        CloseReader();
        deviceOpen_ = false;
        readerNames_.clear();
    }
    const int count = EnumerateReaders();
    selectedDevice_ = -2;
    char buffer[kNameBufferBytes] = {};
    for (int i = 0; i < count; ++i) {
        if (!GetProductName(i, buffer, kNameBufferBytes)) {
            continue;
        }
        // 128 copied characters may hold no terminator, so strnlen bounds the name.
        const std::string name = Lowered(std::string(buffer, strnlen(buffer, kNameBufferBytes)));
        if (name.find("card sender") != std::string::npos) {
            readerNames_.push_back(name);
            // A position in the device table, not in readerNames_: with matches at entries 0 and
            // 2, two names are kept and 2 is selected.
            selectedDevice_ = i;
        }
    }
    return readerNames_.empty() ? 0 : kKind;
}

ICardReaderOP* CHIDCardReaderMgr::GetOperator(int cardType, const std::string* /*password*/, int /*pasm*/) {
    auto found = operators_.find(cardType);
    return found == operators_.end() ? nullptr : found->second.get();
}

bool CHIDCardReaderMgr::Init() {
    if (initialised_) {
        return true;
    }
    if (OperatorRegistry::Creator create = OperatorRegistry::Instance().Find(kHidCardType);
        create != nullptr) {
        std::unique_ptr<ICardReaderOP> created(create());
        if (auto* hidOperator = dynamic_cast<CHIDCardOperator*>(created.get()); hidOperator != nullptr) {
            hidOperator->SetOpenDelegate(
                CHIDCardOperator::OpenDelegate(this, &CHIDCardReaderMgr::OpenDevice));
            hidOperator->SetCloseDelegate(
                CHIDCardOperator::CloseDelegate(this, &CHIDCardReaderMgr::CloseDevice));
        }
        operators_.emplace(kHidCardType, std::move(created));  // an existing entry stays
    }
    // Set even when no creator was registered; later calls then do not look again, and GetOperator
    // keeps returning null.
    initialised_ = true;
    return true;
}

bool CHIDCardReaderMgr::OpenDevice(int* inputLength, int* outputLength, int* featureLength) {
    if (readerNames_.empty() || selectedDevice_ < 0 || !OpenReader(selectedDevice_)) {
        return false;
    }
    GetEntryLengths(selectedDevice_, &inputLength_, &outputLength_, &featureLength_);
    if (inputLength_ < kShortestReport || outputLength_ < kShortestReport) {
        // Its reports cannot carry a frame's pieces.
        CloseReader();
        return false;
    }
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(inputLength_), 0);
    int read = 0;
    int error = 0;
    // A silent reader passes this trial read, because ReadReport returns true when its wait runs
    // out.
    if (!ReadReport(scratch.data(), inputLength_, &read, &error)) {
        return false;
    }
    deviceOpen_ = true;
    *inputLength = inputLength_;
    *outputLength = outputLength_;
    *featureLength = featureLength_;
    return true;
}

bool CHIDCardReaderMgr::CloseDevice() {
    if (!deviceOpen_) {
        return true;
    }
    CloseReader();
    inputLength_ = 0;
    outputLength_ = 0;
    featureLength_ = 0;
    selectedDevice_ = -2;
    deviceOpen_ = false;
    return true;
}

}  // namespace CardIssuer
