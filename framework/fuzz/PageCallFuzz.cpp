// Fuzz target: any text as a page call into the dispatcher, as the bus and the page host pass them
// on, over overloads of every parameter kind. The first byte picks the host's options; the rest is
// the request. Whatever the dispatcher sends back must be one JSON object.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/CComMethod.h"
#include "framework/CPageCallDispatcher.h"
#include "framework/JsonText.h"

namespace {

struct Component {
    // Wraps: a number beyond an int arrives as the largest one.
    int Add(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
    bool Name(const char* text) { return text != nullptr; }
    std::string Echo(std::string text) { return text; }
    // Finite: the JSON reader refuses the 1e+9999 the writer gives for an infinity (a browser reads it).
    double Scale(double value, float factor, bool round) {
        const double scaled = round ? value : value * factor;
        return std::isfinite(scaled) ? scaled : 0.0;
    }
    long long Wide(long long value, unsigned int count) { return count == 0 ? 0 : value; }
    bool Window(Json::Value params) { return params.isObject(); }
    bool WithId(int value, int id) { return value == id; }
    const char* Version() { return "1.0"; }
};

struct Replies {
    void Send(const char* text) {
        Json::Value reply;
        if (text == nullptr || !Foundation::ParseJson(text, reply) || !reply.isObject()) {
            __builtin_trap();
        }
    }
};

void RegisterAll(Foundation::CPageCallDispatcher& dispatcher, Component& component) {
    using Foundation::MakeComMethod;
    dispatcher.RegisterMethod("Add", 0, MakeComMethod(&component, &Component::Add, "a", "b"));
    dispatcher.RegisterMethod("Add", 1, MakeComMethod(&component, &Component::Name, "a"));
    dispatcher.RegisterMethod("Echo", 0, MakeComMethod(&component, &Component::Echo, "text"));
    dispatcher.RegisterMethod("Scale", 0,
                              MakeComMethod(&component, &Component::Scale, "value", "factor", "round"));
    dispatcher.RegisterMethod("Wide", 0, MakeComMethod(&component, &Component::Wide, "value", "count"));
    dispatcher.RegisterMethod("Window", 0, MakeComMethod(&component, &Component::Window, "params"));
    dispatcher.RegisterMethod("WithId", 5, MakeComMethod(&component, &Component::WithId, "value", "id"));
    dispatcher.RegisterMethod("GetVersion", 0, MakeComMethod(&component, &Component::Version));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static Component component;
    static Replies replies;
    Foundation::CPageCallDispatcher::Options options;
    options.replyWhenRegistryEmpty = (data[0] & 1) != 0;
    options.idInParamsForLevel5 = (data[0] & 2) != 0;
    Foundation::CPageCallDispatcher dispatcher(
        Foundation::CPageCallDispatcher::TextSink(&replies, &Replies::Send), options);
    if ((data[0] & 4) == 0) {
        RegisterAll(dispatcher, component);
    }
    const std::string request(reinterpret_cast<const char*>(data + 1), size - 1);
    dispatcher.DispatchRequest(request);
    const char* sync = dispatcher.CallMethodSync(request.c_str());
    if (sync == nullptr) {
        __builtin_trap();
    }
    dispatcher.ClearMethods();
    return 0;
}
