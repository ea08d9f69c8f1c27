#pragma once
// The texts the component shows in its windows, in the page's language: a table of key -> text
// loaded by the page. Provides ITranslationTableSet. Component thread only.
#include <json/json.h>

#include <string>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CTranslationTable {
  public:
    explicit CTranslationTable(const ComponentContext* context);
    CTranslationTable(const CTranslationTable&) = delete;
    CTranslationTable& operator=(const CTranslationTable&) = delete;
    ~CTranslationTable();

    // Page method "SetTranslationTable".
    bool SetTranslationTable(const char* table);
    // The text of the key, the key itself when the table has none, "" for a null key. Valid until
    // the next call.
    const char* Translate(const char* key);
    bool HasTranslation(const char* key);

  private:
    void OnInterfaceInstantiation();
    const Json::Value* TextOf(const char* key) const;

    Json::Value table_;
    ComponentContext context_{};
    std::string lastText_;
    Foundation::CSignal0<> loaded_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTranslationTable);
