#pragma once
// The process-wide URL converter table of device web requests (see media/core/UrlConverter.h): a JSON
// value shared by the configuration-file requests and the CGI downloads. Every plugin of the process
// shares it, each from its own component thread: a caller holds LockUrlConverterTable() while it
// uses the table.
#include <json/json.h>

#include <mutex>

namespace Avcore {

// Held while the table is used.
std::unique_lock<std::mutex> LockUrlConverterTable();

// The table, under the caller's lock; an empty object when it is first used and after each drop.
Json::Value& GetUrlConverterTable();

// Frees the table (on "localFuncOPExitSignal"); the next GetUrlConverterTable makes a new empty one.
// Takes the lock itself.
void DropUrlConverterTable();

}  // namespace Avcore
