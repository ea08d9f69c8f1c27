/*
 * Turns one request into a queued reply: the screen service is asked first, and what it declines
 * goes to the picture service. Both kinds of reply, and raw bytes from sendMsg, go through the
 * outbound queue.
 */
#include "webservice/CHttpRequstHandler.h"

#include <ctime>
#include <string_view>
#include <utility>

#include "webservice/CServiceConfig.h"

namespace HttpServer {

CHttpRequstHandler::CHttpRequstHandler(COutboundQueue& outbound, const CServiceConfig& config,
                                       int servicePort)
    : outbound_(outbound), screen_(config, servicePort) {
    pictures_.SetPictureFolders(config.pictureFolders);
}

bool CHttpRequstHandler::setRootPath(const char* folder) {
    pictures_.SetRootPath(folder == nullptr ? "" : folder);
    return true;
}

void CHttpRequstHandler::sendMsg(int flag, const char* data, int* length) {
    if (data == nullptr || length == nullptr || *length <= 0) {
        return;
    }
    sendData(data, *length);
}

int CHttpRequstHandler::handleMsg(const char* data, int* length) {
    // Returns 0 here as after a reply, so the caller cannot tell that nothing was queued.
    if (data == nullptr || length == nullptr || *length <= 0 || data[0] == '\0') {
        return 0;
    }
    const std::string_view request(data, static_cast<size_t>(*length));
    std::string reply;
    if (screen_.Answer(request, reply)) {
        outbound_.Push(std::move(reply));
        return 0;
    }
    CPictureService::Reply picture = pictures_.Prepare(request, std::time(nullptr));
    // Head and open file go in one push, so no other reply lands between them.
    outbound_.Push(std::move(picture.head), false, std::move(picture.file));
    return 0;
}

int CHttpRequstHandler::sendData(const char* reply, int length) {
    if (reply == nullptr || length <= 0) {
        return -1;
    }
    // The bytes are copied, so the caller may reuse its buffer.
    const auto queued = outbound_.Push(std::string(reply, static_cast<size_t>(length)));
    return queued == COutboundQueue::PushResult::Queued ? length : -1;
}

}  // namespace HttpServer
