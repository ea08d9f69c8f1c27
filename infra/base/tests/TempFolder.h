#pragma once
// A fresh folder of the test's own, removed with everything in it.
#include <string>

#include "platform/RunFolder.h"

class TempFolder {
  public:
    TempFolder() : m_path(m_folder.Path().string()) {}
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

  private:
    const platform::RunFolder m_folder{"infra-test"};
    const std::string m_path;
};
