/*
 * Wraps play library functions so that callers need not link to them or test for their presence.
 * Each method looks up its function by name through Find, returns 0 if there is none, and
 * otherwise passes the arguments on, adding fixed zeros where the library takes more parameters. A
 * result of 0 can therefore mean a missing function as well as the library's own 0.
 */
#include "fisheye/ReelFisheye.h"

#include "interfaces/types/DewarpRecords.h"

namespace Fisheye {

namespace Fn = ReelcastApi::Fn;

int ReelFisheye::SetFishEyeInfoCallBack(int port, ReelcastApi::FishEyeInfoCallback callback, void* user) const {
    // The type given to Find must fit the named function, because Find casts the address without
    // checking it.
    auto fn = Find<Fn::SetFishEyeInfoCallBack>("REEL_SetFishEyeInfoCallBack");
    return fn == nullptr ? 0 : fn(port, callback, user);
}

int ReelFisheye::StartFisheyeEx(int port, int mode, int kind) const {
    auto fn = Find<Fn::StartFisheyeEx>("REEL_StartFisheyeEx");
    return fn == nullptr ? 0 : fn(port, mode, kind, 0);
}

int ReelFisheye::StopFisheye(int port) const {
    auto fn = Find<Fn::StopFisheye>("REEL_StopFisheye");
    return fn == nullptr ? 0 : fn(port);
}

int ReelFisheye::OptFisheyeParams(int port, int get, DewarpParams* params) const {
    auto fn = Find<Fn::OptFisheyeParams>("REEL_OptFisheyeParams");
    return fn == nullptr ? 0 : fn(port, get, params);
}

int ReelFisheye::FisheyeSecondRegion(int port, intptr_t window, DewarpParams* params, int enable) const {
    auto fn = Find<Fn::FisheyeSecondRegion>("REEL_FisheyeSecondRegion");
    return fn == nullptr ? 0 : fn(port, window, params, enable);
}

int ReelFisheye::RigisterDrawFunEx(int port, int region, ReelcastApi::DrawCallbackEx callback, void* user) const {
    // The spelling is part of the name looked up; changing it in the string would ask for a
    // different function.
    auto fn = Find<Fn::RigisterDrawFunEx>("REEL_RigisterDrawFunEx");
    return fn == nullptr ? 0 : fn(port, region, callback, user);
}

int ReelFisheye::FisheyeEptzUpdate(int port, EptzRecord* record, int secondRegion) const {
    auto fn = Find<Fn::FisheyeEptzUpdate>("REEL_FisheyeEptzUpdate");
    return fn == nullptr ? 0 : fn(port, record, secondRegion);
}

// Lets a caller tell a missing function from an update that returned 0, without making the call.
bool ReelFisheye::CanUpdateEptz() const {
    return Find<Fn::FisheyeEptzUpdate>("REEL_FisheyeEptzUpdate") != nullptr;
}

int ReelFisheye::QueryInfo(int port, int kind, char* buffer, int size, int* returned) const {
    auto fn = Find<Fn::QueryInfo>("REEL_QueryInfo");
    return fn == nullptr ? 0 : fn(port, kind, buffer, size, returned);
}

int ReelFisheye::SetStereoViewMode(int port, int view) const {
    auto fn = Find<Fn::SetStereoViewMode>("REEL_SetStereoViewMode");
    return fn == nullptr ? 0 : fn(port, 0, view);
}

// The value is left untouched when the function is missing, so the caller must set it beforehand.
int ReelFisheye::GetDoubleRegion(int port, int kind, double* value) const {
    auto fn = Find<Fn::GetDoubleRegion>("REEL_GetDoubleRegion");
    return fn == nullptr ? 0 : fn(port, 0, kind, value);
}

int ReelFisheye::SetStereoRotate(int port, float pitch, float yaw) const {
    auto fn = Find<Fn::SetStereoRotate>("REEL_SetStereoRotate");
    return fn == nullptr ? 0 : fn(port, 0, pitch, yaw, 0);
}

int ReelFisheye::SetStereoEyeMoveDistance(int port, float distance) const {
    auto fn = Find<Fn::SetStereoEyeMoveDistance>("REEL_SetStereoEyeMoveDistance");
    return fn == nullptr ? 0 : fn(port, 0, 0, distance);
}

// Here too 0 may only mean that the function was not found, not that the last call succeeded.
int ReelFisheye::GetLastErrorEx() const {
    auto fn = Find<Fn::GetLastErrorEx>("REEL_GetLastErrorEx");
    return fn == nullptr ? 0 : fn();
}

}  // namespace Fisheye
