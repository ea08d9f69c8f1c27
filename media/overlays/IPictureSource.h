#pragma once
// A still picture for the magnifier's "picture" mode, written to a file by `Fetch`.
namespace Avcore {

class IPictureSource {
  public:
    virtual const char* GetName() = 0;
    // Writes the picture to `path`; width and height in and out as each source defines.
    virtual bool Fetch(const char* path, int& width, int& height) = 0;
    virtual bool SetSource(const char* file, const char* param) = 0;
    virtual ~IPictureSource() = default;
};

}  // namespace Avcore
