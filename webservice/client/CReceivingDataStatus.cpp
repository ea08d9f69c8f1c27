#include "webservice/client/CReceivingDataStatus.h"

#include <cstring>
#include <string_view>

#include "webservice/client/CHttpClient.h"
#include "webservice/client/DigestAuth.h"

namespace HttpServer {
namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusFound = 302;
constexpr int kStatusUnauthorized = 401;

// What a sink's answer means: negative failure, 0 complete, positive more wanted.
int SinkVerdict(int answer, bool& done) {
    if (answer < 0) {
        return CHttpClient::kCodeReceiveFailed;
    }
    done = answer == 0;
    return CHttpClient::kCodeOk;
}

}  // namespace

CReceivingDataStatus::CReceivingDataStatus(CHttpClient& client) : client_(client) {}

void CReceivingDataStatus::clear() {
    std::memset(buffer_.data(), 0, buffer_.size());
    count_ = 0;
}

void CReceivingDataStatus::enter() {
    done_ = false;
    code_ = CHttpClient::kCodeOk;
    phase_ = kNew;
    clear();
    client_.watch(CHttpClient::kMaskReadExcept, client_.replyLimit());
}

int CReceivingDataStatus::onOutput() {
    return code_ = CHttpClient::kCodeReceiveFailed;
}

int CReceivingDataStatus::onException() {
    return code_ = CHttpClient::kCodeExceptionInReceive;
}

int CReceivingDataStatus::onTimeout() {
    return code_ = CHttpClient::kCodeReceiveFailed;
}

int CReceivingDataStatus::onInput() {
    if (phase_ == kNew) {
        clear();
        phase_ = kHeader;
    }
    code_ = phase_ == kHeader ? readHeader() : readBody();
    if ((done_ || code_ != CHttpClient::kCodeOk) && client_.stream()->isOpen()) {
        client_.unwatch(CHttpClient::kMaskAll);
    }
    return code_;
}

int CReceivingDataStatus::readHeader() {
    if (count_ + kReadSize > kReceiveSize) {
        return CHttpClient::kCodeReceiveFailed;
    }
    const int got = client_.stream()->recv(buffer_.data() + count_, kReadSize);
    if (got < 0) {
        return CHttpClient::kCodeReceiveFailed;
    }
    count_ += got;
    const std::string_view received(buffer_.data(), static_cast<size_t>(count_));
    if (received.find("\r\n\r\n") == std::string_view::npos) {
        return CHttpClient::kCodeOk;
    }
    return onHeaderComplete();
}

int CReceivingDataStatus::onHeaderComplete() {
    const std::string_view received(buffer_.data(), static_cast<size_t>(count_));
    switch (ParseStatusCode(received)) {
        case kStatusOk: {
            const int answer = client_.deliver(buffer_.data(), count_);
            clear();
            const int code = SinkVerdict(answer, done_);
            if (code == CHttpClient::kCodeOk && !done_) {
                phase_ = kBody;
            }
            return code;
        }
        case kStatusUnauthorized:
            client_.keepChallenge(buffer_.data(), count_);
            return CHttpClient::kCodeUnauthorized;
        case kStatusFound:
            client_.setRedirectPort(RedirectPort(received));
            return CHttpClient::kCodeRedirect;
        default:
            // Never handed to the sink: the reply collects until the peer closes or the buffer fills.
            return CHttpClient::kCodeOk;
    }
}

int CReceivingDataStatus::readBody() {
    clear();
    const int got = client_.stream()->recv(buffer_.data(), kReadSize);
    if (got < 0) {
        return CHttpClient::kCodeReceiveFailed;
    }
    if (got == 0) {
        // Nothing arrived (a TLS record still incomplete): a sink must not take that for the end.
        return CHttpClient::kCodeOk;
    }
    const int answer = client_.deliver(buffer_.data(), got);
    clear();
    return SinkVerdict(answer, done_);
}

void CReceivingDataStatus::reportResult(int progress) {
    if (code_ == CHttpClient::kCodeOk) {
        return;
    }
    client_.report(progress, code_, buffer_.data());
}

}  // namespace HttpServer
