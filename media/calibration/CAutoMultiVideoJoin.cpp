/*
 * Joins the pictures of a multi-sensor device into one panorama with a separate helper program,
 * and uploads the resulting files to a device. A start call stores its parameters under mutex_ and
 * starts the single worker, which has the device make the pictures, downloads and decodes them
 * into one data file, runs the program and sends the outcome as a page event. The lens settings,
 * taken beforehand, decide how many pictures are fetched and how they are turned. Downloads asked
 * for by the page run outside the worker, either waited for or as a chain of callbacks kept in
 * pictureDownloads_ until the last picture or a logout.
 */
#include "media/calibration/CAutoMultiVideoJoin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "media/calibration/DeviceCallFromThread.h"
#include "media/core/PlaneHelpers.h"
#include "media/core/WholeFileThroughHost.h"
#include "media/core/utils/CCodeConverter.h"
#include "platform/FileUtf8.h"
#include "platform/PictureBound.h"

namespace Avcore {

namespace {

// A picture download's answer when its login ends while it waits (the file set's, and the one a
// logout here gives).
constexpr int kLoginEnded = Partsdeck::IRemoteFileManagerSet::kLoginEnded;

constexpr const char* kLogModule = "Avcore";

// Fills one of the request's fixed path fields. A longer text is cut to 259 characters, and the
// field is null-terminated in either case.
void CopyBounded(char (&target)[260], const std::string& text) {
    std::snprintf(target, sizeof(target), "%s", text.c_str());
}

}  // namespace

// Only the signal is connected here; the interfaces are queried and the page methods registered in
// OnImplComLoaded. A null context leaves context_ at its default.
CAutoMultiVideoJoin::CAutoMultiVideoJoin(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CAutoMultiVideoJoin::OnImplComLoaded));
}

CAutoMultiVideoJoin::~CAutoMultiVideoJoin() {
    // Raised before program_.Stop(), because RunProgram looks at it as soon as Run returns. Set
    // later, the stopped program could pass for an ordinary failure and the worker would go on to
    // build its event.
    exiting_.store(true);
    alive_->store(false);
    bindings_.Release();
    // The worker uses this object: a program still running is ended, and the worker ends without an event.
    program_.Stop();
    // Comes after Stop so that the worker is not left waiting on the program, and before the
    // members are destroyed, because the worker reads and writes them until it ends.
    worker_.Join();
}

void CAutoMultiVideoJoin::OnImplComLoaded() {
    bindings_.Connect("RemoteDevicePreLogoutSignal",
                      fastdelegate::FastDelegate1<unsigned int>(this, &CAutoMultiVideoJoin::OnPreLogout));
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    remoteFiles_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "");
    localFiles_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    jpegDecoder_ = Foundation::QueryInterfaceSetOf<Partsdeck::IJpegDecSet>(&context_, "");
    // The interfaces above are queried anew at each signal, but the page methods are registered
    // only once.
    if (registered_) {
        return;
    }
    registered_ = true;
    using C = CAutoMultiVideoJoin;
    using Foundation::MakeComMethod;
    // Page method "StartVideoJoin": downloads the pictures of all of channel's sensors from the last login's device and joins them into one panorama with the joining program, the outcome sent as "JpegVideoJoinInfo" (a failure for no pictures or more than 64); true.
    bindings_.RegisterMethod("StartVideoJoin", 0, MakeComMethod(this, &C::StartVideoJoin, "channel"));
    // Page method "StartVideoJoin" (channel, startIndex, num): the same for num sensors from startIndex.
    bindings_.RegisterMethod("StartVideoJoin", 0,
                             MakeComMethod(this, &C::StartVideoJoinRange, "channel", "startIndex", "num"));
    // Page method "SetLensInfo": the lenses' description (a JSON text) the joining uses; true when read.
    bindings_.RegisterMethod("SetLensInfo", 0, MakeComMethod(this, &C::SetLensInfo, "leninfo"));
    // Page method "IsVideoJoining": whether a panorama join is running.
    bindings_.RegisterMethod("IsVideoJoining", 0, MakeComMethod(this, &C::IsVideoJoining));
    // Page method "UpLoadSpliceFile" (channel, id): the panorama join's configuration and panorama of channel instead, to the device SetCurJoiningActivatedDeviceID named (else the last login); answered later, once the device took them: true when both were sent.
    bindings_.RegisterMethod("UpLoadSpliceFile", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::UpLoadSpliceFileLater, "channel", "id"));
    // Page method "UpLoadSpliceFile" (channel): the panorama join's files the same way, for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("UpLoadSpliceFile", 0, MakeComMethod(this, &C::UpLoadSpliceFile, "channel"));
    // Page method "DownloadAllPicFromDevice": downloads the pictures of channel's sensorNum sensors from the
    // last login's device, the files sent as "PicturesResult"; answered later, once the device made them:
    // true when started.
    bindings_.RegisterMethod(
        "DownloadAllPicFromDevice", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::DownloadAllPicFromDeviceLater, "channel", "sensorNum", "id"));
    // Page method "DownloadAllPicFromDevice" (channel, sensorNum): the same for a caller that waits (the page
    // host, the older interface).
    bindings_.RegisterMethod("DownloadAllPicFromDevice", 0,
                             MakeComMethod(this, &C::DownloadAllPicFromDevice, "channel", "sensorNum"));
    // Page method "DownloadAllPicFromDevice" (deviceID, channel, sensorNum, id): the same from deviceID, answered later; false for 0.
    bindings_.RegisterMethod(
        "DownloadAllPicFromDevice", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::DownloadAllPicFromDeviceOfLater, "deviceID", "channel", "sensorNum", "id"));
    // Page method "DownloadAllPicFromDevice" (deviceID, channel, sensorNum): the same for a caller that waits.
    bindings_.RegisterMethod("DownloadAllPicFromDevice", 0,
                             MakeComMethod(this, &C::DownloadAllPicFromDeviceOf, "deviceID", "channel", "sensorNum"));
    // Page method "StartVideoJoin" (deviceID, channel, startIndex, num): the same for num sensors from startIndex of deviceID.
    bindings_.RegisterMethod("StartVideoJoin", 0,
                             MakeComMethod(this, &C::StartVideoJoinOf, "deviceID", "channel", "startIndex", "num"));
    // Page method "SetCurJoiningActivatedDeviceID": the device the join's files are uploaded to; true.
    bindings_.RegisterMethod("SetCurJoiningActivatedDeviceID", 0,
                             MakeComMethod(this, &C::SetCurJoiningActivatedDeviceID, "deviceID"));
}

// Gives 0 when there is no device manager or it offers no such call. The rest of the class treats
// 0 as no device.
int CAutoMultiVideoJoin::LastLogin() const {
    return deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
}

std::string CAutoMultiVideoJoin::UserFolder() const {
    const char* user = customer_ && !customer_->GetUserDirectory.empty() ? customer_->GetUserDirectory() : nullptr;
    return user != nullptr ? user : "";
}

// The text put between a folder and a file name. It is what the file system set gives as its root
// path, or "/" when that is missing or empty.
std::string CAutoMultiVideoJoin::Separator() const {
    const char* root = localFiles_ && !localFiles_->GetRootPath.empty() ? localFiles_->GetRootPath() : nullptr;
    return root != nullptr && *root != '\0' ? root : "/";
}

// Returns a copy made under the lock, so the worker can use the settings while a page call changes
// them.
PanoLensParams CAutoMultiVideoJoin::Lens() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lensParams_;
}

int CAutoMultiVideoJoin::TotalSensorNum() {
    std::lock_guard<std::mutex> lock(mutex_);
    return totalSensorNum_;
}

std::vector<int> CAutoMultiVideoJoin::PreparedSensors() {
    std::lock_guard<std::mutex> lock(mutex_);
    return preparedSensors_;
}

// Page methods.

void CAutoMultiVideoJoin::StartWorker(int device, int channel, int startIndex, int num) {
    {
        // The worker copies these fields when it begins, under the same lock, so it never sees a
        // mix of two requests. They are stored even when a join is already running, but no second
        // join is started or queued for them.
        std::lock_guard<std::mutex> lock(mutex_);
        deviceID_ = device;
        channel_ = channel;
        startIndex_ = startIndex;
        num_ = num;
    }
    if (worker_.IsRunning()) {
        return;
    }
    // The worker may have run before and ended. Its finished thread has to be joined before a new
    // one is started.
    worker_.Join();
    worker_.Start(CDelegateThread::Body(this, &CAutoMultiVideoJoin::startVideoJoin));
}

bool CAutoMultiVideoJoin::StartVideoJoin(int channel) {
    // The count is the totalSensorNum given to SetLensInfo, so the join covers each sensor once,
    // beginning with sensor 0.
    StartWorker(LastLogin(), channel, 0, TotalSensorNum());
    return true;
}

bool CAutoMultiVideoJoin::StartVideoJoinRange(int channel, int startIndex, int num) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The program learns the number of pictures from the lens settings in its request, so the
        // range's count replaces the one SetLensInfo gave. StartVideoJoin without a range leaves
        // that number as it is.
        lensParams_.imageCount = num;
    }
    StartWorker(LastLogin(), channel, startIndex, num);
    return true;
}

bool CAutoMultiVideoJoin::StartVideoJoinOf(unsigned deviceID, int channel, int startIndex, int num) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lensParams_.imageCount = num;
    }
    StartWorker(static_cast<int>(deviceID), channel, startIndex, num);
    return true;
}

bool CAutoMultiVideoJoin::SetLensInfo(const char* lensInfo) {
    return setInfo(lensInfo);
}

bool CAutoMultiVideoJoin::IsVideoJoining() {
    return joining_.load();
}

bool CAutoMultiVideoJoin::SetCurJoiningActivatedDeviceID(unsigned deviceID) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read by SpliceFiles when an upload begins. Setting 0 goes back to uploading to the last
    // login's device.
    activatedDeviceID_ = static_cast<int>(deviceID);
    return true;
}

bool CAutoMultiVideoJoin::DownloadAllPicFromDevice(int channel, int sensorNum) {
    return DownloadAllPicFromDeviceOf(static_cast<unsigned>(LastLogin()), channel, sensorNum);
}

bool CAutoMultiVideoJoin::DownloadAllPicFromDeviceOf(unsigned deviceID, int channel, int sensorNum) {
    // Without a device the call ends here and no "PicturesResult" event is sent; the failures
    // further down do send one, without a path.
    if (deviceID == 0) {
        return false;
    }
    Partsdeck::SetDeviceLine line(remoteDevice_.get(), static_cast<int>(deviceID));
    // For a sensorNum of 0 or less the device is not asked at all, and downloadPictures then
    // reports an empty result and returns false.
    const bool generated = sensorNum > 0 && GeneratePictures(line, channel);
    return downloadPictures(static_cast<int>(deviceID), sensorNum, true, generated);
}

void CAutoMultiVideoJoin::DownloadAllPicFromDeviceLater(int channel, int sensorNum, int id) {
    DownloadLater(LastLogin(), channel, sensorNum, id);
}

void CAutoMultiVideoJoin::DownloadAllPicFromDeviceOfLater(unsigned deviceID, int channel, int sensorNum,
                                                          int id) {
    DownloadLater(static_cast<int>(deviceID), channel, sensorNum, id);
}

// Works in two steps: the device's worker has the pictures made, then the second callback starts
// fetching them. Each way out sends exactly one answer for id, and each except the one for device
// 0 also sends the "PicturesResult" event.
void CAutoMultiVideoJoin::DownloadLater(int device, int channel, int sensorNum, int id) {
    if (device == 0) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    // Captures plain values and calls only static functions, so the step on the device's worker
    // needs nothing of this object.
    auto run = [channel, sensorNum](Partsdeck::IDeviceLine& line) {
        return sensorNum > 0 && GeneratePictures(line, channel);
    };
    auto done = [this, device, sensorNum, id](bool generated, bool loginHeld) {
        // A login that ended meanwhile took the pictures it made with it.
        if (!generated || !loginHeld || !remoteFiles_ || remoteFiles_->DownloadPieceLater.empty()) {
            // Serves two cases. When nothing was made or the login ended, downloadPictures fetches
            // nothing and only sends the empty event. When the pictures exist but the file set has
            // no DownloadPieceLater, it fetches them here and waits for each.
            Foundation::SendLaterAnswer(&context_, id,
                                        downloadPictures(device, sensorNum, true, generated && loginHeld));
            return;
        }
        DownloadPicturesLater(device, sensorNum, 0, Json::Value(Json::arrayValue), id);
    };
    if (!Partsdeck::PostDeviceCall(remoteDevice_, device, alive_, std::move(run), std::move(done))) {
        // The call could not be handed to the device's worker, so neither callback is relied on:
        // the empty event and the answer false are sent from here.
        Foundation::SendLaterAnswer(&context_, id, downloadPictures(device, sensorNum, true, false));
    }
}

// Updates only the values that are present with the right type; the others keep what an earlier
// call gave them. A text that is not a JSON object, or a "lensInfo" of another type, is refused
// before anything is changed.
bool CAutoMultiVideoJoin::setInfo(const char* text) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    Foundation::WriteLogLevel3(kLogModule, std::string("SetLensInfo: ") + text, __FILE__, __LINE__, __func__);
    Json::Value info;
    if (!Foundation::ParseJson(text, info) || !info.isObject()) {
        return false;
    }
    // A missing "lensInfo" reads as null and is accepted, so a call can change the sizes and
    // counts alone.
    const Json::Value& lens = info["lensInfo"];
    if (!lens.isObject() && !lens.isNull()) {
        return false;
    }
    // Held until the end so that a join starting meanwhile takes the settings either wholly before
    // or wholly after this call.
    std::lock_guard<std::mutex> lock(mutex_);
    auto takeInt = [](const Json::Value& value, int32_t& target) {
        if (value.isInt()) {
            target = value.asInt();
        }
    };
    auto takeReal = [](const Json::Value& value, double& target) {
        if (value.isDouble() || value.isInt()) {
            target = value.asDouble();
        }
    };
    takeInt(info["targetWidth"], lensParams_.targetWidth);
    takeInt(info["targetHeight"], lensParams_.targetHeight);
    takeInt(info["imageNums"], lensParams_.imageCount);
    int32_t total = totalSensorNum_;
    takeInt(info["totalSensorNum"], total);
    totalSensorNum_ = total;
    if (lens.isObject()) {
        takeReal(lens["focus"], lensParams_.focus);
        takeReal(lens["yawAngle"], lensParams_.yawAngle);
        takeReal(lens["pitchAngle"], lensParams_.pitchAngle);
        takeInt(lens["rotate"], lensParams_.rotateMode);
        takeInt(lens["type"], lensParams_.lensType);
        const Json::Value& distortion = lens["distortion"];
        if (distortion.isArray()) {
            // At most five coefficients are taken, and a shorter array leaves the remaining ones
            // unchanged: with four entries, distortion[4] keeps its earlier value.
            const Json::ArrayIndex count = std::min<Json::ArrayIndex>(distortion.size(), 5);
            for (Json::ArrayIndex i = 0; i < count; ++i) {
                takeReal(distortion[i], lensParams_.distortion[i]);
            }
        }
    }
    return true;
}

// Device calls.

std::optional<Json::Value> CAutoMultiVideoJoin::Ask(Partsdeck::IDeviceLine& line, const std::string& method,
                                                    int channel) {
    Json::Value request;
    request["method"] = method;
    request["params"]["Channel"] = channel;
    const std::string text = Foundation::WriteFastJson(request);
    // One byte larger than the size passed to TransmitInfo and filled with zeros, so even a reply
    // of the full kReplySize bytes ends in a null before it is parsed.
    std::vector<char> buffer(kReplySize + 1, '\0');
    Json::Value reply;
    if (!line.TransmitInfo(text.c_str(), buffer.data(), kReplySize) ||
        !Foundation::ParseJson(buffer.data(), reply) || !reply.isObject()) {
        return std::nullopt;
    }
    return reply;
}

// Only a "result" that is the boolean true counts as success. A failed call, an unreadable reply
// or a number in its place gives false.
bool CAutoMultiVideoJoin::GeneratePictures(Partsdeck::IDeviceLine& line, int channel) {
    const std::optional<Json::Value> reply = Ask(line, "MultiVideo.genAVSAutoFTPicture", channel);
    return reply && (*reply)["result"].isBool() && (*reply)["result"].asBool();
}

// The worker's way to the device. Ask runs through CallDeviceFromThread, and reply is changed only
// on success.
bool CAutoMultiVideoJoin::Transmit(int device, const char* method, int channel, Json::Value& reply) {
    auto run = [method = std::string(method), channel](Partsdeck::IDeviceLine& line) {
        return Ask(line, method, channel);
    };
    std::optional<std::optional<Json::Value>> asked =
        CallDeviceFromThread(context_, alive_, remoteDevice_, device, run);
    // Two levels can be empty: the outer one comes from CallDeviceFromThread, the inner one from
    // Ask when the device gave no usable reply.
    if (!asked || !*asked) {
        return false;
    }
    reply = std::move(**asked);
    return true;
}

// Sensor 0 gives "/camera_0.jpg". The longest int makes a text of 23 characters, so the buffer
// cannot overflow.
std::string CAutoMultiVideoJoin::RemotePicture(int index) {
    char remote[32];
    std::snprintf(remote, sizeof(remote), "/camera_%d.jpg", index);
    return remote;
}

// PrepareImage builds the same path by itself to read the picture back, so a change to the name
// here has to be made there too.
std::string CAutoMultiVideoJoin::LocalPicture(int index) const {
    char local[260];
    std::snprintf(local, sizeof(local), "%s%scamera_%d.jpg", UserFolder().c_str(), Separator().c_str(),
                  index);
    return local;
}

// Fetches the pictures of sensors 0 to count - 1 and waits for each. The result says whether the
// device made the pictures, not whether all of them arrived.
bool CAutoMultiVideoJoin::downloadPictures(int device, int count, bool publish, bool generated) {
    Json::Value paths(Json::arrayValue);
    if (generated) {
        for (int i = 0; i < count; ++i) {
            const std::string local = LocalPicture(i);
            if (!remoteFiles_ || remoteFiles_->DownloadPiece.empty() ||
                !remoteFiles_->DownloadPiece(device, RemotePicture(i).c_str(), local.c_str())) {
                // Stopping at the first picture that fails keeps the list without gaps: entry i is
                // the picture of sensor i.
                break;
            }
            paths.append(local);
        }
    }
    if (publish) {
        PicturesResult(paths);
    }
    return generated;
}

void CAutoMultiVideoJoin::PicturesResult(const Json::Value& paths) {
    Json::Value params;
    if (!paths.empty()) {
        params["path"] = paths;
    }
    // Page event "PicturesResult" {path}: the sensors' pictures downloaded: their files (no path when none came).
    FirePageEventWhileAlive(context_, alive_, "PicturesResult", params);
}

// Ends the page's picture downloads from a device that is about to be logged out. Each one then
// sends the pictures it already has and answers false.
void CAutoMultiVideoJoin::OnPreLogout(unsigned int deviceID) {
    // The ids are gathered first because cancelling leads to the download's callback, which erases
    // its entry from pictureDownloads_ and would invalidate the loop's iterator. For the same
    // reason each id is looked up again before it is cancelled.
    std::vector<int> ids;
    for (const auto& [id, download] : pictureDownloads_) {
        if (download.device == static_cast<int>(deviceID)) {
            ids.push_back(id);
        }
    }
    for (int id : ids) {
        if (auto found = pictureDownloads_.find(id); found != pictureDownloads_.end()) {
            found->second.pending->Cancel(kLoginEnded);
        }
    }
}

// A picture that does not come ends the row, as it does for a caller that waits; a login that ends
// meanwhile answers false with the pictures that came before it.
void CAutoMultiVideoJoin::DownloadPicturesLater(int device, int count, int index, Json::Value paths, int id) {
    // All pictures have arrived. The entry is removed before the event and the answer go out, so a
    // later logout finds nothing to cancel for this id.
    if (index >= count) {
        pictureDownloads_.erase(id);
        PicturesResult(paths);
        Foundation::SendLaterAnswer(&context_, id, true);
        return;
    }
    const std::string local = LocalPicture(index);
    // Carries the state of the whole row by value: the index of this picture and the paths
    // collected before it. On success it appends its own path and starts the next index.
    auto came = [this, device, count, index, paths, local, id](int result, const char*) mutable {
        if (result != 1) {
            pictureDownloads_.erase(id);
            PicturesResult(paths);
            // An ordinary failure still answers true, in line with downloadPictures, whose result
            // also tells only that the pictures were made.
            Foundation::SendLaterAnswer(&context_, id, result != kLoginEnded);
            return;
        }
        paths.append(local);
        DownloadPicturesLater(device, count, index + 1, std::move(paths), id);
    };
    // Creates the entry for the first picture and reuses it for the following ones, so a request
    // has one entry however many pictures it fetches.
    PictureDownload& download = pictureDownloads_[id];
    download.device = device;
    std::unique_ptr<PendingStart>& pending = download.pending;
    pending = std::make_unique<PendingStart>(std::move(came));
    if (!remoteFiles_->DownloadPieceLater(device, RemotePicture(index).c_str(), local.c_str(),
                                          pending->Answer())) {
        // A download that could not be started is ended with 0, which the callback handles like
        // any picture that did not come.
        pending->Cancel(0);
    }
}

// The worker.

void CAutoMultiVideoJoin::startVideoJoin() {
    int device = 0;
    int channel = 0;
    int startIndex = 0;
    int num = 0;
    int total = 0;
    {
        // Takes a copy of the request so that later start calls cannot change a join under way.
        // Clearing the folder and the sensor list keeps the results of an earlier join from being
        // taken for this one's.
        std::lock_guard<std::mutex> lock(mutex_);
        device = deviceID_;
        channel = channel_;
        startIndex = startIndex_;
        num = num_;
        total = totalSensorNum_;
        workFolder_.clear();
        preparedSensors_.clear();
    }
    // The code reported unless a later step sets another. It also has to be positive, because
    // RunProgram accepts a result only with a code above 0 and the program's reply may leave the
    // code out.
    int errorCode = 1;
    bool success = false;
    std::string folder;
    int sourceWidth = 0;
    int sourceHeight = 0;
    Json::Value config;
    Json::Value made;
    const bool generated = total > 0 && Transmit(device, "MultiVideo.genAVSAutoFTPicture", channel, made) &&
                           made["result"].isBool() && made["result"].asBool();
    // Fetches the pictures of all sensors and not just num of them, because a range may begin at
    // any sensor and wrap round to the first ones. No event is sent for these files.
    if (!downloadPictures(device, total, false, generated)) {
        // error code 1
    } else if (!Transmit(device, "MultiVideo.getAVSAutoFTConfig", channel, config) ||
               config["params"].isNull() || !config["params"].isObject() ||
               !config["params"]["SrcWidth"].isInt() || !config["params"]["SrcHeight"].isInt()) {
        // The device refused its configuration or named no whole-number width and height, without
        // which the decoder cannot be opened.
        errorCode = kNoSourceSize;
    } else if (num > 0 && num <= 64) {
        sourceWidth = config["params"]["SrcWidth"].asInt();
        sourceHeight = config["params"]["SrcHeight"].asInt();
        const std::string user = UserFolder();
        const std::string separator = Separator();
        // The planes of every picture gather under a temporary name; the helper program finds the data
        // file only once it is whole, and a failed join leaves the earlier one as it was.
        platform::WholeFile dataFile(user + separator + kDataFile);
        std::vector<Prepared> images(static_cast<size_t>(num));
        // Read once, so one mode applies to all pictures of this join even if SetLensInfo is
        // called meanwhile.
        const int rotate = Lens().rotateMode;
        // With -1 the loop is skipped and the count cannot equal num, so a data file that does not
        // open ends as kPictureFailed.
        int prepared = dataFile.Open() ? 0 : -1;
        for (int i = 0; i < num && prepared >= 0; ++i) {
            int sensor = startIndex + i;
            // Sensors are counted in a circle: with 4 sensors, a start of 2 and a num of 4, the
            // order is 2, 3, 0, 1. One subtraction is enough while startIndex and num are each no
            // larger than total.
            if (sensor >= total) {
                sensor -= total;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                preparedSensors_.push_back(sensor);
            }
            if (!PrepareImage(sensor, rotate, sourceWidth, sourceHeight, channel,
                              images[static_cast<size_t>(i)], dataFile)) {
                break;
            }
            ++prepared;
        }
        // The request names one width, height and byte count, which the program reads every picture at.
        const auto likeTheFirst = [&images](const Prepared& image) {
            return image.width == images[0].width && image.height == images[0].height &&
                   image.i420.size() == images[0].i420.size();
        };
        // When the pictures differ, Commit is not reached, so the data file does not take its
        // final name. The next branch calls Commit only after all num pictures were written.
        if (prepared == num && !std::all_of(images.begin(), images.end(), likeTheFirst)) {
            errorCode = kPictureFailed;
        } else if (prepared != num || !dataFile.Commit()) {
            errorCode = kPictureFailed;
            Foundation::WriteLogLevel4(kLogModule, "HandleMultiVideoJoin::image data not written whole",
                                       __FILE__, __LINE__, __func__);
        } else {
            folder = user + separator + "dat" + separator;
            PanoStitchRequest request{};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                workFolder_ = folder;
                // The size after turning, as PrepareImage left it, and not the SrcWidth and
                // SrcHeight of the device.
                lensParams_.imageWidth = images[0].width;
                lensParams_.imageHeight = images[0].height;
                // Modes 2 and 3 turn odd and even sensors in opposite directions. With an odd
                // start the first picture belongs to an odd sensor, so by position in the data
                // file the rule is reversed: from sensor 1 on, mode 2 by sensor number equals mode
                // 3 by position.
                if (startIndex % 2 != 0 && (lensParams_.rotateMode == 2 || lensParams_.rotateMode == 3)) {
                    lensParams_.rotateMode = lensParams_.rotateMode == 2 ? 3 : 2;
                }
                request.lens = lensParams_;
            }
            joining_.store(true);
            if (!MakeDirectoryPath(folder.c_str())) {
                Foundation::WriteLogLevel4(kLogModule, "HandleMultiVideoJoin::MakeDir fail!", __FILE__, __LINE__,
                                           __func__);
            } else {
                request.bytesPerImage = static_cast<int32_t>(images[0].i420.size());
                request.width = images[0].width;
                request.height = images[0].height;
                request.channel = channel;
                CopyBounded(request.outputFolder, folder);
                CopyBounded(request.dataFolder, user);
                bool exiting = false;
                success = RunProgram(request, errorCode, exiting);
                // The object is being destroyed, so the worker leaves at once and builds no event.
                if (exiting) {
                    return;
                }
                if (success) {
                    joining_.store(false);
                }
            }
        }
    }
    Json::Value event;
    if (success) {
        // Only the two text files are converted; the picture is binary and stays as the program
        // wrote it.
        ConvertToUtf8(folder + "Zor_Pano.pto");
        ConvertToUtf8(folder + "Zor_Pano_Config.dat");
        event["result"] = true;
        event["pano"] = folder + "Zor_Pano.pto";
        event["dist"] = folder + "Zor_Pano_Config.dat";
        event["pic"] = folder + "pano.bmp";
    } else {
        event["result"] = false;
        event["errorcode"] = errorCode;
    }
    // Page event "JpegVideoJoinInfo" {result, pano, dist, pic, errorcode}: a panorama join ended: its panorama, configuration and picture files, or the program's error code.
    FirePageEventWhileAlive(context_, alive_, "JpegVideoJoinInfo", event);
}

// Reads one sensor's downloaded picture, decodes it to I420, turns it as the mode asks and appends
// it to the data file. The pictures are written in call order, so the order of the caller's loop
// is their order in the file. False ends that loop.
bool CAutoMultiVideoJoin::PrepareImage(int sensor, int rotate, int sourceWidth, int sourceHeight, int channel,
                                       Prepared& image, platform::WholeFile& dataFile) {
    char path[260];
    std::snprintf(path, sizeof(path), "%s%scamera_%d.jpg", UserFolder().c_str(), Separator().c_str(), sensor);
    std::vector<unsigned char> data;
    if (!ReadWholeFileUtf8(path, data) || !jpegDecoder_ || jpegDecoder_->OpenJpegDecoder.empty() ||
        jpegDecoder_->DecodeJpeg.empty() || sourceWidth <= 0 || sourceHeight <= 0 ||
        !platform::PictureSizeFits(static_cast<uint64_t>(sourceWidth), static_cast<uint64_t>(sourceHeight))) {
        return false;
    }
    jpegDecoder_->OpenJpegDecoder(sourceWidth, sourceHeight);
    // The Y plane has one byte per pixel and the U and V planes a quarter of that each: 1920x1080
    // gives 2073600, 518400 and 518400 bytes. The size check above comes before this
    // multiplication.
    const int luma = sourceWidth * sourceHeight;
    std::vector<unsigned char> planes[3] = {std::vector<unsigned char>(static_cast<size_t>(luma)),
                                            std::vector<unsigned char>(static_cast<size_t>(luma / 4)),
                                            std::vector<unsigned char>(static_cast<size_t>(luma / 4))};
    Partsdeck::JpegDecodeOutput out{};
    for (int p = 0; p < 3; ++p) {
        out.planes[p] = planes[p].data();
        out.planeSizes[p] = static_cast<int32_t>(planes[p].size());
    }
    const bool decoded = jpegDecoder_->DecodeJpeg(data.data(), static_cast<int>(data.size()), &out) > 0 &&
                         out.width > 0 && out.height > 0;
    // Closed whether or not the decoding worked, so that each picture's open is matched before the
    // function returns.
    if (!jpegDecoder_->CloseJpegDecoder.empty()) {
        jpegDecoder_->CloseJpegDecoder();
    }
    if (!decoded) {
        return false;
    }
    std::vector<unsigned char> i420;
    for (int p = 0; p < 3; ++p) {
        // The size in out may have been changed by the decoder, so it is limited to the buffer
        // that was really allocated; copying more would read past its end.
        const int size = std::min(out.planeSizes[p], static_cast<int32_t>(planes[p].size()));
        if (size > 0) {
            i420.insert(i420.end(), planes[p].begin(), planes[p].begin() + size);
        }
    }
    image.channel = channel;
    image.width = out.width;
    image.height = out.height;
    image.i420.assign(i420.size(), 0);
    // The direction can depend on the sensor number: mode 1 turns every picture counterclockwise,
    // mode 2 turns sensor 1 clockwise and sensor 0 counterclockwise, and mode 3 does the reverse.
    // Mode 0 copies the picture unturned.
    const bool odd = sensor % 2 != 0;
    // A full I420 picture takes width * height * 3 / 2 bytes. The turning functions are called
    // only when that much was decoded, as they work from the width and height alone.
    const bool fits = i420.size() >= static_cast<size_t>(out.width) * out.height * 3 / 2;
    bool clockwise = false;
    bool rotated = true;
    switch (rotate) {
        case 0:
            image.i420 = i420;
            rotated = false;
            break;
        case 1: clockwise = false; break;
        case 2: clockwise = odd; break;
        case 3: clockwise = !odd; break;
        default: rotated = false; break;
    }
    if (rotated && fits) {
        if (clockwise) {
            RotateI420Clockwise(image.i420.data(), i420.data(), out.width, out.height);
        } else {
            RotateI420CounterClockwise(image.i420.data(), i420.data(), out.width, out.height);
        }
        // A quarter turn exchanges the sides, so 1920x1080 becomes 1080x1920. The request and the
        // comparison with the first picture use these values.
        std::swap(image.width, image.height);
    }
    return dataFile.Write(image.i420.data(), image.i420.size());
}

// Runs the helper program with the request and reads its JSON reply. errorCode is changed only
// when the reply holds a whole number for it; otherwise the caller's value stands. exiting tells
// the caller that the object is going away and the result means nothing.
bool CAutoMultiVideoJoin::RunProgram(const PanoStitchRequest& request, int& errorCode, bool& exiting) {
    const char* host = localFiles_ && !localFiles_->GetHostFolder.empty() ? localFiles_->GetHostFolder() : nullptr;
    char program[260];
    std::snprintf(program, sizeof(program), "%s\\%s.exe", host != nullptr ? host : "", kProgram);
    const bool ran = program_.Run(channelName_, program, &request, sizeof(request));
    // Checked before ran, because the destructor's Stop also ends the run and must not be reported
    // as a failed join.
    if (exiting_.load()) {
        exiting = true;
        program_.Close();
        return false;
    }
    if (!ran) {
        return false;
    }
    char reply[256] = {};
    // One byte less than the zero-filled buffer is offered, so the reply is null-terminated for
    // the parser however long it is.
    program_.ReadData(reply, sizeof(reply) - 1);
    program_.Close();
    Json::Value parsed;
    bool result = false;
    if (Foundation::ParseJson(reply, parsed) && (parsed.isObject() || parsed.isNull())) {
        if (parsed.isObject() && parsed["result"].isBool()) {
            result = parsed["result"].asBool();
        }
        if (parsed.isObject() && parsed["errorCode"].isInt()) {
            errorCode = parsed["errorCode"].asInt();
        }
    }
    // Both have to hold: a reply with result true and errorCode 0 is a failure, while result true
    // with no errorCode succeeds through the caller's starting value of 1.
    return result && errorCode > 0;
}

// Rewrites a text file of the program from the ANSI code page to UTF-8. If the file cannot be read
// or the file system set lacks one of the calls, it is left untouched.
void CAutoMultiVideoJoin::ConvertToUtf8(const std::string& path) {
    std::vector<unsigned char> data;
    if (!ReadWholeFileUtf8(path.c_str(), data) || !localFiles_ || localFiles_->OpenFile.empty() || localFiles_->WriteFile.empty() ||
        localFiles_->CloseFile.empty()) {
        return;
    }
    // The converter takes a null-terminated text, and the bytes read from the file have no
    // terminator of their own.
    data.push_back('\0');
    CCodeConverter converter;
    const char* text = converter.AnsiToUtf8(reinterpret_cast<const char*>(data.data()));
    // The converted text replaces the file only when written whole; otherwise the file stays as it was.
    const std::size_t length = text == nullptr ? 0 : std::strlen(text);
    WriteBytesWholeThroughHost(*localFiles_, path, text, length);
}

// Reads the files of the last join and chooses the device to send them to, returned through
// device. The paths are empty of a folder until a join has reached the point of setting
// workFolder_.
std::vector<SpliceFile> CAutoMultiVideoJoin::SpliceFiles(int& device) {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device = activatedDeviceID_;
        folder = workFolder_;
    }
    if (device == 0) {
        device = LastLogin();
    }
    // The configuration has to stay first, because UpLoadSpliceFileLater looks at the first entry
    // to decide whether there is anything to send.
    return {ReadSpliceFile(folder + "Zor_Pano_Config.dat", "config"),
            ReadSpliceFile(folder + "Zor_Pano.pto", "pto")};
}

bool CAutoMultiVideoJoin::UpLoadSpliceFile(int channel) {
    int device = 0;
    const std::vector<SpliceFile> files = SpliceFiles(device);
    Partsdeck::SetDeviceLine line(remoteDevice_.get(), device);
    return UploadSpliceFiles(line, channel, files, true);
}

void CAutoMultiVideoJoin::UpLoadSpliceFileLater(int channel, int id) {
    int device = 0;
    std::vector<SpliceFile> files = SpliceFiles(device);
    if (!files.front().read) {
        Foundation::SendLaterAnswer(&context_, id, false);  // nothing to send
        return;
    }
    // The file contents are read beforehand and moved into the call, so the device's worker
    // touches neither the disk nor this object, and a new join cannot change what is being sent.
    auto run = [channel, files = std::move(files)](Partsdeck::IDeviceLine& line) {
        return UploadSpliceFiles(line, channel, files, true);
    };
    auto done = [this, id](bool sent, bool loginHeld) {
        // A transfer that finished but whose login ended meanwhile is answered with false.
        Foundation::SendLaterAnswer(&context_, id, sent && loginHeld);
    };
    if (!Partsdeck::PostDeviceCall(remoteDevice_, device, alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

}  // namespace Avcore
