#pragma once
// I420 to 24-bit pixels (blue, green, red) with integer BT.601 tables, and to a whole BMP image.
namespace Avcore {

// Builds the tables once; safe to call from several threads.
void InitYuvTables();

// Rows come out bottom-up, as a BMP stores them; a negative height reads the source from its last
// row upwards, so the rows come out top-down. destStride is in pixels.
void I420ToRgb24(int lumaStride, int destStride, unsigned char* dest, const unsigned char* y,
                 const unsigned char* u, const unsigned char* v, int chromaStride, int width, int height);

// Bytes of the BMP image of a width x height frame: headers and rows padded to four bytes.
int BmpImageSize(int width, int height);
// Writes the 24-bit BMP image (file header, info header, pixels) of the I420 frame into out, which
// holds BmpImageSize bytes; size receives that count.
void I420ToBmpImage(int width, unsigned char* out, int* size, const unsigned char* i420, int height);

}  // namespace Avcore
