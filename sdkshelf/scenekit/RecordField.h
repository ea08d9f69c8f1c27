#pragma once
// One JSON member of a record and where its value lies in the record's bytes.
#include <vector>

namespace Scenekit {

enum class FieldKind {
    Int32,         // a JSON integer
    Byte,          // a JSON boolean (or integer) held in one byte
    Double,        // a JSON number held as a little-endian double
    Text,          // a JSON string, NUL-terminated in `room` bytes (longer texts are cut)
    Point,         // [x, y] as two int32
    Polygon,       // [[x, y], ...]: count at countOffset, points at offset, at most `room`
    PolygonArray,  // [polygon, ...]: count at countOffset, polygons of 244 bytes `stride` apart
    RecordArray,   // [object, ...]: count at countOffset (-1: none kept), items `stride` apart
};

struct RecordField {
    const char* key;
    FieldKind kind;
    int offset;
    int countOffset = -1;
    int room = 0;
    int stride = 0;
    const std::vector<RecordField>* itemFields = nullptr;
};

using RecordLayout = std::vector<RecordField>;

}  // namespace Scenekit
