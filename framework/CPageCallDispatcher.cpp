#include "framework/CPageCallDispatcher.h"

#include <json/json.h>

#include <array>
#include <climits>
#include <cstring>

#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "platform/ComponentThread.h"

namespace Foundation {

namespace {

using ParamNameBuffer = std::array<char, kParamNameBufferSize>;

// The request's id as an int: null counts as 0, a real is cut; false for any other value.
bool ReadRequestId(const Json::Value& value, int& id) {
    if (value.isNull()) {
        id = 0;
        return true;
    }
    if (!value.isNumeric() || value.isBool()) {
        return false;
    }
    const double number = value.asDouble();
    if (!(number >= static_cast<double>(INT_MIN) && number <= static_cast<double>(INT_MAX))) {
        return false;
    }
    id = value.isInt() ? value.asInt() : static_cast<int>(number);
    return true;
}

const Json::Value* FindMember(const Json::Value& root, const char* name) {
    return root.find(name, name + std::strlen(name));
}

// A page request after its shape was checked.
struct Request {
    Json::Value root;
    std::string_view method;  // inside root
    int id = 0;
    Json::Value* params = nullptr;  // inside root
};

// Takes a parsed request; false for anything that is not {"method": string, "params": object or
// null, ...}.
bool ReadParsedRequest(Json::Value root, bool needsId, Request& request) {
    request.root = std::move(root);
    if (!request.root.isObject()) {
        return false;
    }
    const Json::Value* method = FindMember(request.root, "method");
    const Json::Value* params = FindMember(request.root, "params");
    const Json::Value* id = needsId ? FindMember(request.root, "id") : nullptr;
    if (method == nullptr || params == nullptr || (needsId && id == nullptr)) {
        return false;
    }
    // A number as "params" counts as none, as a null does (older pages and adaptors send 0).
    const bool numeric = params->isNumeric() && !params->isBool();
    if (!method->isString() || !(params->isObject() || params->isNull() || numeric)) {
        return false;
    }
    if (numeric) {
        *const_cast<Json::Value*>(params) = Json::Value();
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    method->getString(&begin, &end);
    request.method = std::string_view(begin, static_cast<size_t>(end - begin));
    request.params = const_cast<Json::Value*>(params);
    return !needsId || ReadRequestId(*id, request.id);
}

// Parses the text, then takes it as ReadParsedRequest does.
bool ReadRequest(const std::string& text, bool needsId, Request& request) {
    Json::Value root;
    return ParseJson(std::string_view(text), root) && ReadParsedRequest(std::move(root), needsId, request);
}

// The styled request text, for methods that read texts: written when first asked for, and again
// only after a rewrite.
class RequestText final : public IRequestText {
  public:
    RequestText(const Json::Value& root, std::string name) : root_(root), name_(std::move(name)) {}
    const char* MethodName() override { return name_.c_str(); }
    const char* Text() override {
        if (stale_) {
            text_ = WriteStyledJson(root_);
            stale_ = false;
        }
        return text_.c_str();
    }
    void Invalidate() { stale_ = true; }

  private:
    const Json::Value& root_;
    std::string name_;
    std::string text_;
    bool stale_ = true;
};

// Finds the first overload whose names and types accept the request; null when none does.
const MethodOverload* ChooseOverload(const MethodRegistry::Overloads& overloads, Request& request,
                                     bool idInParamsForLevel5, RequestText& text) {
    Json::Value& params = *request.params;
    int count = static_cast<int>(params.size());
    ParamNameBuffer names{};
    // The page's own parameters, for an overload of another level examined after a later one.
    const Json::Value own = params;
    bool idPut = false;
    for (const MethodOverload& overload : overloads) {
        const bool later = idInParamsForLevel5 && overload.level == kIdInParamsLevel;
        if (later && !idPut) {
            // Stays in the request for the later overloads examined after this one.
            if (params.isObject()) {
                params.removeMember("id");
            }
            params["id"] = request.id;
            count = static_cast<int>(params.size());
            idPut = true;
            text.Invalidate();
        } else if (!later && idPut) {
            // An overload of another level sees the parameters the page sent.
            params = own;
            count = static_cast<int>(params.size());
            idPut = false;
            text.Invalidate();
        }
        if (!overload.method->CheckParams(names.data(), count)) {
            continue;
        }
        if (overload.method->MatchParsedParams(count, params, text)) {
            return &overload;
        }
    }
    return nullptr;
}

// Runs the chosen overload; false when it failed while it ran (a method object answers false for a
// method that threw, and one that throws itself is caught here), which is logged with its name.
bool InvokeChosen(const MethodOverload& chosen, std::string_view name, int id, const Json::Value& params,
                  RequestText& text, ResultSink* sink) {
    bool invoked = false;
    try {
        invoked = chosen.method->InvokeParsed(id, params, text, sink);
    } catch (...) {
        invoked = false;
    }
    if (!invoked) {
        WriteLogLevel3("Foundation", "the page method " + std::string(name) + " failed while it ran",
                       __FILE__, __LINE__, "Foundation::CPageCallDispatcher");
    }
    return invoked;
}

}  // namespace

bool CPageCallDispatcher::RegisterMethod(const char* name, int level, IComInterface* method) {
    if (method == nullptr) {
        return false;
    }
    methods_.Register(name, level, method);
    return true;
}

bool CPageCallDispatcher::DispatchRequest(const std::string& requestText) {
    if (uninitialized_) {
        return false;
    }
    Json::Value root;
    if (!ParseJson(std::string_view(requestText), root)) {
        return false;
    }
    return DispatchParsedRequest(std::move(root));
}

bool CPageCallDispatcher::DispatchParsedRequest(Json::Value root) {
    if (uninitialized_) {
        return false;
    }
    try {
        Request request;
        if (!ReadParsedRequest(std::move(root), true, request)) {
            return false;
        }
        if (methods_.Empty() && !options_.replyWhenRegistryEmpty) {
            return false;
        }
        const MethodRegistry::Overloads* overloads = methods_.Find(request.method);
        if (overloads == nullptr) {
            SendExceptionReply(request.id);
            return false;
        }
        // A copy: an invoked method may register methods under this very name.
        const MethodRegistry::Overloads candidates = *overloads;
        RequestText text(request.root, std::string(request.method));
        const MethodOverload* chosen =
            ChooseOverload(candidates, request, options_.idInParamsForLevel5, text);
        // Nothing is invoked, and the page hears it: a call whose parameters fit no overload, by
        // their count, their names or their JSON types, is not left waiting for an answer.
        if (chosen == nullptr) {
            SendExceptionReply(request.id);
            return false;
        }
        ResultSink sink;
        if (!(options_.idInParamsForLevel5 && chosen->level == kIdInParamsLevel)) {
            sink = send_;
        }
        // A method that failed while it ran still answers a call that wanted a reply.
        if (!InvokeChosen(*chosen, request.method, request.id, *request.params, text, &sink) &&
            !sink.empty()) {
            SendExceptionReply(request.id);
        }
        return true;
    } catch (...) {
        // Nothing the page sends may end the component thread.
        return false;
    }
}

void CPageCallDispatcher::SendExceptionReply(int id) {
    Json::Value reply(Json::objectValue);
    reply["id"] = id;
    reply["ExceptionCode"] = 1;
    Send(WriteStyledJson(reply));
}

const char* CPageCallDispatcher::CallMethodSync(const char* requestText) {
    syncReply_.clear();
    if (requestText == nullptr) {
        return syncReply_.c_str();
    }
    try {
        Request request;
        if (!ReadRequest(requestText, false, request)) {
            return syncReply_.c_str();
        }
        const MethodRegistry::Overloads* overloads = methods_.Find(request.method);
        if (overloads == nullptr) {
            return syncReply_.c_str();
        }
        const MethodRegistry::Overloads candidates = *overloads;
        RequestText text(request.root, std::string(request.method));
        const MethodOverload* chosen = ChooseOverload(candidates, request, false, text);
        if (chosen == nullptr) {
            return syncReply_.c_str();
        }
        ResultSink sink(this, &CPageCallDispatcher::StoreSyncReply);
        // The older interface waits for its answer by design: its calls reach the synchronous
        // siblings of the methods that answer later.
        platform::ComponentThreadWaitAllowed waits("the older interface's synchronous call");
        // A method that failed while it ran answers "", as an unknown one does.
        if (!InvokeChosen(*chosen, request.method, 0, *request.params, text, &sink)) {
            syncReply_.clear();
        }
    } catch (...) {
        syncReply_.clear();
    }
    return syncReply_.c_str();
}

void CPageCallDispatcher::StoreSyncReply(const char* text) {
    syncReply_ = text != nullptr ? text : "";
}

void CPageCallDispatcher::Send(const std::string& text) {
    if (send_.empty()) {
        return;
    }
    send_(text.c_str());
}

}  // namespace Foundation
