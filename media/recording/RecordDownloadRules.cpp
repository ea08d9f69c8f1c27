#include "media/recording/RecordDownloadRules.h"

#include <json/json.h>

#include "framework/ComponentHelpers.h"
#include "media/players/ProductField.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr double kMinFreeMiB = 819.2;

}  // namespace

bool MayBackUp(const Partsdeck::ICustomerInfoSet* customer, int device) {
    if (customer == nullptr || customer->HasDeviceAuthority.empty()) {
        return false;
    }
    return customer->HasDeviceAuthority(device, "Backup") ||
           customer->HasDeviceAuthority(device, "AuthBackup");
}

bool IsSpaceCheckedProduct(const Partsdeck::ICustomerInfoSet* customer) {
    return IsProductField(customer, "Camera") || IsProductField(customer, "ZORA");
}

bool ReportIfDiskFull(const ComponentContext& context, uint64_t freeBytes, const std::string& path) {
    if (static_cast<double>(freeBytes >> 20) >= kMinFreeMiB) {
        return false;
    }
    Json::Value params;
    params["path"] = path;
    Foundation::FirePageEvent(&context, "RecordDiskFull", params);
    return true;
}

bool ReportIfDiskFull(const ComponentContext& context, const std::string& folder) {
    return ReportIfDiskFull(context, GetDiskFreeBytes(folder.c_str()), folder);
}

void FireDownloadError(const ComponentContext& context, int type, int state, unsigned int requestID) {
    Json::Value params;
    params["type"] = type;
    params["state"] = state;
    params["id"] = requestID;
    // Page event "DownLoadError" {type, state, id}: a download failed (no params when an HTTP download broke off).
    Foundation::FirePageEvent(&context, "DownLoadError", params);
}

void FireDownloadPos(const ComponentContext& context, int permille, int speed, unsigned int requestID) {
    Json::Value params;
    params["percent"] = permille / 10;
    params["speed"] = speed;
    params["id"] = requestID;
    // Page event "DownloadPos" {percent, speed, id}: how far the download id is and its speed (kilobytes a second).
    Foundation::FirePageEvent(&context, "DownloadPos", params);
}

}  // namespace Avcore
