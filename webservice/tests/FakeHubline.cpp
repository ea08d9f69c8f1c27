// A stand-in bus library for the export tests: answers every request at once and writes one line
// per export call into the file named by FAKE_HUBLINE_LOG, so a test can see their order.
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bus/HublineExports.h"
#include "framework/ComponentContext.h"

namespace {

void Note(const char* line) {
    const char* path = std::getenv("FAKE_HUBLINE_LOG");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

class FakePlugin final : public IPlugin {
  public:
    explicit FakePlugin(const PluginCallbacks& callbacks) : callbacks_(callbacks) {}
    int PostMessage(int isBinary, const char* text, int* length) override {
        Json::Value request;
        Json::Reader reader;
        if (isBinary != 0 || !reader.parse(text, request)) {
            return 0;
        }
        Json::Value reply;
        reply["id"] = request["id"];
        reply["result"] = true;
        const std::string textReply = Json::StyledWriter().write(reply);
        int replyLength = static_cast<int>(textReply.size());
        callbacks_.send(0, textReply.c_str(), &replyLength);
        return 0;
    }

  private:
    PluginCallbacks callbacks_;
};

}  // namespace

PP_EXPORT bool InitHubline() {
    Note("InitHubline");
    return true;
}

PP_EXPORT bool ClearHubline() {
    Note("ClearHubline");
    return true;
}

PP_EXPORT IPlugin* CreatePlugin(const PluginCallbacks* callbacks) {
    Note("CreatePlugin");
    return callbacks == nullptr ? nullptr : new FakePlugin(*callbacks);
}

PP_EXPORT void DestroyPlugin(IPlugin* plugin) {
    if (plugin == nullptr) {
        return;
    }
    Note("DestroyPlugin");
    delete plugin;
}
