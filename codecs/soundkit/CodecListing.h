#pragma once

#include <cstdint>

namespace Soundkit {

// What an adaptor calls in its codec library, in binding order (the version function first).
enum Role : int { kVersion, kInit, kSetup, kCode, kFlush, kRelease, kGetSize, kFrame, kRoleCount };

// Whether a call takes the library's handle H, its address &H, or is not made.
enum class HandleUse { None, Value, Address };

struct EntryPoint {
    Role role;
    const char* name;
};

// One codec and direction of the catalogue: its library, entry points and how they are called.
struct CodecListing {
    int32_t type;
    const char* key;             // in the library file configuration
    const char* defaultLibrary;  // file name, ".dll" as the configuration writes it
    const char* expectedVersion;
    EntryPoint entries[kRoleCount];
    int entryCount;
    HandleUse flush;
    HandleUse release;

    bool decoder() const { return (type & 1) != 0; }
};

// Null for a type without adaptor.
const CodecListing* FindCodecListing(int32_t type);
// "0" for every type without its own expected version.
const char* ExpectedVersion(int32_t type);
// The name before an adaptor's failure texts: its key, for G.711 the coding function's family.
const char* ErrorName(int32_t type);

}  // namespace Soundkit
