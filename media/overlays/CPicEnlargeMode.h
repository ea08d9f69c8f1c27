#pragma once
// The magnifier of a still picture ("picture"): a picture source writes the picture to a file, the
// draw callback paints the region of it over the window, then the band and the marker.
#include <string>

#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/overlays/CEnlargeMode.h"

namespace Avcore {

class CPicEnlargeMode : public CEnlargeMode {
  public:
    CPicEnlargeMode(const ComponentContext* context, int nodeIndex, int loginHandle, int channel);

    const char* GetModeName() override { return "picture"; }
    // Fetches the picture of the named source; false when there is no such source, no snapshot
    // folder or the fetch failed (the mode then has no picture and draws nothing).
    bool SetPictureSource(const char* name) override;
    void SetPictureSourceLater(const char* name, const Partsdeck::DeviceCallAlive& alive,
                               std::function<void(bool)> answer) override;
    ~CPicEnlargeMode() override;
    bool DrawEnlarged(int nodeIndex, long port, HDC dc) override;

    const std::string& PicturePath() const { return picturePath_; }

  protected:
    // Any region inside the grid can be shown.
    bool ApplyRegion(float left, float top, float right, float bottom, int gridWidth, int gridHeight,
                     bool enable) override;
    bool MarkerPictureSize(int& width, int& height) override;

  private:
    // Where the source writes the picture; "" without a snapshot folder.
    std::string PicturePathToWrite() const;
    void KeepPicture(bool fetched, const std::string& path, int width, int height);

    int loginHandle_;
    int channel_;
    std::string sourceName_;
    std::string picturePath_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    // Down once this mode went: a fetch that comes back then keeps nothing.
    Partsdeck::DeviceCallAlive alive_ = std::make_shared<std::atomic<bool>>(true);
    // Each fetch asked counts one up: only the last one asked keeps its picture.
    unsigned fetches_ = 0;
};

}  // namespace Avcore
