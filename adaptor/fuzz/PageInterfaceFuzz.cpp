// Fuzz target: what the adaptor of the older page interface reads. The input is four texts split at
// the first three zero bytes:
//   a current event as a component sends it, translated to older listener calls and texts;
//   a reply of a current method, whose "result" is read as the older method expects it;
//   a JSON text of shape data, renamed member by member as the shape editor and the older page
//   name them;
//   an older page call {"method", "params"}, run through the adaptor's objects.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adaptor/MemberRenaming.h"
#include "adaptor/TranslatedCall.h"
#include "adaptor/tests/AdaptorHost.h"
#include "framework/JsonText.h"
#include "framework/tests/FuzzInput.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

using HostTesting::SplitAtZeros;

// The adaptor's objects on one host for the whole run, as a page of the older interface uses them.
AdaptorTesting::AdaptorHost& Host() {
    static AdaptorTesting::AdaptorHost* host = [] {
        auto* made = new AdaptorTesting::AdaptorHost;
        made->CreateAdaptor();
        made->CreatePlayback();
        made->CreateRegionClip();
        made->CreateVideoAnalyse();
        made->Start();
        made->SetWebType("gen4.0");
        return made;
    }();
    return *host;
}

void ReadReply(const std::string& reply) {
    const Foundation::Any result = Tilebridge::ReadReplyResult(reply);
    Tilebridge::ResultAsBool(result);
    Tilebridge::ResultAsInt(result);
    Tilebridge::ResultAsText(result);
    Tilebridge::ResultIsZero(result);
}

void RenameShape(const std::string& text) {
    const Tilebridge::RenameTable toEditor = {{"HorizontalLineShape", "Horizontal"},
                                              {"", "PixelRectangle"},
                                              {"Rect", "Rectangle"},
                                              {"Polygon", "Polygon"},
                                              {"arrow", "LineShape"},
                                              {"Crossline", "LineShape"}};
    const std::string renamed = Tilebridge::RenameFirstMember(text, toEditor);
    Json::Value object;
    if (renamed != text) {
        Check(Foundation::ParseJson(renamed, object) && object.isObject());  // renamed means it was an object
    }
}

void CallOlderMethod(AdaptorTesting::AdaptorHost& host, const std::string& text) {
    Json::Value call;
    if (!Foundation::ParseJson(text, call) || !call.isObject() || !call["method"].isString()) {
        return;
    }
    host.Call(call["method"].asString(), call["params"]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AdaptorTesting::AdaptorHost& host = Host();
    const std::vector<std::string> texts = SplitAtZeros(data, size, 4);
    host.SendPageText(texts[0].c_str());
    ReadReply(texts[1]);
    RenameShape(texts[2]);
    CallOlderMethod(host, texts[3]);
    host.tasks.Pump();
    host.ClearListened();
    host.ClearSyncRequests();
    host.ClearPageTexts();
    return 0;
}
