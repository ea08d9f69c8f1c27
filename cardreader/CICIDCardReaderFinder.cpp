/*
 * Puts several reader managers behind one finder, trying them in a fixed order. Detect returns the
 * kind of the manager that found a reader, and the caller passes that kind to GetOperator to reach
 * the same manager again.
 */
#include "cardreader/CICIDCardReaderFinder.h"

#include "cardreader/CreatorRegistry.h"

namespace CardIssuer {

namespace {

ICardReaderFinder* CreateFinder() {
    return new CICIDCardReaderFinder();
}

[[maybe_unused]] const bool kRegistered = FinderRegistry::Instance().Register(0, &CreateFinder) &&
                                          FinderRegistry::Instance().Register(1, &CreateFinder);

}  // namespace

CICIDCardReaderFinder::CICIDCardReaderFinder() {
    // This order is the order Detect asks in. Kinds without a creator, or whose creator gives
    // null, are left out, so the loops below need no null check.
    for (int kind : {3, 2}) {
        if (ManagerRegistry::Creator provide = ManagerRegistry::Instance().Find(kind); provide != nullptr) {
            if (ICardReaderMgr* manager = provide(); manager != nullptr) {
                managers_.push_back(manager);
            }
        }
    }
}

bool CICIDCardReaderFinder::Configure(int cardType, const std::string* password, int pasm) {
    for (ICardReaderMgr* manager : managers_) {
        manager->Configure(cardType, password, pasm);
    }
    return true;
}

int CICIDCardReaderFinder::Detect(int cardType) {
    for (ICardReaderMgr* manager : managers_) {
        // Later managers are not scanned after a hit. A scan has side effects: the HID manager
        // closes the reader it found before.
        if (const int kind = manager->Scan(cardType); kind != 0) {
            return kind;
        }
    }
    return 0;
}

ICardReaderOP* CICIDCardReaderFinder::GetOperator(int kind, int cardType, const std::string* password,
                                                  int pasm) {
    for (ICardReaderMgr* manager : managers_) {
        if (manager->GetKind() == kind) {
            return manager->GetOperator(cardType, password, pasm);
        }
    }
    return nullptr;
}

}  // namespace CardIssuer
