#pragma once
// Small synchronisation helpers.

// Interlocked exchange of a 32-bit value; returns the value before.
inline int AtomicExchange(int* target, int value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// Closes a descriptor when it is set and forgets it.
void HandleClose(int& descriptor);
