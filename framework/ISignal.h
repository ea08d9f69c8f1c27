#pragma once
// Foundation::ISignal: a named signal holding delegates. Its virtual operations are the part of a
// signal that other libraries call; the owner emits through the concrete CSignalN.
//
// A list that names the signal (the host's signal registry) notes itself in the signal, and the
// signal tells it when it is destroyed, so that no connect or disconnect by name reaches a signal
// that is gone, whatever order its owner and the others go in. Listing, unlisting and destruction
// happen on the component thread, as the registry's own operations do.
#include <algorithm>
#include <vector>

namespace Foundation {

class Any;

class ISignal {
public:
    // Told when the owner's connection ends.
    class IDestructor {
    public:
        virtual ~IDestructor() = default;
        virtual void Notify() = 0;
    };

    // A list that names signals.
    class IListing {
    public:
        // The signal is being destroyed: drop it everywhere in the list.
        virtual void ForgetSignal(ISignal* signal) = 0;

    protected:
        ~IListing() = default;
    };

    ISignal() = default;
    ISignal(const ISignal&) = delete;
    ISignal& operator=(const ISignal&) = delete;
    virtual ~ISignal() {
        std::vector<IListing*> listings;
        listings.swap(listings_);
        for (IListing* listing : listings) {
            listing->ForgetSignal(this);
        }
    }
    virtual bool Connect(Any* handler, IDestructor* owner) = 0;
    virtual bool Disconnect(Any* handler) = 0;

    // One call for each time a list enters the signal, and one for each time it removes it.
    void NoteListedBy(IListing* listing) { listings_.push_back(listing); }
    void NoteUnlistedBy(IListing* listing) {
        auto found = std::find(listings_.begin(), listings_.end(), listing);
        if (found != listings_.end()) {
            listings_.erase(found);
        }
    }

private:
    std::vector<IListing*> listings_;
};

}  // namespace Foundation
