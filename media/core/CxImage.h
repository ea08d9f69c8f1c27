#pragma once
// A picture in memory (24-bit, blue-green-red, top row first) that decodes and encodes JPEG, PNG
// and BMP buffers. The three operations the picture services rely on: Decode of a memory buffer
// of a given type, Encode into a buffer this class allocates, FreeMemory of that buffer.
#include <cstdint>
#include <vector>

enum CxImageFormat {
    CXIMAGE_FORMAT_UNKNOWN = 0,  // decoding finds the type from the data
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
};

class CxImage {
  public:
    CxImage() = default;

    bool Decode(const uint8_t* buffer, uint32_t size, uint32_t imageType);
    // On success buffer points to size bytes that the caller gives back through FreeMemory.
    bool Encode(uint8_t*& buffer, int32_t& size, uint32_t imageType) const;
    static void FreeMemory(void* buffer);
    // Reads the whole file at a UTF-8 path and decodes it as the type; false when it cannot.
    bool Load(const char* path, uint32_t imageType);
    // Keeps the rectangle [left, right) x [top, bottom), clipped to the picture; false (the picture
    // unchanged) when nothing of it lies inside.
    bool Crop(int left, int top, int right, int bottom);
    // The same cut into `out`, this picture unchanged; false (`out` untouched) when nothing lies inside.
    bool Crop(int left, int top, int right, int bottom, CxImage* out) const;
    // This picture scaled to width x height into `out`: mode 1 interpolates between the four nearest
    // source pixels, any other mode takes the nearest one. False for an empty picture or size.
    bool Resample(int width, int height, int mode, CxImage* out) const;
    // Encodes as the type and writes the whole file at a UTF-8 path; false when either step fails.
    bool Save(const char* path, uint32_t imageType) const;
    // The type of the data the picture was last decoded from; CXIMAGE_FORMAT_UNKNOWN for a picture
    // made here (Create, Resample; a cut keeps its source's type).
    uint32_t GetType() const { return type_; }

    bool IsValid() const { return width_ > 0 && height_ > 0; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // Pixels of (x, y), y counted from the top; for a valid picture and coordinates inside it.
    void GetPixel(int x, int y, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    void Create(int width, int height);
    void SetPixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue);
    int GetJpegQuality() const { return quality_; }
    void SetJpegQuality(int quality) { quality_ = quality; }

  private:
    bool DecodeBmp(const uint8_t* buffer, uint32_t size);
    bool DecodeJpeg(const uint8_t* buffer, uint32_t size);
    bool DecodePng(const uint8_t* buffer, uint32_t size);
    bool EncodeBmp(std::vector<uint8_t>& out) const;
    bool EncodeJpeg(std::vector<uint8_t>& out) const;
    bool EncodePng(std::vector<uint8_t>& out) const;

    int width_ = 0;
    int height_ = 0;
    int quality_ = 90;
    uint32_t type_ = CXIMAGE_FORMAT_UNKNOWN;
    std::vector<uint8_t> pixels_;  // width x height x 3, blue-green-red, top row first
};
