#pragma once
// A library-wide map from a kind to the function that creates an object of that kind, filled by
// static initialisers as the library loads. Registering a kind again replaces its creator.
#include <map>

#include "cardreader/ICardReaderFinder.h"
#include "cardreader/ICardReaderMgr.h"
#include "cardreader/ICardReaderOP.h"

namespace CardIssuer {

template <class Product>
class CreatorRegistry {
  public:
    using Creator = Product* (*)();

    // Created on first use, so registrations from any static initialiser find it; it goes with the
    // library.
    static CreatorRegistry& Instance() {
        static CreatorRegistry registry;
        return registry;
    }

    bool Register(int kind, Creator creator) {
        creators_[kind] = creator;
        return true;
    }
    // The creator of `kind`; null when none is registered.
    Creator Find(int kind) const {
        auto found = creators_.find(kind);
        return found == creators_.end() ? nullptr : found->second;
    }

  private:
    CreatorRegistry() = default;
    std::map<int, Creator> creators_;
};

using FinderRegistry = CreatorRegistry<ICardReaderFinder>;
using ManagerRegistry = CreatorRegistry<ICardReaderMgr>;
using OperatorRegistry = CreatorRegistry<ICardReaderOP>;

}  // namespace CardIssuer
