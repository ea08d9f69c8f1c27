/*
 * Holds one JSON object in a function-local static pointer, made on demand; a reference from the
 * getter dangles once the drop has freed it.
 */
#include "media/recording/UrlConverterTable.h"

#include <memory>

namespace Avcore {
namespace {

std::unique_ptr<Json::Value>& Table() {
    static std::unique_ptr<Json::Value> table;
    return table;
}

}  // namespace

Json::Value& GetUrlConverterTable() {
    std::unique_ptr<Json::Value>& table = Table();
    if (!table) {
        table = std::make_unique<Json::Value>(Json::objectValue);
    }
    return *table;
}

void DropUrlConverterTable() {
    Table().reset();
}

}  // namespace Avcore
