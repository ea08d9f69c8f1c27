#include "webservice/CHttpRequstHandler.h"

#include <ctime>
#include <string_view>
#include <utility>

#include "webservice/CServiceConfig.h"
#include "webservice/StreamSend.h"

namespace HttpServer {

CHttpRequstHandler::CHttpRequstHandler(Foundation::CSharedPtr<IHttpSteam> stream,
                                       const CServiceConfig& config, int servicePort)
    : stream_(std::move(stream)), screen_(config, servicePort), sendTimeoutMs_(config.sendTimeoutMs) {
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
    if (data == nullptr || length == nullptr || *length <= 0 || data[0] == '\0') {
        return 0;
    }
    const std::string_view request(data, static_cast<size_t>(*length));
    std::string reply;
    if (!screen_.Answer(request, reply)) {
        reply = pictures_.Serve(request, std::time(nullptr));
    }
    sendData(reply.data(), static_cast<int>(reply.size()));
    return 0;
}

int CHttpRequstHandler::sendData(const char* reply, int length) {
    if (!stream_ || reply == nullptr || length <= 0) {
        return -1;
    }
    return SendAll(*stream_, reply, static_cast<size_t>(length), sendTimeoutMs_) ? length : -1;
}

}  // namespace HttpServer
