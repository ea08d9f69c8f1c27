#pragma once
// The conversions of every command, between our JSON texts and the records.

namespace Scenekit {

// 1 with the record filled; 0 (the record untouched) for a missing argument, an unknown command,
// a record smaller than the command fills, a text that is no JSON of the command, or counts
// above the record's room. `extra`, when given, receives the number of items converted.
int ParseCommand(const char* command, const char* json, void* record, int recordSize, int* extra);
// 1 with the NUL-terminated JSON text in jsonOut; 0 (jsonOut untouched) for a missing argument, an
// unknown command, a record smaller than the command reads, or a text that does not fit.
int PacketCommand(const char* command, const void* record, int recordSize, char* jsonOut, int jsonOutSize);

}  // namespace Scenekit
