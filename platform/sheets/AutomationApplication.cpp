// The application object and its workbooks collection.
#include "platform/com/ErrorInfo.h"
#include "platform/com/Utf16.h"
#include "platform/sheets/AutomationObjects.h"
#include "platform/sheets/WorkbookFiles.h"

namespace platform::sheets {

namespace {

using Documents = std::vector<std::shared_ptr<Document>>;

// A new workbook starts with this many sheets, named "Sheet1" and on.
constexpr int kNewWorkbookSheets = 3;

// The collection of open workbooks. It owns neither the list nor the state alone: both are shared
// with the Application, so separate collection objects show the same documents, and one that
// outlives the application still has valid state to read.
class Workbooks final : public DispatchObject {
  public:
    Workbooks(std::shared_ptr<ApplicationState> application, std::shared_ptr<Documents> documents)
        : application_(std::move(application)), documents_(std::move(documents)) {}

  protected:
    com::HRESULT Call(com::DispId id, std::uint16_t flags, com::DispParams& params,
                      com::Variant& result) override {
        // Checked before any member, so a collection kept after Quit answers that the server is
        // stopping and does not open workbooks in an ended application.
        if (application_->quit) {
            return com::CO_E_SERVER_STOPPING;
        }
        if (id == member::kAdd && (flags & com::DISPATCH_METHOD) != 0) {
            return Add(params, result);
        }
        if (id == member::kClose && (flags & com::DISPATCH_METHOD) != 0) {
            // Clearing the list does not destroy a document that other objects still share. The
            // flag is set first so that their later SheetById calls get null.
            for (const auto& document : *documents_) {
                document->closed = true;
            }
            documents_->clear();
            return com::S_OK;
        }
        if (id == member::kCount && (flags & com::DISPATCH_PROPERTYGET) != 0) {
            result = com::Variant::I4(static_cast<std::int32_t>(documents_->size()));
            return com::S_OK;
        }
        return com::DISP_E_MEMBERNOTFOUND;
    }

  private:
    // The document is built completely before it joins the list, so a failed load returns early
    // and leaves the collection and its count as they were.
    com::HRESULT Add(com::DispParams& params, com::Variant& result) {
        auto document = std::make_shared<Document>();
        document->application = application_;
        // An argument that is absent or marked as missing asks for a new workbook; otherwise it
        // must be the text path of a file to load.
        const com::Variant* templateArgument = Given(params, 0);
        if (templateArgument == nullptr) {
            for (int i = 1; i <= kNewWorkbookSheets; ++i) {
                // The current sheet count as position appends: Sheet1 goes in at 0, Sheet2 at 1
                // and Sheet3 at 2, with ids 1, 2 and 3.
                document->AddSheet("Sheet" + std::to_string(i), document->workbook.sheets.size());
            }
        } else {
            std::string path;
            Workbook loaded;
            // The order of the tests matters: TextOf fills path before Load reads it, and the
            // sheets are looked at after a successful load. A file without sheets is refused.
            if (!TextOf(*templateArgument, path) || !WorkbookFiles::Load(path, loaded) ||
                loaded.sheets.empty()) {
                return com::E_FAIL;
            }
            // The engine keeps texts, numbers, widths and heights: a workbook holding more is not
            // opened, so that no save can lose it.
            const std::string uncarried = WorkbookFiles::Uncarried(path);
            if (!uncarried.empty()) {
                com::SetErrorDescription(
                    com::Utf8ToUtf16("the workbook holds " + uncarried + ", which this program cannot keep"));
                return com::E_FAIL;
            }
            // AddSheet first makes an empty sheet with its id, which keeps sheetIds parallel to
            // the sheets; the loaded content then replaces the empty one. The name is passed
            // before the move empties it. SheetById cannot return null here, as the id was just
            // added and the document is not closed.
            for (Sheet& sheet : loaded.sheets) {
                const int id = document->AddSheet(sheet.name, document->workbook.sheets.size());
                *document->SheetById(id) = std::move(sheet);
            }
        }
        documents_->push_back(document);
        result = Handed(NewWorkbook(document));
        return com::S_OK;
    }

    std::shared_ptr<ApplicationState> application_;
    std::shared_ptr<Documents> documents_;
};

// The root object, which makes the state and the document list that the others share. Its start is
// reported once on construction and its end once, by Quit or by destruction, whichever comes
// first.
class Application final : public DispatchObject {
  public:
    explicit Application(const std::string& progId)
        : state_(std::make_shared<ApplicationState>()), documents_(std::make_shared<Documents>()) {
        ApplicationStarted(progId);
    }
    // Covers a client that releases its last reference without calling Quit.
    ~Application() override { End(); }

  protected:
    com::HRESULT Call(com::DispId id, std::uint16_t flags, com::DispParams& params,
                      com::Variant& result) override {
        if (state_->quit) {
            return com::CO_E_SERVER_STOPPING;
        }
        const bool put = (flags & com::DISPATCH_PROPERTYPUT) != 0;
        if ((id == member::kVisible || id == member::kDisplayAlerts) && put) {
            const com::Variant* value = Given(params, 0);
            double flag = 0.0;
            // Numbers and booleans are accepted, and anything but zero means true: a VT_I4 of 0
            // switches the property off, a VT_BOOL true switches it on. Text gives a type
            // mismatch.
            if (value == nullptr || !DoubleOf(*value, flag)) {
                return com::DISP_E_TYPEMISMATCH;
            }
            (id == member::kVisible ? state_->visible : state_->displayAlerts) = flag != 0.0;
            return com::S_OK;
        }
        if (id == member::kWorkbooks && (flags & com::DISPATCH_PROPERTYGET) != 0) {
            // A new collection object is made per request; it holds the shared pointers, not
            // copies of the list.
            result = Handed(NewWorkbooks(state_, documents_));
            return com::S_OK;
        }
        if (id == member::kQuit && (flags & com::DISPATCH_METHOD) != 0) {
            for (const auto& document : *documents_) {
                document->closed = true;
            }
            documents_->clear();
            End();
            return com::S_OK;
        }
        return com::DISP_E_MEMBERNOTFOUND;
    }

  private:
    // The quit flag keeps ApplicationEnded from running twice, since the destructor calls this
    // again after a Quit.
    void End() {
        if (!state_->quit) {
            state_->quit = true;
            ApplicationEnded();
        }
    }

    std::shared_ptr<ApplicationState> state_;
    std::shared_ptr<Documents> documents_;
};

}  // namespace

DispatchObject* NewApplication(const std::string& progId) {
    return new Application(progId);
}

DispatchObject* NewWorkbooks(std::shared_ptr<ApplicationState> application,
                             std::shared_ptr<Documents> documents) {
    return new Workbooks(std::move(application), std::move(documents));
}

}  // namespace platform::sheets
