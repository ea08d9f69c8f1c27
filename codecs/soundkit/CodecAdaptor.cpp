// The six operations every adaptor offers the front, common to all codecs; what differs per codec
// lies in its catalogue entry, its configuration step and its coding step.
#include "codecs/soundkit/CodecAdaptor.h"

#include <array>
#include <cstdio>
#include <new>
#include <utility>

#include "codecs/soundkit/CodecCoding.h"
#include "codecs/soundkit/CodecLibrary.h"
#include "codecs/soundkit/CodecSetup.h"
#include "codecs/soundkit/Diagnostics.h"

namespace Soundkit {

namespace {

// A null slot and an empty slot both give null, so the operations need one test for either. DeInit
// empties the slot, which makes a second DeInit answer -2.
CodecInstance* InstanceAt(void** instance) {
    return instance == nullptr ? nullptr : static_cast<CodecInstance*>(*instance);
}

// The entry is an untyped pointer, so the listing's HandleUse must match the library function's
// real signature: Address passes the handle's address, any other use but None passes the handle
// itself. A missing entry counts as success.
int32_t CallWithHandle(CodecInstance& c, Role role, HandleUse use) {
    void* entry = c.entry[role];
    if (entry == nullptr || use == HandleUse::None) {
        return 0;
    }
    if (use == HandleUse::Address) {
        return reinterpret_cast<int32_t (*)(void**)>(entry)(c.HandleAddress());
    }
    return reinterpret_cast<int32_t (*)(void*)>(entry)(c.Handle());
}

// Answers -1 for null arguments, lack of memory or a refused library name, and 1 when loading or
// the library's init fails. The caller's slot is written only on success; on each later failure
// the instance is deleted here.
int32_t InitInstance(const CodecListing& listing, void** instance, AUDIO_CODEC_Config* config) {
    if (instance == nullptr || config == nullptr) {
        return -1;
    }
    auto* c = new (std::nothrow) CodecInstance;
    if (c == nullptr) {
        return -1;
    }
    c->listing = &listing;
    if (ChooseLibraryName(*c, *config) != 0) {
        delete c;
        return -1;
    }
    // G.711 has no init call: it loads its library when it is configured.
    if (listing.type > 3) {
        if (!LoadCodecLibrary(*c, *config)) {
            delete c;
            return 1;
        }
        auto init = c->Entry<int32_t (*)(void**)>(kInit);
        if (init(c->HandleAddress()) != 0) {
            ErrorHeader(ErrorName(listing.type));
            std::fputs("It is failed to init!!!\n", stderr);
            delete c;
            return 1;
        }
        if (listing.type == 28 || listing.type == 29) {
            Mark("04");
        }
    }
    *instance = c;
    return 0;
}

// The init slot of a node has no type parameter, so each type gets its own function. The listing
// is used without a null test because FillCodecNode installs InitOf only for types that have one.
template <int32_t Type>
int32_t InitOf(void** instance, AUDIO_CODEC_Config* config) {
    return InitInstance(*FindCodecListing(Type), instance, config);
}

const char* GetVersion(void** instance) {
    CodecInstance* c = InstanceAt(instance);
    if (c == nullptr || c->entry[kVersion] == nullptr) {
        return "";
    }
    const char* text = c->Entry<const char* (*)()>(kVersion)();
    return text == nullptr ? "" : text;
}

int32_t Configure(void** instance, AUDIO_CODEC_Config* config) {
    CodecInstance* c = InstanceAt(instance);
    if (c == nullptr || config == nullptr) {
        return -2;
    }
    if (config->buf_mode == 3 && c->configured == 1) {
        // Only the front asks, for the buffer it owns from now on: the cap of every delivery follows.
        const int32_t r = OutputSize(*c, config->inLen, config->outLen);
        // Only buf_mode 1 takes its limit from here, and only after OutputSize succeeded;
        // otherwise the old limit stays.
        if (r == 0 && c->buf_mode == 1) {
            c->limit = config->outLen;
        }
        return r;
    }
    return ConfigureCodec(*c, *config);
}

int32_t Encode(void** instance, AudioBuf* in, AudioBuf* out) {
    CodecInstance* c = InstanceAt(instance);
    if (c == nullptr || in == nullptr || out == nullptr || c->configured == 0) {
        return -2;
    }
    return EncodeCodec(*c, *in, *out);
}

int32_t Decode(void** instance, const uint8_t* data, int32_t length, AudioBuf* out) {
    CodecInstance* c = InstanceAt(instance);
    // Null data is refused even with length 0, so a caller that takes held Vorbis output with an
    // empty call must still pass a pointer.
    if (c == nullptr || data == nullptr || out == nullptr || c->configured == 0) {
        return -2;
    }
    return DecodeCodec(*c, data, length, *out);
}

int32_t Flush(void** instance) {
    CodecInstance* c = InstanceAt(instance);
    if (c == nullptr) {
        return -2;
    }
    const int32_t r = CallWithHandle(*c, kFlush, c->listing->flush);
    // Only negative answers are failures. Types 30 and 31 turn them all into -1, the others pass
    // the library's code on. Gathered output is kept on failure and dropped on success.
    if (r < 0) {
        ErrorHeader(ErrorName(c->type()));
        if (c->type() == 30 || c->type() == 31) {
            std::fputs("flush failed!!!\n", stderr);
            return -1;
        }
        std::fputs("Flush failed!!!\n", stderr);
        return r;
    }
    c->acc.Drop();
    c->vorbis_full = false;
    return 0;
}

int32_t DeInit(void** instance) {
    CodecInstance* c = InstanceAt(instance);
    if (c == nullptr) {
        return -2;
    }
    // The release function lies in the library that the delete below unloads, so it has to be
    // called first.
    if (c->codec != nullptr) {
        CallWithHandle(*c, kRelease, c->listing->release);
    }
    delete c;  // unloads the library and frees the buffers
    *instance = nullptr;
    return 0;
}

// Expands 0 to 69 into a table in which entry n is InitOf<n>, so that a run-time type can pick its
// function: type 67 gets InitOf<67>.
template <size_t... Types>
constexpr std::array<int32_t (*)(void**, AUDIO_CODEC_Config*), sizeof...(Types)> MakeInits(
    std::index_sequence<Types...>) {
    return {&InitOf<static_cast<int32_t>(Types)>...};
}

}  // namespace

bool FillCodecNode(int32_t type, CodecNode& node) {
    static constexpr auto kInits = MakeInits(std::make_index_sequence<70>());
    // The node is cleared and given its type before the lookup, so a type without a listing still
    // carries its id beside empty slots.
    node = CodecNode{};
    node.type = type;
    if (FindCodecListing(type) == nullptr) {
        return false;
    }
    node.Audio_Codec_Init = kInits[static_cast<size_t>(type)];
    node.Audio_Codec_GetVersion = GetVersion;
    node.Audio_Codec_Config = Configure;
    node.Audio_Codec_Encode = Encode;
    node.Audio_Codec_Decode = Decode;
    node.Audio_Codec_Flush = Flush;
    node.Audio_Codec_DeInit = DeInit;
    return true;
}

}  // namespace Soundkit
