#include "media/players/CTranslationTable.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"

namespace Avcore {

CTranslationTable::CTranslationTable(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.RegisterSignal("SetTranslationTableSignal", &loaded_);
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CTranslationTable::OnInterfaceInstantiation));
    // Page method "SetTranslationTable": the texts the windows show, in the page's language, from a JSON table of key and text; false when it is not JSON (the loaded table stays).
    bindings_.RegisterMethod(
        "SetTranslationTable", 0,
        Foundation::MakeComMethod(this, &CTranslationTable::SetTranslationTable, "table"));
}

CTranslationTable::~CTranslationTable() {
    bindings_.Release();
}

void CTranslationTable::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    if (!set) {
        return;
    }
    set->Translate.bind(this, &CTranslationTable::Translate);
    set->HasTranslation.bind(this, &CTranslationTable::HasTranslation);
}

bool CTranslationTable::SetTranslationTable(const char* table) {
    if (table == nullptr) {
        return false;
    }
    // Parsed aside: a table that does not parse leaves the loaded one as it was.
    Json::Value parsed;
    if (!Foundation::ParseJson(table, parsed)) {
        return false;
    }
    table_.swap(parsed);
    loaded_.Emit();
    return true;
}

const Json::Value* CTranslationTable::TextOf(const char* key) const {
    if (key == nullptr || !table_.isObject()) {
        return nullptr;
    }
    const Json::Value* text = table_.find(key, key + std::char_traits<char>::length(key));
    return text != nullptr && text->isString() ? text : nullptr;
}

const char* CTranslationTable::Translate(const char* key) {
    if (key == nullptr) {
        return "";
    }
    const Json::Value* text = TextOf(key);
    if (text == nullptr) {
        return key;
    }
    lastText_ = text->asString();
    return lastText_.c_str();
}

bool CTranslationTable::HasTranslation(const char* key) {
    return TextOf(key) != nullptr;
}

}  // namespace Avcore
