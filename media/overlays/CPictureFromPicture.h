#pragma once
// The "Picture" picture source: draws the caption "osd" of its param in the top right corner of a
// picture file and saves the result, through the window library's off-screen image. The image is
// made where the window lives; drawing and saving it may run on any one thread.
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "media/overlays/IPictureSource.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CPictureFromPicture : public IPictureSource {
  public:
    CPictureFromPicture(const ComponentContext* context, int nodeIndex);

    // What drawing the caption needs, owned: the off-screen image, the picture file and the caption.
    struct Captioning {
        std::shared_ptr<Panekit::IVirtualImage> image;
        std::string file;
        std::string osd;
        int width = 0;
        int height = 0;
    };

    const char* GetName() override { return "Picture"; }
    // Width and height are the picture's size, read only.
    bool Fetch(const char* path, int& width, int& height) override;
    bool SetSource(const char* file, const char* param) override;

    // The image of width x height for the source set, on the window's thread; false without a window
    // or without a caption ("osd" of the param).
    bool Prepare(int width, int height, Captioning& out);
    // Draws the picture and its caption and saves them to path; false when the picture cannot be
    // read or the file cannot be written.
    static bool Write(const Captioning& captioning, const std::string& path);

  private:
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int nodeIndex_;
    std::string file_;
    std::string param_;
};

}  // namespace Avcore
