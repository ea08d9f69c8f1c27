#pragma once
// A page's text as a unit test hands it to a page method that takes a checked parameter (a local
// path, a name part): converted as the dispatcher converts it, so the rule runs as it does for a page.
#include <json/json.h>

#include <string>

#include "framework/LocalPath.h"
#include "framework/ParamTraits.h"

namespace FoundationTesting {

template <class Parameter>
Parameter PageArgument(const std::string& text) {
    return Foundation::Detail::ParamTraits<Parameter>::Read(Json::Value(text));
}

}  // namespace FoundationTesting
