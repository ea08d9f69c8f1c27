#pragma once
// The tip of a tool-bar button: the text table's text for the preferred key when it has one, else
// its text for the fallback key; empty without a text table.
#include "framework/SharedPtr.h"
#include "interfaces/ITranslationTableSet.h"

namespace Avcore {

inline const char* ToolbarTip(const Foundation::CSharedPtr<Partsdeck::ITranslationTableSet>& texts,
                              const char* preferred, const char* fallback) {
    if (!texts || texts->Translate.empty()) {
        return "";
    }
    const bool hasPreferred = !texts->HasTranslation.empty() && texts->HasTranslation(preferred);
    const char* text = texts->Translate(hasPreferred ? preferred : fallback);
    return text == nullptr ? "" : text;
}

}  // namespace Avcore
