/*
 * Runs the page's calibration request on a worker thread and sends the page the outcome.
 * beginAutoCalibration checks the request and fills the position table and video pairs under
 * mutex_; getAutoPoint copies them and works without the lock. For each position it turns the
 * dome, lets it settle, takes a frame of both videos and writes the pictures; RunPointMatching
 * hands them to the matching program and sendResult fires the event. Players and windows are used
 * on the component thread, device requests go through Send. A stop lowers alive_ before it wakes
 * the waits, so the component thread can join the worker.
 */
#include "media/calibration/CAutoCalibration.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "media/calibration/DeviceCallFromThread.h"
#include "media/calibration/MasterSlaveModel.h"
#include "media/calibration/ViewWindowPort.h"
#include "media/core/WholeFileThroughHost.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

namespace {

constexpr const char* kLogSource = "AutoCalibration";

}  // namespace

// context_ is filled before the first Connect because bindings_ was constructed with it; a null
// context leaves it in its default state. The interfaces are looked up only in OnImplComLoaded, so
// their pointers stay empty until that signal.
CAutoCalibration::CAutoCalibration(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CAutoCalibration::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal",
                      fastdelegate::FastDelegate0<>(this, &CAutoCalibration::RegisterUnlessMasterSlaveModel));
    // The device managers go before this object does: the worker must be gone before they are.
    bindings_.Connect("ImplComPreRelease",
                      fastdelegate::FastDelegate0<>(this, &CAutoCalibration::StopWorker));
}

// The bindings go first, so that no signal or page call starts a run during the teardown.
// StopWorker may already have run on "ImplComPreRelease"; the second call finds the flag down and
// the event set, and covers an object destroyed without that signal.
CAutoCalibration::~CAutoCalibration() {
    bindings_.Release();
    StopWorker();
}

// Component thread. The worker's waits all end on the stop: the settling pause, the program's run
// and the component thread's tasks (the flag ends the wait; the thread doing this join never runs
// them) and the device's answer (the request is left to the device's worker). The flag is down
// before the worker wakes, so a run woken from its pause sends no event.
void CAutoCalibration::StopWorker() {
    alive_->store(false);
    stopped_.set();
    program_.Stop();
    worker_.Join();
}

// False when the component is being released, at once.
bool CAutoCalibration::SettleUnlessStopped() {
    // The pause ends either by time-out, which gives true, or by stopped_. The clamp matters
    // because the wait takes an unsigned count: -1 would turn into 4294967295 ms, a pause of about
    // 49 days.
    return stopped_.wait(static_cast<std::uint32_t>(std::max(0, settleMs_.load()))) !=
           platform::WaitResult::Signaled;
}

// The function name is fixed to getAutoPoint and the line is the one below, whichever method logs,
// so the text itself has to tell the failures apart.
void CAutoCalibration::Log(const std::string& text) {
    Foundation::WriteLogLevel3(kLogSource, text, __FILE__, __LINE__, "Avcore::CAutoCalibration::getAutoPoint");
}

// Registration comes last because the model check reads customer_, which must have been looked up
// by then.
void CAutoCalibration::OnImplComLoaded() {
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    streams_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamPlayerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    localFiles_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    RegisterUnlessMasterSlaveModel();
}

// Registering again replaces the earlier method of the same parameters, this class's own or the
// master-slave calibration's, so the class that fits the latest model serves the page.
void CAutoCalibration::RegisterUnlessMasterSlaveModel() {
    // Returning here removes nothing: a registration made under an earlier model stands until
    // another one replaces it.
    if (IsMasterSlaveModel(customer_.get())) {
        return;
    }
    // Page method "BeginAutoCalibration": starts the automatic point matching over the positions data lists (the device turns to each, the matching program pairs the pictures), the result sent as "AutoCalibrationData"; false while one runs. On the product model "QX7R" the master-slave library pairs the pictures instead and the event also carries "pointPairEx" (set the model with "SetProductModel", then call "NoticeInitializedSignal").
    bindings_.RegisterMethod(
        "BeginAutoCalibration", 0,
        Foundation::MakeComMethod(this, &CAutoCalibration::beginAutoCalibration, "data"));
}

// Hands out a copy made under the lock, so the caller can walk it while a later request clears and
// refills the table.
CAutoCalibration::PositionTable CAutoCalibration::Positions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return positions_;
}

std::vector<CAutoCalibration::PointPair> CAutoCalibration::ViewPairs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pairs_;
}

// Also called by the worker when it cuts the panorama, so the caller must not already hold mutex_.
int CAutoCalibration::SensorNum() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sensorNum_;
}

// The result ends in a slash so that file names can be appended directly: user folder "C:/u" gives
// "C:/u/autoCalibrate/". Without a user folder the path starts at "/autoCalibrate/".
std::string CAutoCalibration::WorkFolder() const {
    const char* user = customer_ && !customer_->GetUserDirectory.empty() ? customer_->GetUserDirectory() : nullptr;
    return std::string(user != nullptr ? user : "") + "/autoCalibrate/";
}

bool CAutoCalibration::beginAutoCalibration(const Json::Value& data) {
    if (worker_.IsRunning() || !alive_->load()) {
        // The running worker owns the table until it ends; a released component starts none.
        return false;
    }
    // Held until the method returns. The new worker starts by taking the same lock, so it cannot
    // read the table before it is complete.
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before the checks, so a refused request does not leave the positions of an earlier
    // one behind.
    positions_.clear();
    pairs_.clear();
    deviceID_ = deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
    if (deviceID_ <= 0) {
        Log("[error]getCurActivatedDeviceID" + std::to_string(deviceID_));
        return false;
    }
    // A missing "info" or one that is no array counts as zero entries and does not refuse the
    // request.
    const Json::Value& info = data.isObject() && data["info"].isArray() ? data["info"] : Json::Value::nullSingleton();
    infoCount_ = static_cast<int>(info.size());
    for (int i = 0; i < infoCount_; ++i) {
        const Json::Value& entry = info[i];
        const Json::Value& sensor = entry.isObject() ? entry["sensor"] : Json::Value::nullSingleton();
        // Fewer than two positions make no sensor group.
        if (!sensor.isArray() || sensor.size() < 2) {
            return false;
        }
        const int n = static_cast<int>(sensor.size());
        viewNumber_ = n;
        sensorNum_ = n / 2;
        // Positions are dealt out in list order, at least two to a group: 8 positions give 4
        // groups of 2, so positions 4 and 5 fall to group 2; 3 positions give one group of 3. The
        // size check above keeps sensorNum_ at 1 or more, so this never divides by zero.
        const int per = n / sensorNum_;
        const int channel = entry["channel"].isInt() ? entry["channel"].asInt() : 0;
        for (int g = 0; g < sensorNum_; ++g) {
            std::vector<PtzPosition>& list = positions_[i][g];
            for (int k = 0; k < per; ++k) {
                const Json::Value& p = sensor[g * per + k];
                // A coordinate that is missing or no integer counts as 0: [10, "x"] becomes 10, 0,
                // 0.
                auto at = [&p](Json::ArrayIndex index) {
                    return p.isArray() && index < p.size() && p[index].isInt() ? p[index].asInt() : 0;
                };
                list.push_back({at(0), at(1), at(2), channel});
            }
        }
    }
    const Json::Value& views = data.isObject() ? data["viewInfo"] : Json::Value::nullSingleton();
    if (views.isArray()) {
        for (const Json::Value& view : views) {
            // Only an array of exactly two objects makes a pair; other elements are skipped
            // without refusing the request. The worker opens the first pair only.
            if (view.isArray() && view.size() == 2 && view[0].isObject() && view[1].isObject()) {
                pairs_.push_back({view[0]["deviceID"].asInt(), view[0]["channel"].asInt(), view[1]["deviceID"].asInt(),
                                  view[1]["channel"].asInt()});
            }
        }
    }
    // The check at the top found no running worker, so this only collects the thread of the last
    // run. A live worker could block here for good, as it needs the mutex held by this method.
    worker_.Join();
    worker_.Start(CDelegateThread::Body(this, &CAutoCalibration::getAutoPoint));
    return true;
}

// The calibration's own thread: the request goes to the device's worker and is waited for here,
// until it is back or the component is released.
bool CAutoCalibration::Send(int device, const Json::Value& request, Json::Value& reply, const char* sendFailure) {
    const std::string text = Foundation::WriteFastJson(request);
    const std::optional<std::string> answer =
        AskDeviceFromThread(context_, alive_, remoteDevice_, device, text, kReplySize);
    // A missing answer means a failed call or a component being released; both are logged with the
    // caller's prefix and the request text.
    if (!answer) {
        Log(sendFailure + text);
        return false;
    }
    if (!Foundation::ParseJson(answer->c_str(), reply)) {
        Log("[error]reader.parse fail1>>" + *answer);
        return false;
    }
    return true;
}

// Asks the device for the PTZ object that later requests must name. When the call fails,
// ptzObject_ keeps its value, 0 at the start of a run, so the next move asks again. infoCount_ is
// read without the lock because beginAutoCalibration changes nothing while the worker runs.
int CAutoCalibration::getObjectID(int device) {
    Json::Value request;
    request["method"] = "ptz.factory.instance";
    request["params"]["channel"] = infoCount_;
    Json::Value reply;
    if (Send(device, request, reply, "[error]syncSendRequest fail>>") && reply.isObject()) {
        if (reply["result"].isInt()) {
            ptzObject_ = reply["result"].asInt();
        } else if (reply["result"].isUInt()) {
            // An id above the int range is kept by its bits and turned back in rotatePTZ:
            // 3000000000 is stored as -1294967296 and sent as 3000000000 again.
            ptzObject_ = static_cast<int>(reply["result"].asUInt());
        }
    }
    return ptzObject_;
}

// True only when the device answers with a boolean true. The PTZ object is fetched on the first
// move and reused for the rest of the run.
bool CAutoCalibration::rotatePTZ(int device, int arg1, int arg2, int arg3) {
    if (ptzObject_ == 0) {
        getObjectID(device);
    }
    Json::Value request;
    request["method"] = "ptz.start";
    request["params"]["code"] = "PositionABS";
    request["params"]["arg1"] = arg1;
    request["params"]["arg2"] = arg2;
    request["params"]["arg3"] = arg3;
    request["object"] = static_cast<Json::UInt>(ptzObject_);
    Json::Value reply;
    return Send(device, request, reply, "[error]syncSendRequest fail1") && reply.isObject() &&
           reply["result"].isBool() && reply["result"].asBool();
}

void CAutoCalibration::getAutoPoint() {
    PositionTable table;
    std::vector<PointPair> pairs;
    int device = 0;
    int infoCount = 0;
    int sensorNum = 0;
    int viewNumber = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        table = positions_;
        pairs = pairs_;
        device = deviceID_;
        infoCount = infoCount_;
        sensorNum = sensorNum_;
        viewNumber = viewNumber_;
    }
    // An object id belongs to the device that gave it, and the login may have changed since the
    // last run, so each run asks for a new one.
    ptzObject_ = 0;
    const std::string folder = WorkFolder();
    if (!localFiles_ || localFiles_->CreateDirectoryPath.empty() || !localFiles_->CreateDirectoryPath("", folder.c_str())) {
        Log("[error]createDirectory" + folder);
        return;
    }
    // The players and the windows live on the component thread: opening the videos and finding
    // their ports runs there.
    int domePort = 0;
    int panoPort = 0;
    const bool opened = RunOnComponentThreadAndWait(context_, alive_, [&] {
        // Index 0 shows the panorama and index 1 the dome, the same indexes whose ports are looked
        // up below. Without a pair from the page, the logged-in device supplies both: channel 0
        // for the panorama and channel infoCount for the dome, so one entry puts the dome on
        // channel 1.
        if (streams_ && !streams_->ConnectRealVideo.empty()) {
            if (!pairs.empty()) {
                streams_->ConnectRealVideo(pairs[0].deviceID0, 0, 0, pairs[0].channel0, 0, 0);
                streams_->ConnectRealVideo(pairs[0].deviceID1, 1, 0, pairs[0].channel1, 0, 0);
            } else {
                streams_->ConnectRealVideo(device, 0, 0, 0, 0, 0);
                streams_->ConnectRealVideo(device, 1, 0, infoCount, 0, 0);
            }
        }
        domePort = ViewWindowPort(display_.get(), players_.get(), 1);
        panoPort = ViewWindowPort(display_.get(), players_.get(), 0);
    });
    // False means the component is going away; the run ends without an event.
    if (!opened) {
        return;
    }
    if (domePort <= 0 || panoPort <= 0) {
        Log("[error]getDecodingPort fail1" + std::to_string(domePort));
        Log("[error]getDecodingPort fail2" + std::to_string(panoPort));
        return;
    }
    Json::Value request;
    // The maps are walked in ascending order, so entries and groups come as the page listed them.
    // The counter runs on across the groups of an entry: with two groups of two, the first
    // position of group 1 has number 2 and the files "2_sd.txt" and "2_panoSensor.txt".
    for (const auto& [entry, groups] : table) {
        int counter = 0;
        for (const auto& [group, list] : groups) {
            for (const PtzPosition& position : list) {
                if (!alive_->load()) {
                    return;
                }
                rotatePTZ(device, position.arg1, position.arg2, position.arg3);
                if (!SettleUnlessStopped()) {
                    return;
                }
                ReelcastApi::DecodedFrame dome{};
                ReelcastApi::DecodedFrame pano{};
                const int domeTaken = Reel::GetLastYUVFrame(&context_, domePort, &dome);
                const int panoTaken = Reel::GetLastYUVFrame(&context_, panoPort, &pano);
                if (domeTaken == 0 || panoTaken == 0) {
                    Log("[error]REEL_GetLastYUVFrame fail1 bSd" + std::to_string(domeTaken));
                    Log("[error]REEL_GetLastYUVFrame fail1 bPano" + std::to_string(panoTaken));
                    // A position without frames still uses up its number, so the later ones keep
                    // matching the page's list. Its place in "params" is then written as null if a
                    // later position succeeds.
                    ++counter;
                    continue;
                }
                char domeName[260];
                char stripName[260];
                std::snprintf(domeName, sizeof(domeName), "%d_sd.txt", counter);
                std::snprintf(stripName, sizeof(stripName), "%d_panoSensor.txt", counter);
                writeYUVBufferFile(&dome, &pano, group, domeName, stripName, folder);
                // Naming the element creates it, so the request grows only by positions whose
                // frames were taken.
                Json::Value& params = request["info"][entry]["params"][counter];
                params["sdWidth"] = dome.widths[0];
                params["sdHeight"] = dome.heights[0];
                params["panoWidth"] = pano.widths[0];
                params["panoHeight"] = pano.heights[0];
                params["sensorNum"] = sensorNum;
                params["viewNumber"] = viewNumber;
                params["panoSensorPath"] = folder + stripName;
                params["sdPath"] = folder + domeName;
                ++counter;
            }
        }
    }
    const bool closed = RunOnComponentThreadAndWait(context_, alive_, [&] {
        if (streams_ && !streams_->DisConnectStream.empty()) {
            streams_->DisConnectStream(device, 0, 0, 0);
            streams_->DisConnectStream(device, infoCount, 0, 0);
        }
    });
    if (!closed) {
        return;
    }
    RunPointMatching(request, folder);
}

// Writes two raw files of brightness bytes without header or padding: the dome's whole picture and
// the one panorama strip that belongs to the group. The sizes travel separately in the request
// file.
bool CAutoCalibration::writeYUVBufferFile(const void* domeRecord, const void* panoRecord, int strip,
                                          const std::string& domeName, const std::string& stripName,
                                          const std::string& folder) {
    const auto* dome = static_cast<const ReelcastApi::DecodedFrame*>(domeRecord);
    const auto* pano = static_cast<const ReelcastApi::DecodedFrame*>(panoRecord);
    if (dome == nullptr || pano == nullptr || domeName.empty() || stripName.empty() || dome->planes[0] == nullptr ||
        pano->planes[0] == nullptr || dome->widths[0] <= 0 || dome->heights[0] <= 0 || pano->widths[0] <= 0) {
        return false;
    }
    // The luma rows may be padded: each row is taken at its pitch.
    const int width = dome->widths[0];
    // The pitch is the distance between row starts and is taken as at least the width. With width
    // 1920 and pitch 2048, row 3 is read from byte 6144 and stored at byte 5760.
    const int pitch = std::max(dome->pitches[0], width);
    std::vector<unsigned char> luma(static_cast<size_t>(width) * dome->heights[0]);
    for (int y = 0; y < dome->heights[0]; ++y) {
        std::memcpy(luma.data() + static_cast<size_t>(y) * width, dome->planes[0] + static_cast<size_t>(y) * pitch,
                    static_cast<size_t>(width));
    }
    if (!writeFile(luma.data(), luma.size(), folder, domeName)) {
        return false;
    }
    const int sensors = std::max(1, SensorNum());
    // The panorama holds the sensors side by side in equal strips: 4096 pixels and 4 sensors give
    // 1024 each, so strip 2 starts at column 2048 of every row.
    const int stripWidth = pano->widths[0] / sensors;
    const int panoPitch = std::max(pano->pitches[0], pano->widths[0]);
    if (stripWidth <= 0 || strip < 0 || strip >= sensors) {
        Log("[error]getPanoSensorBuffer fail");
        return false;
    }
    std::vector<unsigned char> stripBytes(static_cast<size_t>(stripWidth) * pano->heights[0]);
    for (int y = 0; y < pano->heights[0]; ++y) {
        std::memcpy(stripBytes.data() + static_cast<size_t>(y) * stripWidth,
                    pano->planes[0] + static_cast<size_t>(y) * panoPitch + static_cast<size_t>(strip) * stripWidth,
                    static_cast<size_t>(stripWidth));
    }
    return writeFile(stripBytes.data(), stripBytes.size(), folder, stripName);
}

bool CAutoCalibration::writeFile(const unsigned char* bytes, size_t length, const std::string& folder,
                                 const std::string& name) {
    const std::string path = folder + name;
    if (!localFiles_ || localFiles_->OpenFile.empty() || localFiles_->WriteFile.empty() || localFiles_->CloseFile.empty()) {
        return false;
    }
    // Whole or not at all: a file the disk does not take leaves the earlier one as it was.
    if (!WriteBytesWholeThroughHost(*localFiles_, path, bytes, length)) {
        Log("[error]write file fail" + path);
        return false;
    }
    return true;
}

void CAutoCalibration::RunPointMatching(const Json::Value& request, const std::string& folder) {
    const std::string text = Foundation::WriteFastJson(request);
    // The program reads its work from this file, so it must be written before the start; what goes
    // over the channel is the file's path, not its content.
    writeFile(reinterpret_cast<const unsigned char*>(text.data()), text.size(), folder, "config.txt");
    const char* host = localFiles_ && !localFiles_->GetHostFolder.empty() ? localFiles_->GetHostFolder() : nullptr;
    char program[260];
    std::snprintf(program, sizeof(program), "%s\\%s.exe", host != nullptr ? host : "", kProgram);
    const std::string config = folder + "config.txt";
    program_.Run(channelName_, program, config.data(), config.size());
    char reply[260] = {};
    // One byte less than the buffer is read, so the zero at the end remains and sendResult can
    // take the reply as text. A reply that never comes ends there as a failed parse.
    program_.ReadData(reply, 259);
    program_.Close();
    sendResult(reply);
}

// The program's reply only points to the result: its "dir" and "name" give a file whose JSON
// becomes the event.
void CAutoCalibration::sendResult(const char* reply) {
    Json::Value params;
    // This is what the page gets when the reply cannot be read or the file cannot be opened.
    params["result"] = false;
    Json::Value parsed;
    if (!Foundation::ParseJson(reply, parsed) || !parsed.isObject() || !parsed["result"].isBool()) {
        Log(std::string("[error] parseResult fail") + reply);
        // Page event "AutoCalibrationData": the point pairs found, as the matching's result file gives them ({"result": false} when it failed).
        FirePageEventWhileAlive(context_, alive_, "AutoCalibrationData", params);
        return;
    }
    const std::string dir = parsed["dir"].isString() ? parsed["dir"].asString() : "";
    const std::string name = parsed["name"].isString() ? parsed["name"].asString() : "";
    FILE* file = localFiles_ && !localFiles_->OpenFile.empty() ? localFiles_->OpenFile("", dir.c_str(), name.c_str(), "r")
                                                               : nullptr;
    if (file == nullptr) {
        Log("[error] openFile fail strDir" + dir);
        Log("[error] openFile fail" + name);
        FirePageEventWhileAlive(context_, alive_, "AutoCalibrationData", params);
        return;
    }
    const long size = localFiles_->GetFileSize.empty() ? 0 : localFiles_->GetFileSize(file);
    // One zeroed byte more than the file closes the text for the parser: 500 bytes of file take a
    // buffer of 501. A negative size is treated as 0.
    std::vector<char> text(static_cast<size_t>(std::max(0L, size)) + 1, '\0');
    if (size > 0 && !localFiles_->ReadAt.empty()) {
        localFiles_->ReadAt(file, 0, text.data(), static_cast<int>(size));
    }
    localFiles_->CloseFile.empty() ? 0 : localFiles_->CloseFile(file);
    params = Json::Value();
    if (!Foundation::ParseJson(text.data(), params)) {
        Log(std::string("[error] eader.parse fail") + text.data());
    }
    FirePageEventWhileAlive(context_, alive_, "AutoCalibrationData", params);
}

}  // namespace Avcore
