/*
 * Builds talkback operators from a table of codec names.
 */
#include "media/players/CTalkbackOPFactory.h"

#include "media/players/CG711ATalkback.h"

namespace Avcore {

namespace {

ITalkbackOP* CreateG711ATalkback(const ComponentContext* context) {
    return new CG711ATalkback(context);
}

}  // namespace

TalkbackOPFactory& CTalkbackOPFactory() {
    static TalkbackOPFactory table;
    // A static's initialiser runs once even under concurrent first calls, so the registration is
    // not repeated.
    static const bool filled = table.Register("G.711A", &CreateG711ATalkback);
    (void)filled;
    return table;
}

}  // namespace Avcore
