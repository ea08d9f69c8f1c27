// Costs on the WebSocket path per message: scrambled base64 both ways, frame reading, and the
// first-request parse.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "webservice/CPayloadScrambler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/CWebSocketReader.h"
#include "webservice/HttpRequestHead.h"
#include "webservice/WebSocketFrame.h"

namespace {

using namespace HttpServer;

// Adding up the lengths gives the frame benchmark a result to observe, so that the reads cannot be
// optimized away as unused.
struct NullSink : CWebSocketReader::ISink {
    void OnMessage(bool, const uint8_t*, size_t length) override { bytes += length; }
    void OnPing(const uint8_t*, size_t) override {}
    size_t bytes = 0;
};

void BM_EncodeOutgoing(benchmark::State& state) {
    CPayloadScrambler scrambler(CServiceConfig::kDefaultScrambleKey);
    const std::string message(static_cast<size_t>(state.range(0)), 'j');
    for (auto _ : state) {
        auto payload = scrambler.Encode(reinterpret_cast<const uint8_t*>(message.data()), message.size());
        benchmark::DoNotOptimize(payload.data());
    }
    // Counts message bytes, not encoded ones, so the rate compares directly with
    // BM_DecodeIncoming.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodeOutgoing)->Arg(256)->Arg(4096)->Arg(65536);

void BM_DecodeIncoming(benchmark::State& state) {
    CPayloadScrambler scrambler(CServiceConfig::kDefaultScrambleKey);
    const std::string message(static_cast<size_t>(state.range(0)), 'j');
    // Encoded once before the timed loop, so only Decode is measured.
    const auto payload = scrambler.Encode(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    for (auto _ : state) {
        auto decoded = scrambler.Decode(payload.data(), payload.size());
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecodeIncoming)->Arg(256)->Arg(4096)->Arg(65536);

void BM_ReadMaskedFrames(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> frame;
    AppendFrameHeader(frame, kOpText, size);
    // AppendFrameHeader writes unmasked headers, so the mask bit is set by hand in the second
    // byte, which carries it in every length form: for 4096 this turns 7E into FE, for 65536 it
    // turns 7F into FF.
    frame[1] |= 0x80;
    frame.insert(frame.end(), {1, 2, 3, 4});
    // The payload is stored as if already masked: 'x' (0x78) unmasks to 79, 7A, 7B, 7C in turn,
    // all ASCII, so the text message is valid UTF-8.
    frame.resize(frame.size() + size, 'x');
    NullSink sink;
    // One reader serves all iterations of a run; each pass feeds one whole frame with FIN set, so
    // no message stays open between passes.
    CWebSocketReader reader(8u << 20, 16u << 20);
    for (auto _ : state) {
        reader.Feed(frame.data(), frame.size(), sink);
    }
    benchmark::DoNotOptimize(sink.bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadMaskedFrames)->Arg(128)->Arg(4096)->Arg(65536);

void BM_ParseFirstRequest(benchmark::State& state) {
    const std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:23400\r\nConnection: Upgrade\r\nPragma: no-cache\r\n"
        "Cache-Control: no-cache\r\nUser-Agent: Mozilla/5.0\r\nUpgrade: websocket\r\nOrigin: "
        "http://127.0.0.1:8080\r\n"
        "Sec-WebSocket-Version: 13\r\nAccept-Encoding: gzip, deflate, br\r\nAccept-Language: "
        "en-US,en;q=0.9\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n\r\n";
    for (auto _ : state) {
        auto key = ParseWebSocketKey(request.c_str());
        auto host = FindHeaderValue(request, "Host");
        benchmark::DoNotOptimize(key.data());
        // Dereferencing host relies on the Host header in the request above, and 23400 repeats the
        // port written there, so the two must be changed together.
        benchmark::DoNotOptimize(IsLoopbackHostForPort(*host, 23400));
    }
}
BENCHMARK(BM_ParseFirstRequest);

}  // namespace

BENCHMARK_MAIN();
