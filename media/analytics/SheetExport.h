#pragma once
// Report tables written through the spreadsheet writer library, which the component never links:
// each export is looked up by ("Sheetio", name) through the host's resolver at every call, so
// without the library only the exports fail. The writer objects (kinds "xls" and "xlsx") turn a
// page's cell table into what the exports take.
#include <string>

#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "media/core/utils/CNamedFactory.h"

namespace Avcore {

constexpr const char* kSheetModule = "Sheetio";

// Each answers false without a resolver, without the library or without the export; otherwise the
// export's answer. The arguments are passed on unchanged.
bool CallSheetioCheckWrite(const Foundation::ResolveFunctionSlot& resolver, const char* path, const char* json);
bool CallSheetioWrite(const Foundation::ResolveFunctionSlot& resolver, const char* path, const char* sheet,
                      const char* json);
bool CallSheetio2(const Foundation::ResolveFunctionSlot& resolver, const char* name, const char* first,
                  const char* second);
bool CallSheetio1(const Foundation::ResolveFunctionSlot& resolver, const char* name, const char* first);

// The row-table export: the check, then the write; the write's answer.
bool ExportCsvFile(const ComponentContext* context, const std::string& path, const std::string& sheet,
                   const std::string& json);
// The workbook export: open (or create), write, save and close; true only when all four calls answered
// true.
bool ExportSheetFile(const ComponentContext* context, const std::string& path, const std::string& sheet,
                     const std::string& json);

}  // namespace Avcore

// A writer of one kind: SetData prepares the text, WriteFile writes it.
class ImportMultiFile {
  public:
    virtual ~ImportMultiFile() = default;
    virtual void SetData(std::string text) = 0;
    virtual bool WriteFile(std::string path) = 0;

  protected:
    std::string data_;
};

namespace Avcore {

class CImportExcelFile : public ImportMultiFile {
  public:
    CImportExcelFile(const ComponentContext* context, std::string kind);
    void SetData(std::string text) override;
    // False for an empty path, data or sheet name, a file in use, or when the export fails.
    bool WriteFile(std::string path) override;

    const std::string& data() const { return data_; }
    const std::string& sheetName() const { return sheet_; }

  private:
    const ComponentContext* context_;
    std::string sheet_;
    std::string kind_;
};

class CImportFactory : public CNamedFactory<ImportMultiFile, const ComponentContext*> {
  public:
    // Filled with "xls" and "xlsx" on first use.
    static CImportFactory& Instance();
};

}  // namespace Avcore
