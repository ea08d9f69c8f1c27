#pragma once
// The process-wide URL converter table of device web requests (see media/ptz/UrlConverter.h): a JSON
// value shared by the configuration-file requests and the CGI downloads, used on the component thread
// only, so it takes no lock.
#include <json/json.h>

namespace Avcore {

// The table; an empty object when it is first used and after each drop.
Json::Value& GetUrlConverterTable();

// Frees the table (on "localFuncOPExitSignal"); the next GetUrlConverterTable makes a new empty one.
void DropUrlConverterTable();

}  // namespace Avcore
