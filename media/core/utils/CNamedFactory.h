#pragma once
// A process-wide table from a product name to the function that makes a new product of that name.
// Each product family (recording transcoders, record packagers, ...) has one instance, reached
// through its own accessor; products put their names in while the component loads, users ask for a
// new object by a name that a page, a device or a configuration gave them.
//
//   CRecordPackagerFactory().Register("dav", &CreateDavPackager);
//   std::unique_ptr<IRecordPackager> p(CRecordPackagerFactory().Create("dav", &context));
//
// Names are compared byte by byte. The table is filled before any component thread exists and
// only read afterwards, so it takes no lock.
#include <map>
#include <string>

namespace Avcore {

template <class Product, class... Arguments>
class CNamedFactory {
  public:
    // A creator hands the caller a new product (or null when it cannot make one).
    using Creator = Product* (*)(Arguments...);

    CNamedFactory() = default;
    CNamedFactory(const CNamedFactory&) = delete;
    CNamedFactory& operator=(const CNamedFactory&) = delete;

    // The last registration of a name wins; true when the pair is in the table.
    bool Register(const std::string& name, Creator creator) {
        creators_.erase(name);
        return creators_.emplace(name, creator).second;
    }

    // A new product of that name, owned by the caller; null for an unknown name.
    Product* Create(const std::string& name, Arguments... arguments) const {
        auto found = creators_.find(name);
        if (found == creators_.end() || found->second == nullptr) {
            return nullptr;
        }
        return found->second(arguments...);
    }

    bool Contains(const std::string& name) const { return creators_.count(name) != 0; }

  private:
    std::map<std::string, Creator> creators_;
};

}  // namespace Avcore
