#pragma once
// What the component keeps per card type: it asks its managers to detect a reader and to hand out
// the reader's operator.
#include <string>

#include "cardreader/ICardReaderOP.h"

namespace CardIssuer {

class ICardReaderFinder {
  public:
    virtual ~ICardReaderFinder() = default;
    virtual bool Configure(int cardType, const std::string* password, int pasm) = 0;
    // The kind of the first manager that found a reader; 0 when none did.
    virtual int Detect(int cardType) = 0;
    virtual ICardReaderOP* GetOperator(int kind, int cardType, const std::string* password, int pasm) = 0;
};

}  // namespace CardIssuer
