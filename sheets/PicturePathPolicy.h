#pragma once
// Which picture files a sheet description may embed, copy or delete: only those inside the system's
// data folder or a folder of the "pictureFolders" setting. Paths are compared in canonical form
// ("\" read as "/", ".." and links resolved), so no path can lead out of those folders.
#include <string>
#include <vector>

namespace Sheetio {

class PicturePathPolicy {
  public:
    // The folders of the settings that belong to the library's install folder.
    static PicturePathPolicy FromSettings();
    explicit PicturePathPolicy(std::vector<std::string> folders);

    bool IsPermitted(const std::string& path) const;
    // The path in canonical form; "" when it is empty or cannot be resolved.
    static std::string Canonical(const std::string& path);

  private:
    std::vector<std::string> folders_;
};

}  // namespace Sheetio
