#pragma once
// The finder the component keeps per card type: its managers (kinds 3 and 2 as the manager registry
// has them; here the HID manager only) are asked in order to detect a reader and for its operator.
#include <string>
#include <vector>

#include "cardreader/ICardReaderFinder.h"
#include "cardreader/ICardReaderMgr.h"

namespace CardIssuer {

class CICIDCardReaderFinder final : public ICardReaderFinder {
  public:
    CICIDCardReaderFinder();

    bool Configure(int cardType, const std::string* password, int pasm) override;
    int Detect(int cardType) override;
    ICardReaderOP* GetOperator(int kind, int cardType, const std::string* password, int pasm) override;

  private:
    // Not owned: managers live as long as the library.
    std::vector<ICardReaderMgr*> managers_;
};

}  // namespace CardIssuer
