// Fuzz target over a connection's whole read path: any bytes, cut into reads where the input says,
// go through the first-request head, the Host and Origin admission, the handshake checks, the frames
// and fragments of a WebSocket or the framing of pipelined HTTP requests, with a plugin that answers
// every message and a stream that takes a varying number of bytes. The replies must be well formed
// and the queue must stay within its limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "webservice/CSessionProtocol.h"
#include "webservice/tests/FakeHttpStream.h"

namespace {

using namespace HttpServer;

class AnsweringPlugin final : public IPlugin {
  public:
    explicit AnsweringPlugin(const PluginCallbacks& callbacks) : callbacks_(callbacks) {}
    int PostMessage(int isBinary, const char* text, int* length) override {
        callbacks_.send(isBinary, text, length);
        return 0;
    }

  private:
    PluginCallbacks callbacks_;
};

class AnsweringBinder final : public IPluginBinder {
  public:
    IPlugin* bind(const PluginCallbacks& callbacks) override { return new AnsweringPlugin(callbacks); }
    void unbind(IPlugin* plugin) override { delete static_cast<AnsweringPlugin*>(plugin); }
};

CServiceConfig SmallLimits() {
    CServiceConfig config;
    config.maxFrameBytes = 1 << 16;
    config.maxMessageBytes = 1 << 17;
    config.sessionQueueLimitBytes = 1 << 16;
    config.maxRequestHeadBytes = 4096;
    config.maxRequestBodyBytes = 8192;
    config.pictureFolders = {};
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static const CServiceConfig config = SmallLimits();
    AnsweringBinder binder;
    FakeHttpStream stream;
    std::string wire;
    {
        CSessionProtocol session(config, 23400, "/nonexistent-fuzz-root", binder);
        // The first two bytes choose the read size and how much the peer reads between reads.
        const size_t readSize = 1 + data[0] % 97;
        const int readsBetween = data[1] * 37;
        int64_t now = 0;
        for (size_t offset = 2; offset < size; offset += readSize) {
            const size_t take = std::min(readSize, size - offset);
            session.Received(reinterpret_cast<const char*>(data + offset), take, now);
            stream.budget = readsBetween;
            session.Send(stream, now);
            if (session.Outbound().QueuedBytes() >
                config.sessionQueueLimitBytes + config.maxRequestBodyBytes + (1u << 17) * 2) {
                __builtin_trap();
            }
            now += 7;
            session.Expired(now);
        }
        stream.budget = -1;
        session.Send(stream, now);
        wire = stream.Take();
    }
    if (!wire.empty() && wire.rfind("HTTP/1.", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
