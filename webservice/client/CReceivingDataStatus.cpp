/*
 * Reads the reply event by event. Each readable event goes to readHeader until the blank line has
 * arrived, then to readBody if the sink wants more. onHeaderComplete picks the outcome from the
 * status: a 200 feeds the sink, a 401 or 302 leaves its details with the client, the rest fail
 * with a text. code_ and done_ carry the outcome to isFinished and reportResult, and buffer_
 * doubles as the store for the head and as the result's text.
 */
#include "webservice/client/CReceivingDataStatus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "webservice/client/CHttpClient.h"
#include "webservice/client/DigestAuth.h"
#include "webservice/client/ReplyHead.h"

namespace HttpServer {
namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusFound = 302;
constexpr int kStatusUnauthorized = 401;

// What a sink's answer means: negative failure, 0 complete, positive more wanted.
int SinkVerdict(int answer, bool& done) {
    // done is left alone on a failure, so a failed sink never counts as a finished request.
    if (answer < 0) {
        return CHttpClient::kCodeReceiveFailed;
    }
    done = answer == 0;
    return CHttpClient::kCodeOk;
}

}  // namespace

CReceivingDataStatus::CReceivingDataStatus(CHttpClient& client) : client_(client) {}

void CReceivingDataStatus::clear() {
    // Clears the spare last byte too, so buffer_ reads as an empty text afterwards.
    std::memset(buffer_.data(), 0, buffer_.size());
    count_ = 0;
}

void CReceivingDataStatus::enter() {
    done_ = false;
    code_ = CHttpClient::kCodeOk;
    phase_ = kNew;
    clear();
    client_.watch(CHttpClient::kMaskReadExcept, client_.replyLimit());
    // The head has one limit for all of it: a byte now and then does not stretch it.
    client_.holdHeadDeadline(std::min(client_.replyLimit(), kHeadTimeLimitUs));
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
        // kHeader is set before the first read, so a head that comes in several events is
        // collected instead of being cleared each time.
        phase_ = kHeader;
    }
    code_ = phase_ == kHeader ? readHeader() : readBody();
    // Once the outcome is known, no further event may reach this state. A stream that is closed
    // already has nothing to unwatch.
    if ((done_ || code_ != CHttpClient::kCodeOk) && client_.stream()->isOpen()) {
        client_.unwatch(CHttpClient::kMaskAll);
    }
    return code_;
}

int CReceivingDataStatus::readHeader() {
    // Keeps a full read inside the buffer. A head still incomplete is refused above 65536 bytes,
    // so a read starts at 65536 at most and ends by 65536 + 204800 = 270336.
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
        // The limit is tested only while the blank line is missing, because body bytes that came
        // along with a complete head are part of count_ as well.
        return count_ > kHeadSize ? refuse("the reply's head is longer than the client reads")
                                  : static_cast<int>(CHttpClient::kCodeOk);
    }
    client_.releaseHeadDeadline();
    return onHeaderComplete();
}

int CReceivingDataStatus::refuse(const std::string& why) {
    clear();
    // Leaves at least one zero byte behind the text, which is cut if it is too long.
    const size_t length = std::min(why.size(), buffer_.size() - 1);
    std::memcpy(buffer_.data(), why.data(), length);
    return CHttpClient::kCodeReceiveFailed;
}

int CReceivingDataStatus::onHeaderComplete() {
    const std::string_view received(buffer_.data(), static_cast<size_t>(count_));
    // The 4 takes in the blank line itself. find cannot fail here, as readHeader calls this only
    // after finding it.
    const size_t headLength = received.find("\r\n\r\n") + 4;
    const ReplyHead head = ReadReplyHead(received.substr(0, headLength));
    if (!head.error.empty()) {
        return refuse(head.error);
    }
    switch (head.status) {
        case kStatusOk: {
            // The caller reads the head as the client read it, then the body bytes that came with it.
            std::string delivered = head.normalized;
            delivered.append(received.substr(headLength));
            const int answer = client_.deliver(delivered.data(), static_cast<int>(delivered.size()));
            // The sink has had its bytes from the copy, so the buffer can go; a sink failure is
            // then reported with an empty text.
            clear();
            const int code = SinkVerdict(answer, done_);
            if (code == CHttpClient::kCodeOk && !done_) {
                phase_ = kBody;
            }
            return code;
        }
        case kStatusUnauthorized:
            // The buffer stays filled here, so a challenge that ends the request is reported with
            // the device's reply as its text.
            client_.keepChallenge(buffer_.data(), count_);
            return CHttpClient::kCodeUnauthorized;
        case kStatusFound:
            client_.setRedirectPort(RedirectPort(received));
            return CHttpClient::kCodeRedirect;
        default:
            // A status the client does not handle ends with its head: the body is never waited for.
            return refuse("the device answered " + std::to_string(head.status));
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
    // The sink alone decides when the body is complete; no length is counted here.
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
