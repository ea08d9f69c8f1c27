#pragma once
// 8-bit planes (width x height bytes, rows packed) and I420 frames (Y, then U, then V at half size):
// rotations, mirrors and nearest-neighbour scaling, in place. Every operation answers false and
// changes nothing for a null buffer or a size below 1.
namespace Avcore {

bool RotatePlaneClockwise(unsigned char* plane, int width, int height);
bool RotatePlaneCounterClockwise(unsigned char* plane, int width, int height);
bool MirrorPlane(unsigned char* plane, int width, int height);
bool FlipPlaneVertical(unsigned char* plane, int width, int height);
bool RotatePlane180(unsigned char* plane, int width, int height);
bool RotateI420Clockwise(unsigned char* dst, const unsigned char* src, int width, int height);
bool RotateI420CounterClockwise(unsigned char* dst, const unsigned char* src, int width, int height);
// The scaled plane (rows of dstWidth bytes) at the start of the same buffer.
bool ResamplePlaneNearest(unsigned char* plane, int srcWidth, int srcHeight, int dstWidth, int dstHeight);

}  // namespace Avcore
