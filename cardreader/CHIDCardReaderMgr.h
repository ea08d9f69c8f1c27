#pragma once
// The manager of HID card readers, one per process: it scans the HID devices for readers (usage
// page 0xFF00, usage 1, "card sender" in the product name), selects the last one found, owns the
// reader's operator and opens and closes the device for it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardreader/ICardReaderMgr.h"
#include "cardreader/ICardReaderOP.h"

namespace CardIssuer {

class CHIDCardReaderMgr final : public ICardReaderMgr {
  public:
    static constexpr int kKind = 2;

    // The one manager of the process.
    static CHIDCardReaderMgr& Instance();

    CHIDCardReaderMgr(const CHIDCardReaderMgr&) = delete;
    CHIDCardReaderMgr& operator=(const CHIDCardReaderMgr&) = delete;

    int GetKind() override { return kKind; }
    bool Configure(int cardType, const std::string* password, int pasm) override;
    int Scan(int cardType) override;
    ICardReaderOP* GetOperator(int cardType, const std::string* password, int pasm) override;

    // Creates the operator of card type 1 on the first call; true.
    bool Init();
    // The operator's delegates: open the selected reader (its report lengths out) and close it.
    bool OpenDevice(int* inputLength, int* outputLength, int* featureLength);
    bool CloseDevice();

    const std::vector<std::string>& ReaderNames() const { return readerNames_; }
    int SelectedDevice() const { return selectedDevice_; }
    bool DeviceOpen() const { return deviceOpen_; }

  private:
    CHIDCardReaderMgr() = default;
    ~CHIDCardReaderMgr() = default;

    // Owned here (the operator goes when the library is unloaded, not before).
    std::map<int, std::unique_ptr<ICardReaderOP>> operators_;
    bool initialised_ = false;
    bool deviceOpen_ = false;
    std::vector<std::string> readerNames_;
    int selectedDevice_ = -2;
    int inputLength_ = 0;
    int outputLength_ = 0;
    int featureLength_ = 0;
};

}  // namespace CardIssuer
