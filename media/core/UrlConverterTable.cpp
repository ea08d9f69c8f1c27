/*
 * Keeps one lazily made JSON object behind a mutex. The getter takes no lock itself, so its
 * reference is good only until the next drop, and the drop must not be called by a thread already
 * holding the lock.
 */
#include "media/core/UrlConverterTable.h"

#include <memory>

namespace Avcore {
namespace {

std::unique_ptr<Json::Value>& Table() {
    static std::unique_ptr<Json::Value> table;
    return table;
}

std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::unique_lock<std::mutex> LockUrlConverterTable() {
    return std::unique_lock<std::mutex>(TableMutex());
}

Json::Value& GetUrlConverterTable() {
    std::unique_ptr<Json::Value>& table = Table();
    if (!table) {
        table = std::make_unique<Json::Value>(Json::objectValue);
    }
    return *table;
}

void DropUrlConverterTable() {
    const std::unique_lock<std::mutex> lock = LockUrlConverterTable();
    Table().reset();
}

}  // namespace Avcore
