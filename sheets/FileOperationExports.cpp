// The eight exports through which the media component writes its sheets. Texts arrive in the
// system code page (UTF-8 here); a null argument is an empty text. Nothing thrown inside crosses
// this boundary.
#include <exception>
#include <string>

#include "framework/ComponentContext.h"
#include "sheets/CFileOperationManager.h"

namespace {

// Building a std::string from a null pointer is undefined, hence the test first. The result is a
// copy, so the work does not depend on the caller's buffer.
std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// Runs the work and turns a std::exception into false, so a caller cannot tell an exception from
// an ordinary refusal. The exports convert their texts and fetch the manager inside the lambda,
// which puts a failed allocation there under the same catch.
template <class Work>
bool Guarded(Work work) {
    try {
        return work();
    } catch (const std::exception&) {
        return false;
    }
}

Sheetio::CFileOperationManager& Manager() {
    return Sheetio::CFileOperationManager::Instance();
}

}  // namespace

PP_EXPORT bool FileOperation_Read(const char*, const char*, const char*) {
    return true;
}

PP_EXPORT bool FileOperation_Check_Write(const char* path, const char* text) {
    return Guarded([&] { return Manager().CheckWrite(TextOf(path), TextOf(text)); });
}

PP_EXPORT bool FileOperation_Write(const char* path, const char* sheetName, const char* text) {
    return Guarded([&] { return Manager().Write(TextOf(path), TextOf(sheetName), TextOf(text)); });
}

PP_EXPORT bool FileOperation_CreateExcel(const char* path, const char* sheetName) {
    return Guarded([&] { return Manager().CreateExcel(TextOf(path), TextOf(sheetName)); });
}

// The second argument has no name because it is ignored: whatever the caller passes there, null
// included, does not change which workbook or sheet is used.
PP_EXPORT bool FileOperation_OpenExcel(const char* path, const char*) {
    return Guarded([&] { return Manager().OpenExcel(TextOf(path)); });
}

PP_EXPORT bool FileOperation_WriteExcel(const char* path, const char* text) {
    return Guarded([&] { return Manager().WriteExcel(TextOf(path), TextOf(text)); });
}

PP_EXPORT bool FileOperation_SaveExcel(const char* path) {
    return Guarded([&] { return Manager().SaveExcel(TextOf(path)); });
}

PP_EXPORT bool FileOperation_CloseExcel(const char* path) {
    return Guarded([&] { return Manager().CloseExcel(TextOf(path)); });
}
