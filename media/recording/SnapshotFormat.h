#pragma once
// Snapshot format numbers: 1 to 5 JPEG with quality 100, 70, 50, 30 and 10; any other number BMP.
namespace Avcore {

inline bool IsJpegSnapshotFormat(int format) {
    return format >= 1 && format <= 5;
}

inline int JpegSnapshotQuality(int format) {
    constexpr int kQualities[] = {100, 70, 50, 30, 10};
    return IsJpegSnapshotFormat(format) ? kQualities[format - 1] : 0;
}

inline const char* SnapshotExtension(int format) {
    return IsJpegSnapshotFormat(format) ? "jpg" : "bmp";
}

}  // namespace Avcore
