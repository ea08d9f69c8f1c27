// A component for the page host's program tests: it appends each export it sees, with its
// argument, to the file named by PAGEHOST_TEST_JOURNAL.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/ComponentContext.h"

namespace {

void Note(const std::string& what) {
    const char* path = std::getenv("PAGEHOST_TEST_JOURNAL");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", what.c_str());
        std::fclose(file);
    }
}

}  // namespace

PP_EXPORT void CheckModule() {}

PP_EXPORT bool InitModule(const ComponentContext*) {
    Note("InitModule");
    return true;
}

PP_EXPORT bool LoadImplObjects(const ComponentContext* context, const char* name) {
    Note(std::string("LoadImplObjects(") + (name != nullptr ? name : "null") + ")" +
         (context != nullptr && !context->InvokePageListener.empty() ? " full" : ""));
    return true;
}

PP_EXPORT void ClearModule(const ComponentContext*) {
    Note("ClearModule");
}
