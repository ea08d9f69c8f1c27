// Fuzz target: any byte sequence fed to the frame reader, whole and split at a point chosen by the
// input, must give the same result without crashing or growing past its limits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "webservice/CPayloadScrambler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/CWebSocketReader.h"

namespace {

// Feeds the same input to two readers with equal limits, once in one call and once cut in two, and
// traps when the result, the decoded messages, the ping count or the close code differ. Each run
// has its own sink, so nothing gathered in one shows up in the other. The second part is fed only
// while the first returned Continue, since a reader that has already ended must keep that result.
struct CollectingSink : HttpServer::CWebSocketReader::ISink {
    void OnMessage(bool isBinary, const uint8_t* payload, size_t length) override {
        messages.push_back(scrambler.Decode(payload, length));
    }
    void OnPing(const uint8_t*, size_t) override { ++pings; }
    HttpServer::CPayloadScrambler scrambler{HttpServer::CServiceConfig::kDefaultScrambleKey};
    std::vector<std::string> messages;
    int pings = 0;
};

constexpr size_t kFrameLimit = 1 << 16;
constexpr size_t kMessageLimit = 1 << 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using HttpServer::CWebSocketReader;
    CollectingSink whole;
    CWebSocketReader wholeReader(kFrameLimit, kMessageLimit);
    const auto wholeResult = wholeReader.Feed(data, size, whole);

    // The first byte picks the cut and stays part of the input: with size 10 and data[0] 25 the
    // cut is 25 % 11 = 3. The + 1 lets the cut fall at the very end, and the check for 0 keeps
    // data[0] from being read on empty input.
    const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    CollectingSink split;
    CWebSocketReader splitReader(kFrameLimit, kMessageLimit);
    auto splitResult = splitReader.Feed(data, cut, split);
    if (splitResult == CWebSocketReader::Result::Continue) {
        splitResult = splitReader.Feed(data + cut, size - cut, split);
    }
    if (wholeResult != splitResult || whole.messages != split.messages || whole.pings != split.pings ||
        wholeReader.CloseCode() != splitReader.CloseCode()) {
        __builtin_trap();
    }
    if (wholeReader.BufferedBytes() > size || wholeReader.AccumulatedBytes() > kMessageLimit) {
        __builtin_trap();
    }
    return 0;
}
