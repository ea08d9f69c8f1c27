// A library that is not a component: it has no CheckModule.
#include "framework/ComponentContext.h"

PP_EXPORT int PlainValue() {
    return 7;
}
