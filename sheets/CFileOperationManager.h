#pragma once
// The library's one manager: the supported extensions and the table of workbooks open by automation,
// keyed by their path. Made on first use, it closes what is still open when the library goes.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sheets/CExcelAutomation.h"

namespace Sheetio {

class CFileOperationManager {
  public:
    static CFileOperationManager& Instance();

    // The extension of the file's name exactly as it is, when it is ".xls" or ".csv"; "" otherwise.
    std::string SupportedExtension(const std::string& path) const;

    bool CheckWrite(const std::string& path, const std::string& text) const;
    bool Write(const std::string& path, const std::string& sheetName, const std::string& text) const;
    bool CreateExcel(const std::string& path, const std::string& sheetName);
    bool OpenExcel(const std::string& path);
    bool WriteExcel(const std::string& path, const std::string& text);
    bool SaveExcel(const std::string& path);
    bool CloseExcel(const std::string& path);

    std::size_t OpenWorkbooks() const { return workbooks_.size(); }

  private:
    CFileOperationManager() = default;
    ~CFileOperationManager();

    const std::vector<std::string> extensions_{".xls", ".csv"};
    std::map<std::string, std::unique_ptr<CExcelAutomation>> workbooks_;
};

}  // namespace Sheetio
