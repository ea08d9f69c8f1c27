#pragma once
// A picture file as the watermark check reads it, and the search for the picture's extra-information
// marker (bytes FF FE 07 FE).
#include <string>

namespace Avcore {

class CPictureFile {
  public:
    // The path is kept in the ANSI code page when it is valid UTF-8, else as given.
    CPictureFile(int owner, const char* utf8Path);

    int GetOwner() const { return owner_; }
    const std::string& GetPath() const { return path_; }

  private:
    int owner_;
    std::string path_;
};

// The byte offset of the first marker in the file; -1 when it cannot be opened or has none.
int FindPictureExtraInfo(const CPictureFile& file);

}  // namespace Avcore
