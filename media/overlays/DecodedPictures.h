#pragma once
// The pictures of a media layout's "Picture" cells, read and decoded off the component thread and
// scaled to where their cell draws them: a paint draws only what is here and never reads a file.
// The holder guards an instance with its own lock; the decoded pixels are never changed once made.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "interfaces/types/WinTypes.h"
#include "platform/Raster.h"

namespace Avcore {

class DecodedPictures {
  public:
    // Where a cell draws a picture file (a UTF-8 path): its place in window pixels, the picture scaled
    // to it; a picture at its own size (`natural`) is drawn from the place's corner, cut to the place.
    struct Place {
        std::string path;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        bool natural = false;
        bool operator<(const Place& other) const {
            return std::tie(path, left, top, width, height, natural) <
                   std::tie(other.path, other.left, other.top, other.width, other.height, other.natural);
        }
    };
    // Null when the file could not be read or decoded (the cell then shows no picture).
    using Pixels = std::shared_ptr<platform::Raster>;

    // On any thread: reads and decodes the file (within the picture bounds) and fits it to the place.
    static Pixels Decode(const Place& place);
    // Draws the decoded picture at its place in the device context.
    static void Paint(HDC dc, const Place& place, const Pixels& pixels);

    // The decode of the place came back (the pixels may be null).
    bool Find(const Place& place, Pixels* pixels) const;
    // Decoded, or its decode waits.
    bool IsKnown(const Place& place) const {
        return decoded_.count(place) != 0 || waiting_.count(place) != 0;
    }
    bool AnyWaiting() const { return !waiting_.empty(); }
    void MarkWaiting(const Place& place) { waiting_.insert(place); }
    void Forget(const Place& place) { waiting_.erase(place); }
    void Store(const Place& place, Pixels pixels);
    // Lets go of the decoded pictures of places no cell names any more.
    void KeepOnly(const std::set<Place>& named);
    std::size_t DecodedCount() const { return decoded_.size(); }

  private:
    std::map<Place, Pixels> decoded_;
    std::set<Place> waiting_;
};

}  // namespace Avcore
