#pragma once
// Fisheye::SavedLayout: the e-PTZ positions and the main picture's value of a client-side mode,
// kept per node, mode name and install mode when the user leaves the mode and given back to the
// play library when it is selected again. One list for the whole component, reached only from the
// component thread.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Fisheye {

class SavedLayout {
  public:
    SavedLayout(int node, std::string modeName, int key) : nodeIndex(node), modeName(std::move(modeName)), key(key) {}

    // Copies the four ints into the entry of the index; false without a position.
    bool SetPosition(int index, const int* position);

    int nodeIndex;
    std::string modeName;
    int key;
    int value = 0;
    std::map<int, std::array<int, 4>> positions;
};

class SavedLayoutList {
  public:
    SavedLayout* Find(int node, const std::string& name, int key);
    SavedLayout* Add(std::unique_ptr<SavedLayout> layout);
    void Clear() { layouts_.clear(); }

  private:
    std::vector<std::unique_ptr<SavedLayout>> layouts_;
};

}  // namespace Fisheye
