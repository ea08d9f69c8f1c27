#pragma once
// The operator of an opened HID card reader: it sends the reader's command frames in 8-byte pieces
// of output reports, gathers reply frames from input reports, checks and parses them and turns them
// into upper-case hexadecimal card numbers, repeating a number while the reader keeps it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cardreader/ICardReaderOP.h"
#include "framework/FastDelegate.h"

namespace CardIssuer {

class CHIDCardOperator final : public ICardReaderOP {
  public:
    using OpenDelegate = fastdelegate::FastDelegate3<int*, int*, int*, bool>;
    using CloseDelegate = fastdelegate::FastDelegate0<bool>;

    static constexpr std::uint8_t kNumberReply = 0x81;
    static constexpr std::uint8_t kUnchangedReply = 0x8C;
    static constexpr int kCollectionBytes = 512;

    bool Open() override;
    bool Signal() override;
    bool StartRead() override;
    bool ReadNumber(std::string* out) override;
    bool IsIdle() override { return collected_ == 0; }
    bool Reserved() override { return true; }
    bool Close() override;

    void SetOpenDelegate(const OpenDelegate& open) { open_ = open; }
    void SetCloseDelegate(const CloseDelegate& close) { close_ = close; }

    std::uint8_t EchoByte() const { return echo_; }
    std::uint8_t Status() const { return status_; }
    const std::string& LastNumber() const { return lastNumber_; }

  private:
    bool Ready() const { return opened_ && buffersAllocated_ && inputLength_ != 0; }
    void ReleaseBuffers();
    bool SendCommand(std::uint8_t command, std::uint8_t data);
    bool SendFrame(const std::uint8_t* frame, int length);
    bool ReadStep(std::string* current);
    void Collect(std::string* current);
    void Parse(int length, std::string* current);
    void TakeNumber(const std::string& current, std::string* out);

    bool opened_ = false;
    std::uint8_t echo_ = 0;
    std::uint8_t status_ = 0;
    OpenDelegate open_;
    CloseDelegate close_;
    int inputLength_ = 0;
    int outputLength_ = 0;
    int featureLength_ = 0;
    bool buffersAllocated_ = false;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    std::vector<std::uint8_t> feature_;
    int collected_ = 0;
    std::array<std::uint8_t, kCollectionBytes> collection_{};
    std::string lastNumber_;
};

}  // namespace CardIssuer
