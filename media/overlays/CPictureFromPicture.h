#pragma once
// The "Picture" picture source: draws the caption "osd" of its param in the top right corner of a
// picture file and saves the result, through the window library's off-screen image.
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "media/overlays/IPictureSource.h"

namespace Avcore {

class CPictureFromPicture : public IPictureSource {
  public:
    CPictureFromPicture(const ComponentContext* context, int nodeIndex);

    const char* GetName() override { return "Picture"; }
    // Width and height are the picture's size, read only.
    bool Fetch(const char* path, int& width, int& height) override;
    bool SetSource(const char* file, const char* param) override;

  private:
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int nodeIndex_;
    std::string file_;
    std::string param_;
};

}  // namespace Avcore
