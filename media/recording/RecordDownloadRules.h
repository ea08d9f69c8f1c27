#pragma once
// What the record downloads ask of the customer facts and tell the page alike, whether the record
// comes through the device SDK or the device's own HTTP interface.
#include <cstdint>
#include <string>

#include "framework/ComponentContext.h"
#include "interfaces/ICustomerInfoSet.h"

namespace Avcore {

// The backup right ("Backup" or "AuthBackup") on the device; false without customer facts.
bool MayBackUp(const Partsdeck::ICustomerInfoSet* customer, int device);

// Camera and ZORA products check the free disk space and are polled.
bool IsSpaceCheckedProduct(const Partsdeck::ICustomerInfoSet* customer);

// True, with "RecordDiskFull" sent for `path`, when less than 819.2 MiB are free.
bool ReportIfDiskFull(const ComponentContext& context, uint64_t freeBytes, const std::string& path);
// The same for the free space of the folder's own file system.
bool ReportIfDiskFull(const ComponentContext& context, const std::string& folder);

// "DownLoadError" {type, state, id}.
void FireDownloadError(const ComponentContext& context, int type, int state, unsigned int requestID);
// "DownloadPos" {percent, speed, id}, the percent from the per mille.
void FireDownloadPos(const ComponentContext& context, int permille, int speed, unsigned int requestID);

}  // namespace Avcore
