#pragma once
// Fisheye::CFisheyeModeFactory: makes a display mode from its registered name. Each mode's source
// file registers its name at library load.
#include <map>
#include <string>

namespace Fisheye {

class CFisheye;
class CFisheyeMode;

class CFisheyeModeFactory {
  public:
    using Creator = CFisheyeMode* (*)(CFisheye* owner, const int* nodeIndex);

    static CFisheyeModeFactory& Instance();
    // Replaces every entry of the name; whether the new one went in.
    bool Register(const std::string& name, Creator creator);
    // A new mode for a registered name, else null.
    CFisheyeMode* Create(const std::string& name, CFisheye* owner, const int* nodeIndex) const;

  private:
    std::map<std::string, Creator> creators_;
};

template <class Mode>
CFisheyeMode* CreateMode(CFisheye* owner, const int* nodeIndex) {
    return new Mode(owner, nodeIndex);
}

}  // namespace Fisheye

#define FISHEYE_REGISTER_MODE(name, Class)                                                       \
    [[maybe_unused]] static const bool kFisheyeModeRegistered_##Class =                          \
        ::Fisheye::CFisheyeModeFactory::Instance().Register(name, &::Fisheye::CreateMode<Class>)
