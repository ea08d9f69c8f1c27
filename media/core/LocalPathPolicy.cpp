#include "media/core/LocalPathPolicy.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "framework/HostFileService.h"
#include "platform/FileDialogs.h"

namespace Avcore {
namespace {

constexpr int kStoragePathKeys = 8;

bool IsInside(const std::string& path, const std::string& base) {
    if (base.empty() || path.compare(0, base.size(), base) != 0) {
        return false;
    }
    return path.size() == base.size() || base.back() == '/' || path[base.size()] == '/';
}

std::vector<std::string> PermittedBases(const Partsdeck::ICustomerInfoSet* customer) {
    std::vector<std::string> bases;
    if (customer != nullptr && !customer->GetStoragePathKey.empty() && !customer->GetStoragePath.empty()) {
        for (int index = 0; index < kStoragePathKeys; ++index) {
            const char* key = customer->GetStoragePathKey(index);
            const char* folder = key == nullptr || *key == '\0' ? nullptr : customer->GetStoragePath(key);
            if (folder != nullptr && *folder != '\0') {
                bases.push_back(CanonicalLocalPath(folder));
            }
        }
    }
    for (const std::string& chosen : platform::FileDialogs::chosenPaths()) {
        bases.push_back(CanonicalLocalPath(chosen));
    }
    return bases;
}

}  // namespace

std::string CanonicalLocalPath(const std::string& path) {
    if (path.empty()) {
        return "";
    }
    std::error_code error;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(Foundation::HostFileService::NormalizePath(path.c_str()), error);
    if (error) {
        return "";
    }
    std::string text = canonical.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool IsPermittedLocalPath(const Partsdeck::ICustomerInfoSet* customer, const std::string& path) {
    const std::string wanted = CanonicalLocalPath(path);
    if (wanted.empty() || wanted.front() != '/') {
        return false;
    }
    for (const std::string& base : PermittedBases(customer)) {
        if (IsInside(wanted, base)) {
            return true;
        }
    }
    return false;
}

}  // namespace Avcore
