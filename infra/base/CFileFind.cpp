#include "infra/base/CFileFind.h"

#include "infra/base/FileSystem.h"

namespace General::Infra {

CFileFind::CFileFind() = default;

CFileFind::~CFileFind() {
    close();
}

bool CFileFind::findFile(const char* pattern) {
    close();
    const std::string text = pattern != nullptr ? pattern : "";
    const size_t separator = text.find_last_of("/\\");
    m_internal.folder = separator == std::string::npos ? "" : text.substr(0, separator + 1);
    m_internal.fileSystem = getFileSystem(pattern);
    m_internal.handle = m_internal.fileSystem->findfirst(pattern, &m_internal.info);
    return m_internal.handle != -1;
}

bool CFileFind::findNextFile() {
    if (m_internal.handle == -1) {
        return false;
    }
    return m_internal.fileSystem->findnext(m_internal.handle, &m_internal.info) >= 0;
}

void CFileFind::close() {
    if (m_internal.handle == -1) {
        return;
    }
    m_internal.fileSystem->findclose(m_internal.handle);
    m_internal.handle = -1;
}

uint32_t CFileFind::getLength() const {
    return static_cast<uint32_t>(m_internal.info.size);
}

std::string CFileFind::getFileName() const {
    return m_internal.info.name;
}

std::string CFileFind::getFilePath() const {
    return m_internal.folder + m_internal.info.name;
}

bool CFileFind::isReadOnly() const {
    return (m_internal.info.attributes & kFileAttributeReadOnly) != 0;
}

bool CFileFind::isDirectory() const {
    return (m_internal.info.attributes & kFileAttributeDirectory) != 0;
}

bool CFileFind::isHidden() const {
    return (m_internal.info.attributes & kFileAttributeHidden) != 0;
}

bool CFileFind::isNormal() const {
    return m_internal.info.attributes == 0;
}

}  // namespace General::Infra
