#include "cardreader/Badgereader.h"

#include <json/json.h>

#include <mutex>

#include "cardreader/CSharedCardReader.h"
#include "cardreader/CreatorRegistry.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace CardIssuer {

namespace {

using SignalHandler = fastdelegate::FastDelegate0<>;

constexpr int kDetectNotFound = 1;
constexpr int kDetectOpened = 2;
constexpr int kDetectOpenFailed = 3;
constexpr int kNumberRead = 6;

}  // namespace

Badgereader::Badgereader(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(&context_, "ImplComLoaded",
                                  SignalHandler(this, &Badgereader::OnImplComLoaded));
    Foundation::ConnectHostSignal(&context_, "commonComExitSignal",
                                  SignalHandler(this, &Badgereader::OnCommonComExit));
    RegisterMethods();
}

Badgereader::~Badgereader() {
    CSharedCardReader::Instance().Leave(this);
    Foundation::DisconnectHostSignal(&context_, "ImplComLoaded",
                                     SignalHandler(this, &Badgereader::OnImplComLoaded));
    Foundation::DisconnectHostSignal(&context_, "commonComExitSignal",
                                     SignalHandler(this, &Badgereader::OnCommonComExit));
}

void Badgereader::RegisterMethods() {
    if (context_.RegisterMethod.empty()) {
        return;
    }
    using Foundation::MakeComMethod;
    // Page method "AsynchronousOpenCardIssuer": starts looking for a card reader of cardType (password and pasm for its cards); "DetectCardIssuer" tells when it is found and opened (a reader another page holds open is shared, left open for that page); true.
    context_.RegisterMethod(
        "AsynchronousOpenCardIssuer", 0,
        MakeComMethod(this, &Badgereader::AsynchronousOpenCardIssuer, "cardType", "password", "pasm"));
    // Page method "CloseCardIssuer": stops this page's reading and lets the reader go; it closes once no page holds it open; true.
    context_.RegisterMethod("CloseCardIssuer", 0, MakeComMethod(this, &Badgereader::CloseCardIssuer));
    // Page method "AsynchronousReadCardNumber": reads cards every moment, each new number sent as "ReadCardNumber" (to every page that reads the shared reader); false while no reader is open.
    context_.RegisterMethod("AsynchronousReadCardNumber", 0,
                            MakeComMethod(this, &Badgereader::AsynchronousReadCardNumber));
    // Page method "StopReadCardNumber": stops reading cards; true.
    context_.RegisterMethod("StopReadCardNumber", 0, MakeComMethod(this, &Badgereader::StopReadCardNumber));
    // Page method "ClearCardNumber": kept for older pages; nothing to clear; true.
    context_.RegisterMethod("ClearCardNumber", 0, MakeComMethod(this, &Badgereader::ClearCardNumber));
    // Page method "InitCardIssuer": sets the card type, password and pasm of the readers; false while no reader was found.
    context_.RegisterMethod(
        "InitCardIssuer", 0,
        MakeComMethod(this, &Badgereader::InitCardIssuer, "cardType", "password", "pasm"));
}

void Badgereader::OnImplComLoaded() {
    for (int kind : {1, 0, 2}) {
        FinderRegistry::Creator create = FinderRegistry::Instance().Find(kind);
        if (create != nullptr && finders_.find(kind) == finders_.end()) {
            finders_[kind].reset(create());
        }
    }
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
}

void Badgereader::OnCommonComExit() {
    CloseCardIssuer();
}

bool Badgereader::AsynchronousOpenCardIssuer(int cardType, const char* password, int pasm) {
    if (opening_) {
        CloseCardIssuer();
    }
    cardType_ = cardType;
    password_ = password == nullptr ? "" : password;
    pasm_ = pasm;
    opening_ = true;
    openTimer_ = AddTimer(kOpenIntervalMs, &Badgereader::OnOpenTimer);
    return true;
}

bool Badgereader::CloseCardIssuer() {
    KillIfRunning(readTimer_);
    KillIfRunning(openTimer_);
    KillIfRunning(settleTimer_);
    opening_ = false;
    opened_ = false;
    joined_ = false;
    // The reader stays open while another page holds it.
    CSharedCardReader::Instance().Leave(this);
    return true;
}

bool Badgereader::AsynchronousReadCardNumber() {
    if (!opened_) {
        return false;
    }
    KillIfRunning(readTimer_);
    CSharedCardReader::Instance().StopReading(this);
    readTimer_ = AddTimer(kReadIntervalMs, &Badgereader::OnReadTimer);
    // Without a timer service nothing would take what the polls read: then there are none.
    if (readTimer_ != 0 && operator_ != nullptr) {
        CSharedCardReader::Instance().StartReading(this, *operator_,
                                                   std::chrono::milliseconds(kReadIntervalMs));
    }
    return true;
}

bool Badgereader::StopReadCardNumber() {
    KillTimer(readTimer_);
    readTimer_ = 0;
    CSharedCardReader::Instance().StopReading(this);
    return true;
}

bool Badgereader::ClearCardNumber() {
    return true;
}

bool Badgereader::InitCardIssuer(int cardType, const char* password, int pasm) {
    if (operator_ == nullptr) {
        return false;
    }
    if (opening_) {
        CloseCardIssuer();
    }
    const std::string text = password == nullptr ? "" : password;
    for (auto& [kind, finder] : finders_) {
        finder->Configure(cardType, &text, pasm);
    }
    return true;
}

int Badgereader::OnOpenTimer(std::uint64_t timerId) {
    if (timerId != openTimer_) {
        return -1;
    }
    // Another page holds the reader open: this page reads it too, with no new scan or open.
    if (ICardReaderOP* held = CSharedCardReader::Instance().Join(this); held != nullptr) {
        operator_ = held;
        joined_ = true;
        settleTimer_ = AddTimer(kSettleMs, &Badgereader::OnSettleTimer);
        return -1;
    }
    if (!TryOpenReader()) {
        FireDetect(kDetectNotFound);
        return 1;
    }
    std::unique_lock<std::mutex> hold(CCardReadThread::ReaderLock());
    if (!operator_->Open()) {
        operator_->Close();
        hold.unlock();
        CloseCardIssuer();
        FireDetect(kDetectOpenFailed);
        return -1;
    }
    operator_->Signal();
    hold.unlock();
    CSharedCardReader::Instance().Hold(this, *operator_);
    // The reader settles for a second after its beep; the settle timer starts reading then.
    settleTimer_ = AddTimer(kSettleMs, &Badgereader::OnSettleTimer);
    return -1;
}

int Badgereader::OnSettleTimer(std::uint64_t timerId) {
    if (timerId != settleTimer_ || operator_ == nullptr) {
        return -1;
    }
    if (!joined_) {
        std::lock_guard<std::mutex> hold(CCardReadThread::ReaderLock());
        operator_->StartRead();
    }
    opened_ = true;
    FireDetect(kDetectOpened);
    return 0;
}

int Badgereader::OnReadTimer(std::uint64_t /*timerId*/) {
    for (const std::string& number : CSharedCardReader::Instance().TakeNumbers(this)) {
        Json::Value params;
        params["code"] = kNumberRead;
        params["number"] = number;
        // Page event "ReadCardNumber" {code, number}: a new card number read (code 6).
        Foundation::FirePageEvent(&context_, "ReadCardNumber", params);
    }
    return 1;
}

bool Badgereader::TryOpenReader() {
    // A stopped poll still waiting on the reader ends before the reader is opened anew; no page
    // holds it now (else this page would have joined).
    CSharedCardReader::Instance().EndStoppedPolls();
    std::lock_guard<std::mutex> hold(CCardReadThread::ReaderLock());
    if (operator_ != nullptr) {
        operator_->Close();
        operator_ = nullptr;
    }
    auto found = finders_.find(cardType_);
    if (found == finders_.end()) {
        return false;
    }
    const int kind = found->second->Detect(cardType_);
    if (kind == 0) {
        return false;
    }
    operator_ = found->second->GetOperator(kind, cardType_, &password_, pasm_);
    return operator_ != nullptr;
}

std::uint64_t Badgereader::AddTimer(std::uint64_t intervalMs, int (Badgereader::*handler)(std::uint64_t)) {
    if (!timers_ || timers_->AddTimer.empty()) {
        return 0;
    }
    const Partsdeck::ITimerSet::Handler delegate(this, handler);
    return timers_->AddTimer(intervalMs, &delegate);
}

void Badgereader::KillTimer(std::uint64_t timerId) {
    if (timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(timerId);
    }
}

void Badgereader::KillIfRunning(std::uint64_t& timerId) {
    if (timerId != 0) {
        KillTimer(timerId);
        timerId = 0;
    }
}

void Badgereader::FireDetect(int code) {
    Json::Value params;
    params["code"] = code;
    // Page event "DetectCardIssuer" {code}: the reader's state while opening: 1 not found yet (it keeps looking), 2 opened, 3 failed to open.
    Foundation::FirePageEvent(&context_, "DetectCardIssuer", params);
}

}  // namespace CardIssuer
