#pragma once
// Foundation::ISignal: a named signal holding delegates. Its virtual operations are the part of a
// signal that other libraries call; the owner emits through the concrete CSignalN.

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

    virtual ~ISignal() = default;
    virtual bool Connect(Any* handler, IDestructor* owner) = 0;
    virtual bool Disconnect(Any* handler) = 0;
};

}  // namespace Foundation
