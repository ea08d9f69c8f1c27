/*
 * Passes the tracking settings of a split mode on to its embedded helper, and lets the
 * library-laid modes start that helper with the mode number they were built with. The two setters
 * that give an answer return true because the helper's own report nothing; only starting can fail,
 * with the helper's answer.
 */
#include "media/players/CSubViewSplitMode.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

CSubViewSplitMode::CSubViewSplitMode(const ComponentContext* context, int windowId, int playerId,
                                     int subViewCount)
    : ISplitMode(context, windowId, playerId), helper_(context, windowId, playerId, subViewCount) {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

CSubViewSplitMode::~CSubViewSplitMode() {
    helper_.Stop();
}

void CSubViewSplitMode::SetTrackTime(int minTime, int maxTime) {
    helper_.SetTrackTime(minTime, maxTime);
}

bool CSubViewSplitMode::EnableOperation(bool enable) {
    helper_.EnableOperation(enable);
    return true;
}

bool CSubViewSplitMode::SetTrackMode(int mode) {
    helper_.SetTrackMode(mode);
    return true;
}

CLibraryLaidSplitMode::CLibraryLaidSplitMode(const ComponentContext* context, int windowId, int playerId,
                                             int subViewCount, int splitMode)
    : CSubViewSplitMode(context, windowId, playerId, subViewCount), splitMode_(splitMode) {}

bool CLibraryLaidSplitMode::Apply() {
    return helper_.Start(splitMode_);
}

bool CLibraryLaidSplitMode::ApplyParam(const Json::Value& /*param*/) {
    return Apply();
}

// Frees the object itself, so it must come from new and must not be used afterwards.
void CLibraryLaidSplitMode::Release() {
    delete this;
}

}  // namespace Avcore
