#pragma once
// The card reader component: the page opens a reader of a card type, polls it and hears each new
// card number. The reader is the launcher's: pages that open it share it (CSharedCardReader). An open timer
// of the timer service tries to open the reader every second until it is found; once it is open, a one-shot
// timer lets the reader settle for a second after its beep before reading starts (the component thread stays
// free meanwhile); while reading, a thread of the reader's own polls it every 120 ms for every page that
// reads (its report waits never hold the component thread), and a read timer of the same interval announces
// each new number it found once. Everything else runs on the component thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardreader/CCardReadThread.h"
#include "cardreader/ICardReaderFinder.h"
#include "cardreader/ICardReaderOP.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ITimerSet.h"

namespace CardIssuer {

class Badgereader {
  public:
    static constexpr std::uint64_t kOpenIntervalMs = 1000;
    static constexpr std::uint64_t kSettleMs = 1000;
    static constexpr std::uint64_t kReadIntervalMs = 120;

    explicit Badgereader(const ComponentContext* context);
    Badgereader(const Badgereader&) = delete;
    Badgereader& operator=(const Badgereader&) = delete;
    ~Badgereader();

    // Page methods.
    bool AsynchronousOpenCardIssuer(int cardType, const char* password, int pasm);
    bool CloseCardIssuer();
    bool AsynchronousReadCardNumber();
    bool StopReadCardNumber();
    bool ClearCardNumber();
    bool InitCardIssuer(int cardType, const char* password, int pasm);

    // Host signals.
    void OnImplComLoaded();
    void OnCommonComExit();

    // Timer handlers.
    int OnOpenTimer(std::uint64_t timerId);
    int OnSettleTimer(std::uint64_t timerId);
    int OnReadTimer(std::uint64_t timerId);

  private:
    bool TryOpenReader();
    std::uint64_t AddTimer(std::uint64_t intervalMs, int (Badgereader::*handler)(std::uint64_t));
    void KillTimer(std::uint64_t timerId);
    void KillIfRunning(std::uint64_t& timerId);
    void FireDetect(int code);
    void RegisterMethods();

    ComponentContext context_{};
    int cardType_ = 0;
    std::string password_;
    int pasm_ = 0;
    std::map<int, std::unique_ptr<ICardReaderFinder>> finders_;
    ICardReaderOP* operator_ = nullptr;  // process-wide, owned by its manager
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    std::uint64_t openTimer_ = 0;
    std::uint64_t settleTimer_ = 0;
    std::uint64_t readTimer_ = 0;
    bool opening_ = false;
    bool opened_ = false;
    bool joined_ = false;  // opened by joining another page's open reader
};

}  // namespace CardIssuer

FOUNDATION_TYPE_NAME(class, CardIssuer::Badgereader);
