/*
 * Calibrates a master view against a slave view by matching pictures of both at a list of
 * positions. beginAutoCalibration turns the page's data into a flat scene table on the component
 * thread and starts one worker, which owns the table until it ends. For each scene the worker
 * opens the master's video, and for each position it moves the camera, waits, captures one picture
 * per side and has the matching library pair up points. The decoder's callback and the worker
 * share the pictures and ports under frameMutex_. The collected pairs go to the page in one event
 * at the end of the run.
 */
#include "media/calibration/CQXRAutoCalibration.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "media/calibration/DeviceCallFromThread.h"
#include "media/calibration/MasterSlaveModel.h"
#include "media/calibration/ViewWindowPort.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

namespace {

// These two go in with the first position of a run; ClearPosition zeroes all of input_ after it,
// so later positions start from 0.
constexpr double kFirstPan = 2.288126649364498;
constexpr double kFirstTilt = 0.11519173063162232;
constexpr const char* kLogSource = "Avcore";

// The play library takes a plain function, so the object travels in the user pointer that
// SetCallbacks sets.
void DecodedFrameThunk(int port, const char* data, int size, const ReelcastApi::FrameInfo* info, void* user, int) {
    if (user != nullptr) {
        static_cast<CQXRAutoCalibration*>(user)->OnDecodedFrame(port, data, size, info);
    }
}

// The picture of a mode: rotations by a quarter turn, mirror, flip; the size after it.
std::vector<unsigned char> Adjusted(const std::vector<unsigned char>& plane, int width, int height, int mode) {
    const bool turns = mode == 1 || mode == 2 || mode == 6 || mode == 7;
    const int outWidth = turns ? height : width;
    const int outHeight = turns ? width : height;
    std::vector<unsigned char> out(plane.size(), 0);
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            int sx = x;
            int sy = y;
            switch (mode) {
                case 1: sx = width - 1 - y; sy = x; break;   // counter-clockwise
                case 2: sx = y; sy = height - 1 - x; break;  // clockwise
                case 3: sx = width - 1 - x; break;
                case 4: sy = height - 1 - y; break;
                case 5: sx = width - 1 - x; sy = height - 1 - y; break;
                case 6: sx = width - 1 - y; sy = height - 1 - x; break;  // counter-clockwise, then mirror
                case 7: sx = y; sy = x; break;               // clockwise, then mirror
                default: break;
            }
            out[static_cast<size_t>(y) * outWidth + x] = plane[static_cast<size_t>(sy) * width + sx];
        }
    }
    return out;
}

}  // namespace

CQXRAutoCalibration::CQXRAutoCalibration(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CQXRAutoCalibration::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal",
                      fastdelegate::FastDelegate0<>(this, &CQXRAutoCalibration::RegisterOnMasterSlaveModel));
    // The device managers go before this object does: the worker must be gone before they are.
    bindings_.Connect("ImplComPreRelease",
                      fastdelegate::FastDelegate0<>(this, &CQXRAutoCalibration::StopWorker));
}

CQXRAutoCalibration::~CQXRAutoCalibration() {
    // With the bindings released first, no page call can start a new run while the worker is being
    // stopped.
    bindings_.Release();
    StopWorker();
}

// Component thread. The pauses, the wait for pictures and the waits for the component thread end on
// the stop, and so does the wait for a device's answer (the request is left to the device's worker);
// a matching in progress ends on its own. The flag is down before the worker wakes, so a run woken
// from its pause sends no event and reaches no device.
void CQXRAutoCalibration::StopWorker() {
    {
        // The flag changes under the mutex that CapturePictures waits with. Otherwise the worker
        // could test the flag, find it still up, and fall asleep just after the notification, then
        // sleep until its timeout.
        std::lock_guard<std::mutex> lock(frameMutex_);
        alive_->store(false);
    }
    stopped_.set();
    framesReady_.notify_all();
    worker_.Join();
}

// False when the component is being released, at once.
bool CQXRAutoCalibration::PauseUnlessStopped(int ms) {
    // A negative time is raised to 0, since as an unsigned value it would become a very long wait.
    return stopped_.wait(static_cast<std::uint32_t>(std::max(0, ms))) != platform::WaitResult::Signaled;
}

void CQXRAutoCalibration::OnImplComLoaded() {
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    streams_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamPlayerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    // Tried here as well as on the plugin signal, because the customer set has just been fetched
    // and the model may already be known.
    RegisterOnMasterSlaveModel();
}

// Registering again replaces the earlier method of the same parameters, this class's own or the
// point-matching calibration's, so the class that fits the latest model serves the page.
void CQXRAutoCalibration::RegisterOnMasterSlaveModel() {
    if (!IsMasterSlaveModel(customer_.get())) {
        return;
    }
    bindings_.RegisterMethod(
        "BeginAutoCalibration", 0,
        Foundation::MakeComMethod(this, &CQXRAutoCalibration::beginAutoCalibration, "data"));
}

// The waits are atomics read at each pause, so a change also reaches a run in progress, from its
// next pause on.
void CQXRAutoCalibration::SetWaits(int sceneMs, int moveMs, int frameMs) {
    sceneMs_ = sceneMs;
    moveMs_ = moveMs;
    frameMs_ = frameMs;
}

std::map<int, int> CQXRAutoCalibration::Adjustments() {
    std::lock_guard<std::mutex> lock(adjustMutex_);
    return adjustments_;
}

// Null when the host gives no resolver; the callers test the result and go on without the library
// function.
void* CQXRAutoCalibration::Resolve(const char* module, const char* function) {
    return context_.ResolveFunction.empty() ? nullptr : context_.ResolveFunction(module, function);
}

bool CQXRAutoCalibration::beginAutoCalibration(const Json::Value& data) {
    if (worker_.IsRunning()) {
        // The running worker owns the scene table until it ends.
        return false;
    }
    if (deviceID_ == 0 && deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty()) {
        deviceID_ = deviceMgr_->GetLastLoginResult();
    }
    const Json::Value& info = data.isObject() && data["info"].isArray() ? data["info"] : Json::Value::nullSingleton();
    const Json::Value& first = info.size() > 0 && info[0].isObject() ? info[0] : Json::Value::nullSingleton();
    // The first scene decides whether the request is usable: without a channel or a sensor list
    // there, nothing is started and the old scene table stays.
    if (first.isNull() || first["channel"].isNull() || first["sensor"].isNull()) {
        return false;
    }
    sceneCount_ = static_cast<int>(info.size());
    // The first scene's sensor list sets the number of positions for all scenes. A longer list in
    // a later scene is cut to it, and a shorter one is filled up with zeros.
    positionCount_ = first["sensor"].isArray() ? static_cast<int>(first["sensor"].size()) : 0;
    if (positionCount_ == 0) {
        // Each scene's channel is kept with its positions: a scene without one has nowhere to go.
        return false;
    }
    // One row per scene, laid end to end. With 2 scenes of 3 positions the table has 6 entries,
    // and scene 1, position 2 is entry 1 * 3 + 2 = 5.
    scenes_.assign(static_cast<size_t>(sceneCount_) * positionCount_, ScenePosition{});
    // A value that is missing, of another type or too large for an int is taken as 0 instead of
    // making jsoncpp throw.
    auto intOf = [](const Json::Value& value) { return value.isInt() ? value.asInt() : 0; };
    for (int i = 0; i < sceneCount_; ++i) {
        const Json::Value& scene = info[i].isObject() ? info[i] : Json::Value::nullSingleton();
        const Json::Value& sensor = scene.isObject() ? scene["sensor"] : Json::Value::nullSingleton();
        for (int j = 0; j < positionCount_; ++j) {
            const Json::Value& p = sensor.isArray() && static_cast<Json::ArrayIndex>(j) < sensor.size() ? sensor[j]
                                                                                                        : Json::Value::nullSingleton();
            auto at = [&](Json::ArrayIndex k) { return p.isArray() && k < p.size() ? intOf(p[k]) : 0; };
            scenes_[static_cast<size_t>(i) * positionCount_ + j] =
                ScenePosition{scene.isObject() ? intOf(scene["channel"]) : 0, at(0), at(1), at(2)};
        }
    }
    // The previous run has ended but its thread may still be there to be joined before a new one
    // starts. The table is complete by now, as the worker reads it without a lock.
    worker_.Join();
    worker_.Start(CDelegateThread::Body(this, &CQXRAutoCalibration::RunLinkageCalibration));
    return true;
}

bool CQXRAutoCalibration::Send(const Json::Value& request, Json::Value& reply) {
    if (deviceID_ == 0 && deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty()) {
        deviceID_ = deviceMgr_->GetLastLoginResult();
    }
    // The run's own thread: the request goes to the device's worker and is waited for here, until it is
    // back or the component is released.
    const std::optional<std::string> answer = AskDeviceFromThread(
        context_, alive_, remoteDevice_, deviceID_, Foundation::WriteFastJson(request), kReplySize);
    // True means just that an answer came and was valid JSON; whether the device agreed is for the
    // caller to read from the reply.
    return answer && Foundation::ParseJson(answer->c_str(), reply);
}

bool CQXRAutoCalibration::ReadImageAdjustments() {
    Json::Value request;
    request["method"] = "configManager.getConfig";
    request["params"]["name"] = "VideoImageControl";
    Json::Value reply;
    if (!Send(request, reply)) {
        return false;
    }
    const Json::Value& table = reply.isObject() && reply["params"].isObject() ? reply["params"]["table"]
                                                                               : Json::Value::nullSingleton();
    // A reply without a table is no failure: no adjustments are stored, and the pictures are then
    // matched as they come.
    if (!table.isArray()) {
        return true;
    }
    bool flip = false;
    bool mirror = false;
    int rotate = 0;
    int mode = 0;
    // Taken after the device has answered, so Adjustments() is not held up by the request.
    std::lock_guard<std::mutex> lock(adjustMutex_);
    for (Json::ArrayIndex index = 0; index < table.size(); ++index) {
        const Json::Value& element = table[index];
        if (element.isObject()) {
            flip = element["Flip"].isBool() ? element["Flip"].asBool() : flip;
            mirror = element["Mirror"].isBool() ? element["Mirror"].asBool() : mirror;
            rotate = element["Rotate90"].isInt() ? element["Rotate90"].asInt() : rotate;
        }
        // Turns the three settings into the one mode number that Adjusted and TransformPoint
        // switch on. Flip alone gives 4, mirror alone 3, both without rotation 5; rotation 1 gives
        // 1, and with mirror 6; rotation 2 gives 2, and with mirror 7.
        if (!mirror) {
            mode = rotate == 0 && flip ? 4 : rotate;
        } else if (flip) {
            mode = rotate == 0 ? 5 : mode;
        } else if (rotate == 0) {
            mode = 3;
        } else if (rotate == 1) {
            mode = 6;
        } else if (rotate == 2) {
            mode = 7;
        }
        // The element's place in the table is its channel number. emplace does not overwrite an
        // existing entry, so both ends of a run, finished or abandoned, clear the map to let the
        // next one store fresh values.
        adjustments_.emplace(static_cast<int>(index), mode);
    }
    return true;
}

void CQXRAutoCalibration::TransformPlane(int channel, std::vector<unsigned char>& plane, int& width, int& height) {
    int mode = 0;
    {
        // The mode is copied out so that the lock is not held while the picture is turned.
        std::lock_guard<std::mutex> lock(adjustMutex_);
        const auto found = adjustments_.find(channel);
        if (found == adjustments_.end()) {
            return;
        }
        mode = found->second;
    }
    // Mode 0 needs no work, and a plane smaller than its stated size would be read past its end.
    if (mode < 1 || mode > 7 || width <= 0 || height <= 0 || plane.size() < static_cast<size_t>(width) * height) {
        return;
    }
    plane = Adjusted(plane, width, height, mode);
    // The same four modes that Adjusted turns by a quarter; the caller's sizes must follow, or the
    // library would read the rows at the wrong length.
    if (mode == 1 || mode == 2 || mode == 6 || mode == 7) {
        std::swap(width, height);
    }
}

// The way back from TransformPlane: the library finds points in the adjusted picture, and this
// moves them to the camera's own picture and scales them to 8192. width and height are those of
// the adjusted picture. Example with 960 x 540, mode 1 and the point (240, 135): px = 540 - 135 =
// 405 and py = 240, scaled by 540 and 960, which gives (6144, 2048).
void CQXRAutoCalibration::TransformPoint(int channel, int& x, int& y, int width, int height) {
    int mode = 0;
    {
        std::lock_guard<std::mutex> lock(adjustMutex_);
        const auto found = adjustments_.find(channel);
        if (found == adjustments_.end()) {
            return;
        }
        mode = found->second;
    }
    // Both coordinates are worked out in copies, because a turn needs the old x after the new one
    // is known.
    int px = x;
    int py = y;
    bool turned = true;
    switch (mode) {
        case 1: px = height - y; py = x; break;
        case 2: px = y; py = width - x; break;
        case 3: px = width - x; turned = false; break;
        case 4: py = height - y; turned = false; break;
        case 5: px = width - x; py = height - y; turned = false; break;
        case 6: px = height - y; py = width - x; break;
        case 7: px = y; py = x; break;
        default: turned = false; break;
    }
    // After a quarter turn back, the horizontal length is the adjusted picture's height, so the
    // divisors change places.
    const double first = turned ? height : width;
    const double second = turned ? width : height;
    x = static_cast<int>(px * 8192.0 / first);
    y = static_cast<int>(py * 8192.0 / second);
}

void CQXRAutoCalibration::OnDecodedFrame(int port, const char* data, int size, const ReelcastApi::FrameInfo* info) {
    // Only the first width * height bytes are used, so a shorter buffer is refused before anything
    // is read from it.
    if (info == nullptr || info->type != 3 || data == nullptr || info->width <= 0 || info->height <= 0 ||
        size < info->width * info->height) {
        return;
    }
    std::lock_guard<std::mutex> lock(frameMutex_);
    // The first picture of each side is kept and later ones are dropped until the worker takes it
    // or clears it; this keeps the work per frame small during the wait.
    const bool isMaster = port == masterPort_ && master_.empty();
    const bool isSlave = port == slavePort_ && slave_.empty();
    if (!isMaster && !isSlave) {
        return;
    }
    // Pictures are brought to a fixed size: 960 x 540 when wider than high, otherwise 540 x 960,
    // which includes square ones.
    const int targetWidth = info->width > info->height ? 960 : 540;
    const int targetHeight = info->width > info->height ? 540 : 960;
    std::vector<unsigned char> picture(kPictureBytes, 0);
    for (int r = 0; r < targetHeight; ++r) {
        // The nearest source row or column is picked, without blending. For a 1920 x 1080 frame,
        // row 5 reads source row 10 and column 100 reads source column 200.
        const int sr = static_cast<int>(static_cast<long>(r) * info->height / targetHeight);
        for (int c = 0; c < targetWidth; ++c) {
            const int sc = static_cast<int>(static_cast<long>(c) * info->width / targetWidth);
            picture[static_cast<size_t>(r) * targetWidth + c] =
                static_cast<unsigned char>(data[static_cast<size_t>(sr) * info->width + sc]);
        }
    }
    if (isMaster) {
        master_ = std::move(picture);
        masterWidth_ = targetWidth;
        masterHeight_ = targetHeight;
    } else {
        slave_ = std::move(picture);
        slaveWidth_ = targetWidth;
        slaveHeight_ = targetHeight;
    }
    // The worker is woken when both sides are there; a single picture would not satisfy its
    // condition.
    if (!master_.empty() && !slave_.empty()) {
        framesReady_.notify_all();
    }
}

// Both ports are switched together. Turning off also passes a null user, so the library no longer
// holds this object's address.
void CQXRAutoCalibration::SetCallbacks(bool on) {
    for (int port : {masterPort_, slavePort_}) {
        Reel::SetVisibleDecCallBack(&context_, port, on ? &DecodedFrameThunk : nullptr, on ? this : nullptr);
    }
}

int CQXRAutoCalibration::getObjectID() {
    Json::Value request;
    request["method"] = "ptz.factory.instance";
    request["params"]["channel"] = 0;
    Json::Value reply;
    if (Send(request, reply)) {
        const Json::Value& result = reply.isObject() ? reply["result"] : Json::Value::nullSingleton();
        // An answer that is no number gives 0, which makes the next rotatePTZ ask again. When the
        // request itself fails, the earlier id is kept.
        ptzObject_ = result.isInt() ? result.asInt() : result.isUInt() ? static_cast<int>(result.asUInt()) : 0;
    }
    return ptzObject_;
}

// Moves to an absolute position through the device's ptz object, which is asked for on first need
// and reused after that. True means the device accepted the command, not that the movement is
// over; CalibrateScenes therefore pauses after it.
bool CQXRAutoCalibration::rotatePTZ(int arg1, int arg2, int arg3) {
    if (deviceID_ == 0 && deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty()) {
        deviceID_ = deviceMgr_->GetLastLoginResult();
    }
    if (ptzObject_ == 0) {
        getObjectID();
    }
    Json::Value request;
    request["method"] = "ptz.start";
    request["params"]["code"] = "PositionABS";
    request["params"]["arg1"] = arg1;
    request["params"]["arg2"] = arg2;
    request["params"]["arg3"] = arg3;
    request["object"] = ptzObject_;
    Json::Value reply;
    return Send(request, reply) && reply.isObject() && reply["result"].isBool() && reply["result"].asBool();
}

// Exceptions stop here, since one that left the thread's body would bring down the process.
// jsoncpp and the picture buffers can both throw.
void CQXRAutoCalibration::RunLinkageCalibration() {
    try {
        CalibrateScenes();
    } catch (const std::exception& error) {
        AbandonRun(error.what());
    } catch (...) {
        AbandonRun("unknown exception");
    }
}

void CQXRAutoCalibration::AbandonRun(const char* reason) {
    Foundation::WriteLogLevel3(kLogSource, std::string("QXRAutoCalibration: run abandoned: ") + reason,
                               __FILE__, __LINE__, __func__);
    // The callbacks go off before the buffers are dropped, because the exception may have come
    // while they were on.
    SetCallbacks(false);
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        // Swapping with an empty vector gives the memory back; clear() would keep it reserved
        // until the next run.
        std::vector<unsigned char>().swap(master_);
        std::vector<unsigned char>().swap(slave_);
    }
    std::memset(&input_, 0, sizeof(input_));
    std::vector<ScenePosition>().swap(scenes_);
    std::lock_guard<std::mutex> lock(adjustMutex_);
    adjustments_.clear();
}

// Success is a return of 0, and a library function that cannot be found also counts as success, so
// the run goes on without it.
bool CQXRAutoCalibration::CreateLinkageHandle() {
    auto create = reinterpret_cast<MasterSlaveCreateHandleFunction>(
        Resolve(Lockstep::kModuleName, Lockstep::kCreateHandleName));
    return create == nullptr ||
           create(1, 16, 0, 1000.0, kModelWidth, kModelHeight, 1700.0, kModelWidth, kModelHeight, 1, 20) == 0;
}

// Component thread only: the live videos belong to it.
void CQXRAutoCalibration::OpenVideo(int window, int channel) {
    if (streams_ && !streams_->ConnectRealVideo.empty()) {
        streams_->ConnectRealVideo(deviceID_, window, 0, channel, 0, 0);
    }
}

void CQXRAutoCalibration::OpenScene(int channel) {
    int masterPort = 0;
    int slavePort = 0;
    RunOnComponentThreadAndWait(context_, alive_, [&] {
        // The scene's channel goes to window 0, the master side, and this comes before the ports
        // are read, since opening the video may give the window another port.
        OpenVideo(0, channel);
        masterPort = ViewWindowPort(display_.get(), players_.get(), 0);
        slavePort = ViewWindowPort(display_.get(), players_.get(), 1);
    });
    // OnDecodedFrame compares against these ports under the same mutex, so it sees both change at
    // once.
    std::lock_guard<std::mutex> lock(frameMutex_);
    masterPort_ = masterPort;
    slavePort_ = slavePort;
}

// The whole run, on the worker. Adjustments are read first because the pictures and points of all
// positions depend on them, and the library handle is made before anything is matched. A failed
// handle or position turns the result to false but does not end the run, so the page still gets
// the pairs of the positions that worked.
void CQXRAutoCalibration::CalibrateScenes() {
    ReadImageAdjustments();
    std::memset(&input_, 0, sizeof(input_));
    input_.pan = kFirstPan;
    input_.tilt = kFirstTilt;
    bool result = CreateLinkageHandle();
    Json::Value params(Json::objectValue);
    // The slave side shows channel 0 in window 1 for the whole run, so it is opened once, while
    // the master's video changes with each scene.
    RunOnComponentThreadAndWait(context_, alive_, [this] { OpenVideo(1, 0); });
    for (int i = 0; i < sceneCount_ && alive_->load(); ++i) {
        // The channel is the same in all entries of a scene, so the first is read;
        // beginAutoCalibration guarantees at least one position.
        const int sceneChannel = scenes_[static_cast<size_t>(i) * positionCount_].channel;
        OpenScene(sceneChannel);
        if (!PauseUnlessStopped(sceneMs_.load())) {
            break;
        }
        for (int j = 0; j < positionCount_ && alive_->load(); ++j) {
            const ScenePosition& position = scenes_[static_cast<size_t>(i) * positionCount_ + j];
            rotatePTZ(position.arg1, position.arg2, position.arg3);
            // The camera needs time to arrive before its picture is taken. This break leaves the
            // inner loop, and the lowered alive_ then ends the outer one.
            if (!PauseUnlessStopped(moveMs_.load())) {
                break;
            }
            if (!MatchPosition(i, j, sceneChannel, params)) {
                result = false;
            }
            // Written for failed positions too, so the page can tell by index which position each
            // entry belongs to.
            params["info"][i]["pointPairEx"][j]["caliSceneID"] = j;
            ClearPosition();
        }
    }
    params["result"] = result;
    // Sent before the library is closed, and not at all once the component is being released.
    FirePageEventWhileAlive(context_, alive_, "AutoCalibrationData", params);
    if (auto deinit = reinterpret_cast<MasterSlaveDeinitFunction>(Resolve(Lockstep::kModuleName, Lockstep::kDeinitName))) {
        deinit();
    }
    scenes_.clear();
    std::lock_guard<std::mutex> lock(adjustMutex_);
    adjustments_.clear();
}

// The decoder's callback is on just for this wait, so frames cost nothing while the camera moves
// or the library matches. A false return may leave one side's picture behind; ClearPosition drops
// it before the next position.
bool CQXRAutoCalibration::CapturePictures() {
    SetCallbacks(true);
    bool captured = false;
    {
        std::unique_lock<std::mutex> lock(frameMutex_);
        // The wait lets go of frameMutex_ so that the callback can store pictures. It ends on both
        // pictures, on the stop or on the timeout, and the added alive_ test makes a stop count as
        // a failure even if both pictures are there.
        captured = framesReady_.wait_for(lock, std::chrono::milliseconds(frameMs_.load()), [this] {
            return !alive_->load() || (!master_.empty() && !slave_.empty());
        }) && alive_->load();
    }
    SetCallbacks(false);
    return captured;
}

bool CQXRAutoCalibration::MatchPosition(int scene, int position, int sceneChannel, Json::Value& params) {
    if (!CapturePictures()) {
        // Bounded: a video that sends no picture fails this position only.
        Foundation::WriteLogLevel3(kLogSource, "QXRAutoCalibration: no decoded pictures", __FILE__, __LINE__,
                                   __func__);
        return false;
    }
    std::vector<unsigned char> master;
    std::vector<unsigned char> slave;
    int mw = 0, mh = 0, sw = 0, sh = 0;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        // Swapping takes the pictures without copying them and leaves the members empty. The slow
        // work below then needs no lock.
        master.swap(master_);
        slave.swap(slave_);
        mw = masterWidth_, mh = masterHeight_, sw = slaveWidth_, sh = slaveHeight_;
    }
    // Each side is adjusted by its own channel: the scene's for the master, 0 for the slave.
    TransformPlane(sceneChannel, master, mw, mh);
    TransformPlane(0, slave, sw, sh);
    // The library gets bare pointers into the local vectors, so they are valid until this method
    // returns; the caller then zeroes input_.
    input_.masterImage = master.data();
    input_.slaveImage = slave.data();
    input_.masterWidth = mw;
    input_.masterHeight = mh;
    input_.slaveWidth = sw;
    input_.slaveHeight = sh;
    auto inputData = reinterpret_cast<MasterSlaveInputDataFunction>(
        Resolve(Lockstep::kModuleName, Lockstep::kInputDataName));
    // Without the library function the zeroed input_ yields no pairs and the position still counts
    // as done; a non-zero return fails it.
    if (inputData != nullptr && inputData(&input_) != 0) {
        return false;
    }
    // The pairs end at the first masterX of 0 or at kMaxPairs. With masterX 120, 300, 0 two pairs
    // are sent, k = 0 and 1. This relies on input_ having been zeroed before the position, or
    // pairs of an earlier one would follow.
    for (int k = 0; k < kMaxPairs && input_.masterX[k] != 0; ++k) {
        int mx = input_.masterX[k], my = input_.masterY[k];
        int sx = input_.slaveX[k], sy = input_.slaveY[k];
        TransformPoint(sceneChannel, mx, my, kModelWidth, kModelHeight);
        TransformPoint(0, sx, sy, kModelWidth, kModelHeight);
        Json::Value pair;
        pair["masterPoint"].append(mx);
        pair["masterPoint"].append(my);
        pair["slavePoint"].append(sx);
        pair["slavePoint"].append(sy);
        // jsoncpp creates the missing levels of this path and fills skipped array places with
        // null, so after a failed position the later ones keep their own index.
        params["info"][scene]["autopointPairEx"][position]["point"][k] = pair;
    }
    return true;
}

// Runs after each position, matched or not. It removes the old pairs and picture pointers from
// input_, and empties the buffers so that OnDecodedFrame accepts new pictures; one that arrived
// late from the old position goes with them.
void CQXRAutoCalibration::ClearPosition() {
    std::memset(&input_, 0, sizeof(input_));
    std::lock_guard<std::mutex> lock(frameMutex_);
    master_.clear();
    slave_.clear();
}

}  // namespace Avcore
