/*
 * Holds what the automation objects have in common: the sheet bookkeeping of a document, the
 * IDispatch plumbing and the reading of arguments. A call enters through Invoke, which tests for a
 * planned failure and then hands over to the derived object's Call. Objects name a sheet by its id
 * and look up its index at the time of use, because positions shift when sheets are added or
 * removed.
 */
#include "platform/sheets/AutomationObjects.h"

#include <cmath>
#include <limits>

#include "platform/com/Utf16.h"

namespace platform::sheets {

int Document::IndexOf(int sheetId) const {
    for (std::size_t i = 0; i < sheetIds.size(); ++i) {
        if (sheetIds[i] == sheetId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Null when the document is closed or the id is gone. The pointer goes into a vector, so do not
// keep it across an AddSheet, which may move the sheets.
Sheet* Document::SheetById(int sheetId) {
    const int index = closed ? -1 : IndexOf(sheetId);
    return index < 0 ? nullptr : &workbook.sheets[static_cast<std::size_t>(index)];
}

// Inserts sheet and id at the same index to keep both vectors parallel. With ids 1, 2, 3 and at =
// 1, the result is 1, 4, 2, 3; a position past the end appends.
int Document::AddSheet(const std::string& name, std::size_t at) {
    at = std::min(at, workbook.sheets.size());
    Sheet sheet;
    sheet.name = name;
    workbook.sheets.insert(workbook.sheets.begin() + static_cast<std::ptrdiff_t>(at), std::move(sheet));
    const int id = nextSheetId++;
    sheetIds.insert(sheetIds.begin() + static_cast<std::ptrdiff_t>(at), id);
    return id;
}

com::HRESULT DispatchObject::QueryInterface(const com::Guid& iid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch) {
        *object = static_cast<com::IDispatch*>(this);
        // The caller receives a reference of its own and must release it.
        AddRef();
        return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
}

std::uint32_t DispatchObject::AddRef() {
    return ++references_;
}

std::uint32_t DispatchObject::Release() {
    // The count is kept in a local because the object, and references_ with it, may be deleted
    // before the return.
    const std::uint32_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

com::HRESULT DispatchObject::GetTypeInfoCount(std::uint32_t* count) {
    if (count == nullptr) {
        return com::E_POINTER;
    }
    *count = 0;
    return com::S_OK;
}

com::HRESULT DispatchObject::GetTypeInfo(std::uint32_t, com::LocaleId, void** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return com::E_NOTIMPL;
}

com::HRESULT DispatchObject::GetIDsOfNames(const com::Guid&, const std::vector<std::u16string>& names,
                                           com::LocaleId, com::DispId* ids) {
    for (std::size_t i = 0; ids != nullptr && i < names.size(); ++i) {
        ids[i] = com::DISPID_UNKNOWN;
    }
    return com::DISP_E_UNKNOWNNAME;
}

com::HRESULT DispatchObject::Invoke(com::DispId member, const com::Guid&, com::LocaleId, std::uint16_t flags,
                                    com::DispParams& params, com::Variant* result) {
    if (PlannedFailure(member)) {
        return com::E_FAIL;
    }
    // Call writes into a local, so it has a result to fill even when the caller passed null, and a
    // failed call leaves the caller's variant untouched.
    com::Variant value;
    const com::HRESULT outcome = Call(member, flags, params, value);
    if (result != nullptr && com::Succeeded(outcome)) {
        *result = std::move(value);
    }
    return outcome;
}

com::Variant Handed(DispatchObject* object) {
    com::Variant value = com::Variant::Dispatch(object);
    // Comes after the variant has taken the object; releasing the sole reference earlier would
    // delete it.
    object->Release();
    return value;
}

const com::Variant* Given(const com::DispParams& params, std::size_t position) {
    const com::Variant* value = params.Argument(position);
    // COM marks an omitted optional argument with this error value, so it counts the same as no
    // argument.
    if (value == nullptr ||
        (value->Type() == com::VT_ERROR && value->AsError() == com::DISP_E_PARAMNOTFOUND)) {
        return nullptr;
    }
    return value;
}

bool DoubleOf(const com::Variant& value, double& out) {
    switch (value.Type()) {
        case com::VT_I2:
            out = value.AsI2();
            return true;
        case com::VT_I4:
        case com::VT_INT:
            out = value.AsI4();
            return true;
        case com::VT_UI2:
            out = value.AsUI2();
            return true;
        case com::VT_UI4:
            out = value.AsUI4();
            return true;
        case com::VT_I8:
            // Whole numbers beyond 2^53 may be rounded here.
            out = static_cast<double>(value.AsI8());
            return true;
        case com::VT_R4:
            out = value.AsR4();
            return true;
        case com::VT_R8:
        case com::VT_DATE:
            out = value.AsR8();
            // Infinity and NaN are refused, though out has been written by then.
            return std::isfinite(out);
        case com::VT_BOOL:
            // COM's true is -1, so it is turned into 1.0 rather than passed on as a number.
            out = value.AsBool() != 0 ? 1.0 : 0.0;
            return true;
        default:
            return false;
    }
}

bool IntegerOf(const com::Variant& value, int& out) {
    double number = 0.0;
    // The range is tested before the cast, which is undefined for a double that does not fit. The
    // fraction is cut off: 2.9 gives 2, -2.9 gives -2.
    if (!DoubleOf(value, number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

// Numbers are not turned into text; for anything but a BSTR, out keeps its value.
bool TextOf(const com::Variant& value, std::string& out) {
    if (value.Type() != com::VT_BSTR) {
        return false;
    }
    out = com::Utf16ToUtf8(value.AsText());
    return true;
}

}  // namespace platform::sheets
