#pragma once
// A family of card readers: it finds them, selects one and hands out its operator. Managers are
// process-wide and never deleted through this interface.
#include <string>

#include "cardreader/ICardReaderOP.h"

namespace CardIssuer {

class ICardReaderMgr {
  public:
    virtual int GetKind() = 0;
    virtual bool Configure(int cardType, const std::string* password, int pasm) = 0;
    // Its kind when it found at least one reader, else 0.
    virtual int Scan(int cardType) = 0;
    // The operator for the card type; null when it has none.
    virtual ICardReaderOP* GetOperator(int cardType, const std::string* password, int pasm) = 0;

  protected:
    ~ICardReaderMgr() = default;
};

}  // namespace CardIssuer
