#pragma once
// The objects of the spreadsheet program's automation model: application, workbooks, workbook,
// sheets, worksheet, range, hyperlinks and shapes. Each answers Invoke by the member's dispatch id.
// A workbook's content (the engine's Workbook) is shared by the objects that reach into it.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/DispParams.h"
#include "platform/com/IDispatch.h"
#include "platform/sheets/Workbook.h"

namespace platform::sheets {

// Member ids of the automation model.
namespace member {
constexpr com::DispId kName = 110;
constexpr com::DispId kDelete = 117;
constexpr com::DispId kCount = 118;
constexpr com::DispId kLeft = 127;
constexpr com::DispId kTop = 126;
constexpr com::DispId kHorizontalAlignment = 136;
constexpr com::DispId kVerticalAlignment = 137;
constexpr com::DispId kItem = 170;
constexpr com::DispId kAdd = 181;
constexpr com::DispId kNumberFormat = 193;
constexpr com::DispId kRange = 197;
constexpr com::DispId kColumn = 240;
constexpr com::DispId kColumns = 241;
constexpr com::DispId kColumnWidth = 242;
constexpr com::DispId kOffset = 254;
constexpr com::DispId kRow = 257;
constexpr com::DispId kRows = 258;
constexpr com::DispId kRowHeight = 272;
constexpr com::DispId kClose = 277;
constexpr com::DispId kQuit = 302;
constexpr com::DispId kDisplayAlerts = 343;
constexpr com::DispId kUsedRange = 412;
constexpr com::DispId kSheets = 485;
constexpr com::DispId kWorksheets = 494;
constexpr com::DispId kVisible = 558;
constexpr com::DispId kWorkbooks = 572;
constexpr com::DispId kValue2 = 1388;
constexpr com::DispId kHyperlinks = 1393;
constexpr com::DispId kShapes = 1377;
constexpr com::DispId kAddOLEObject = 1739;
constexpr com::DispId kSaveAs = 1925;
}  // namespace member

// File formats SaveAs accepts.
constexpr int kFileFormatBinary = 56;
constexpr int kFileFormatOpenXml = 51;

// The state one application shares with everything it made.
struct ApplicationState {
    bool visible = true;
    bool displayAlerts = true;
    bool quit = false;
};

// One open workbook.
struct Document {
    std::shared_ptr<ApplicationState> application;
    Workbook workbook;
    // A stable id per sheet, parallel to workbook.sheets, so that objects survive deletions.
    std::vector<int> sheetIds;
    int nextSheetId = 1;
    bool closed = false;

    // Index of the sheet with that id, -1 when it was deleted.
    int IndexOf(int sheetId) const;
    Sheet* SheetById(int sheetId);
    int AddSheet(const std::string& name, std::size_t at);
};

// Reference counting, interface lookup and the call check shared by every object.
class DispatchObject : public com::IDispatch {
  public:
    com::HRESULT QueryInterface(const com::Guid& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    com::HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    com::HRESULT GetTypeInfo(std::uint32_t index, com::LocaleId locale, void** info) override;
    // Members are reached by number only.
    com::HRESULT GetIDsOfNames(const com::Guid& iid, const std::vector<std::u16string>& names,
                               com::LocaleId locale, com::DispId* ids) override;
    com::HRESULT Invoke(com::DispId member, const com::Guid& iid, com::LocaleId locale, std::uint16_t flags,
                        com::DispParams& params, com::Variant* result) override;

  protected:
    DispatchObject() = default;
    virtual ~DispatchObject() = default;
    // The member's own work; `result` is never null.
    virtual com::HRESULT Call(com::DispId member, std::uint16_t flags, com::DispParams& params,
                              com::Variant& result) = 0;

  private:
    std::atomic<std::uint32_t> references_{1};
};

// Returns the object as a dispatch variant, giving up the creation reference.
com::Variant Handed(DispatchObject* object);

// Makers of the objects (each returned with one reference).
DispatchObject* NewApplication(const std::string& progId);
DispatchObject* NewWorkbooks(std::shared_ptr<ApplicationState> application,
                             std::shared_ptr<std::vector<std::shared_ptr<Document>>> documents);
DispatchObject* NewWorkbook(std::shared_ptr<Document> document);
DispatchObject* NewSheets(std::shared_ptr<Document> document);
DispatchObject* NewWorksheet(std::shared_ptr<Document> document, int sheetId);
// The cells from (row1, column1) to (row2, column2), rows and columns from 1.
DispatchObject* NewRange(std::shared_ptr<Document> document, int sheetId, int row1, int column1, int row2,
                         int column2);
DispatchObject* NewHyperlinks(std::shared_ptr<Document> document, int sheetId);
DispatchObject* NewShapes(std::shared_ptr<Document> document, int sheetId);

// Argument helpers: the argument at a call position, when present and not "missing".
const com::Variant* Given(const com::DispParams& params, std::size_t position);
bool IntegerOf(const com::Variant& value, int& out);
bool DoubleOf(const com::Variant& value, double& out);
bool TextOf(const com::Variant& value, std::string& out);

// Whether a planned failure hits this call of `member` (see SpreadsheetProgram::FailCalls).
bool PlannedFailure(com::DispId member);
void ApplicationStarted(const std::string& progId);
void ApplicationEnded();

}  // namespace platform::sheets
