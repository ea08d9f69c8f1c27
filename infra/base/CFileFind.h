#pragma once
// Walks the entries of a folder that match a pattern ("folder/*.log").
#include <cstdint>
#include <string>

#include "infra/base/FileInfo.h"

namespace General::Infra {

class IFileSystem;

class CFileFind {
  public:
    CFileFind();
    virtual ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    virtual bool findFile(const char* pattern);
    virtual bool findNextFile();
    virtual void close();
    virtual uint32_t getLength() const;
    virtual std::string getFileName() const;
    // The folder part of the pattern followed by the entry's name.
    virtual std::string getFilePath() const;
    virtual bool isReadOnly() const;
    virtual bool isDirectory() const;
    virtual bool isHidden() const;
    virtual bool isNormal() const;

  private:
    struct Internal {
        intptr_t handle = -1;
        FileInfo info{};
        IFileSystem* fileSystem = nullptr;
        std::string folder;
    };
    Internal m_internal;
};

}  // namespace General::Infra
