#pragma once
// The operator of an opened card reader: the reader's commands and the card numbers it reads.
#include <string>

namespace CardIssuer {

class ICardReaderOP {
  public:
    virtual ~ICardReaderOP() = default;
    // Opens the reader through its manager; false when it cannot be opened.
    virtual bool Open() = 0;
    // Lets the reader beep.
    virtual bool Signal() = 0;
    // Asks the reader for its first card number.
    virtual bool StartRead() = 0;
    // One poll: `out` becomes the card on the reader when this poll brought one (or one that has not
    // changed); false when the reader is not open.
    virtual bool ReadNumber(std::string* out) = 0;
    // True when no reply is half collected.
    virtual bool IsIdle() = 0;
    virtual bool Reserved() = 0;
    virtual bool Close() = 0;
};

}  // namespace CardIssuer
