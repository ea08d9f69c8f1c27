/*
 * Joins the pictures of a two-sensor camera and gives the page the maps that describe the join.
 * StartVideoConcat runs Splice on worker_: it requests the pictures and parameters from the
 * device, downloads and decodes one JPEG per sensor, lets the splicing library blend them, saves
 * the results and sends the maps' URLs. Each step needs the one before, and a step that returns
 * early ends the run without an event. The upload methods work apart from the worker: they read
 * the saved maps from the work folder and send them to the device, either while the caller waits
 * or with a later answer by id.
 */
#include "media/calibration/CAutoMultiVideoConcat.h"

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
#include "media/core/YuvToRgb.h"
#include "media/core/utils/StringUtils.h"
#include "platform/FileUtf8.h"
#include "platform/PictureBound.h"
#include "platform/WholeFile.h"

namespace Avcore {

namespace {

constexpr const char* kLogModule = "Avcore";

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Whole numbers are accepted too, so 7 becomes 7.0; text, null or a missing member takes the
// fallback.
float RealOr(const Json::Value& value, double fallback) {
    return static_cast<float>(value.isNumeric() ? value.asDouble() : fallback);
}

// A number with a fraction, such as 2.5, is no int and takes the fallback like a missing member.
int IntOr(const Json::Value& value, int fallback) {
    return value.isInt() ? value.asInt() : fallback;
}

// Element i of an array member, null when absent.
const Json::Value& Element(const Json::Value& object, const char* key, int i) {
    // Static because a reference to it is returned and must outlive the call.
    static const Json::Value null;
    const Json::Value& array = object.isObject() ? object[key] : null;
    return array.isArray() && static_cast<Json::ArrayIndex>(i) < array.size() ? array[i] : null;
}

const Json::Value& Member(const Json::Value& object, const char* key) {
    // The type is tested first because looking up a name in a JSON value that is an array or a
    // number is an error in the JSON library.
    static const Json::Value null;
    return object.isObject() ? object[key] : null;
}

}  // namespace

CAutoMultiVideoConcat::CAutoMultiVideoConcat(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CAutoMultiVideoConcat::OnImplComLoaded));
}

CAutoMultiVideoConcat::~CAutoMultiVideoConcat() {
    // The flag must fall before the join, or the join could wait for a worker that is itself
    // waiting for a device.
    alive_->store(false);
    bindings_.Release();
    // The worker uses this object; its waits for a device end with the flag.
    worker_.Join();
    // Withdrawn after the join, when no splice is left to use the folder. servedFolder_ is set
    // only after the server accepted a folder, so an empty one means there is nothing to take
    // back.
    if (!servedFolder_.empty() && servedFolders_ && !servedFolders_->WithdrawFolder.empty()) {
        servedFolders_->WithdrawFolder(servedFolder_.c_str());
    }
}

// Can run again: the interfaces and the work folder are then taken anew, while registered_ keeps
// the page methods from being registered a second time.
void CAutoMultiVideoConcat::OnImplComLoaded() {
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    remoteFiles_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "");
    localFiles_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    httpServer_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(&context_, "");
    jpegDecoder_ = Foundation::QueryInterfaceSetOf<Partsdeck::IJpegDecSet>(&context_, "");
    servedFolders_ = Foundation::QueryInterfaceSetOf<Partsdeck::IServedFolderSet>(&context_, "");
    if (!registered_) {
        registered_ = true;
        using C = CAutoMultiVideoConcat;
        using Foundation::MakeComMethod;
        // Page method "StartVideoConcat": joins the two sensors' pictures of nChannel into one with the splicing library on a thread of its own, the maps sent as its event; true (also while one runs).
        bindings_.RegisterMethod("StartVideoConcat", 0, MakeComMethod(this, &C::StartVideoConcat, "nChannel"));
        // Page method "UpLoadSpliceFile": sends the splice maps of channel nChannel to the device of the last login; answered later, once the device took them: true when all were sent.
        bindings_.RegisterMethod("UpLoadSpliceFile", Foundation::kIdInParamsLevel,
                                 MakeComMethod(this, &C::UpLoadSpliceFileLater, "nChannel", "id"));
        // Page method "UpLoadSpliceFile" (nChannel): the same for a caller that waits (the page host, the older interface).
        bindings_.RegisterMethod("UpLoadSpliceFile", 0, MakeComMethod(this, &C::UpLoadSpliceFile, "nChannel"));
    }
    const char* user = customer_ && !customer_->GetUserDirectory.empty() ? customer_->GetUserDirectory() : nullptr;
    const char* root = localFiles_ && !localFiles_->GetRootPath.empty() ? localFiles_->GetRootPath() : nullptr;
    // The root path serves as the separator between the parts, with "/" when there is none. User
    // folder "C:/u" and "/" give "C:/u/dat/", and the closing separator lets file names be
    // appended directly.
    const std::string separator = root != nullptr && *root != '\0' ? root : "/";
    workFolder_ = std::string(user != nullptr ? user : "") + separator + "dat" + separator;
}

// The order is relied on elsewhere: both maps first, left then right, then both info files, so
// sensor i owns names i and i + 2. A size of 100 by 50 gives "MapLeft-100x50" as the first name.
std::vector<std::string> CAutoMultiVideoConcat::MapNames(int width, int height) {
    std::vector<std::string> names;
    for (const char* stem : {"MapLeft", "MapRight", "MapInfoLeft", "MapInfoRight"}) {
        char name[64];
        std::snprintf(name, sizeof(name), "%s-%dx%d", stem, width, height);
        names.emplace_back(name);
    }
    return names;
}

int CAutoMultiVideoConcat::LastLogin() const {
    // 0 stands for no login, and the callers test for exactly that.
    return deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
}

void CAutoMultiVideoConcat::Log(int level, const std::string& text) {
    // Levels of 4 and up share one log call and lower ones the other, while the hook gets the
    // level as it was passed. The logged function and line are those of this method, not of its
    // caller.
    if (level >= 4) {
        Foundation::WriteLogLevel4(kLogModule, text, __FILE__, __LINE__, __func__);
    } else {
        Foundation::WriteLogLevel3(kLogModule, text, __FILE__, __LINE__, __func__);
    }
    if (logHook_) {
        logHook_(level, text);
    }
}

// Page methods.

bool CAutoMultiVideoConcat::StartVideoConcat(int channel) {
    // The running splice goes on with its own channel; the one passed here is not taken over.
    if (worker_.IsRunning()) {
        return true;
    }
    // The last splice has ended: joining only collects its thread.
    worker_.Join();
    // Comes before the start so that the folder is being served by the time the event with the
    // URLs goes out.
    ServeWorkFolder();
    // Needs no lock: it is written while no worker runs, and Splice copies it at its start.
    channel_ = channel;
    worker_.Start(CDelegateThread::Body(this, &CAutoMultiVideoConcat::Splice));
    return true;
}

// The maps' URLs name files of the work folder by their whole path: from the first splice on, the
// picture server serves that folder and, in it, the maps without an extension.
void CAutoMultiVideoConcat::ServeWorkFolder() {
    // Once the folder is served, later splices return here. A refused folder leaves servedFolder_
    // as it was, so the next start tries again.
    if (servedFolder_ == workFolder_ || workFolder_.empty() || !servedFolders_ ||
        servedFolders_->ServeFolder.empty()) {
        return;
    }
    // Reached with a folder still served only when the work folder has changed since; the old one
    // is taken back before the new one is offered.
    if (!servedFolder_.empty() && !servedFolders_->WithdrawFolder.empty()) {
        servedFolders_->WithdrawFolder(servedFolder_.c_str());
    }
    std::string names;
    // The server takes the names as one text with a bar between them: "A", "B" and "C" become
    // "A|B|C".
    for (const std::string& name : MapNames(kMapWidth, kSplicedMapHeight)) {
        names += (names.empty() ? "" : "|") + name;
    }
    if (servedFolders_->ServeFolder(workFolder_.c_str(), names.c_str())) {
        servedFolder_ = workFolder_;
    }
}

// Reads the files on the calling thread, so both forms of the upload send what the folder held at
// the time of the call.
std::vector<SpliceFile> CAutoMultiVideoConcat::SpliceFiles() const {
    // The upload sends the maps the splice wrote, each as a plain map file.
    std::vector<SpliceFile> files;
    for (const std::string& name : MapNames(kMapWidth, kSplicedMapHeight)) {
        files.push_back(ReadSpliceFile(workFolder_ + name, "type"));
    }
    return files;
}

bool CAutoMultiVideoConcat::UpLoadSpliceFile(int channel) {
    const int device = LastLogin();
    const std::vector<SpliceFile> files = SpliceFiles();
    if (device == 0) {
        return false;
    }
    Partsdeck::SetDeviceLine line(remoteDevice_.get(), device);
    return UploadSpliceFiles(line, channel, files, false);
}

void CAutoMultiVideoConcat::UpLoadSpliceFileLater(int channel, int id) {
    const int device = LastLogin();
    // Holds its own copy of the files and uses nothing of this object, because it runs later on
    // the device's side and not in this call.
    auto run = [channel, files = SpliceFiles()](Partsdeck::IDeviceLine& line) {
        return UploadSpliceFiles(line, channel, files, false);
    };
    // The page gets true only if all was sent and the login still held at the end.
    auto done = [this, id](bool sent, bool loginHeld) {
        Foundation::SendLaterAnswer(&context_, id, sent && loginHeld);
    };
    // With no login, or when the call cannot be queued, the id is answered here, as the page would
    // otherwise wait for an answer.
    if (device == 0 ||
        !Partsdeck::PostDeviceCall(remoteDevice_, device, alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

// Device calls.

bool CAutoMultiVideoConcat::Transmit(int device, const char* method, int channel, std::string& reply) {
    // Meant for the worker, which blocks until the device answers or alive_ falls. On failure the
    // caller's reply text is left untouched.
    Json::Value request;
    request["method"] = method;
    request["params"]["Channel"] = channel;
    std::optional<std::string> answer = AskDeviceFromThread(context_, alive_, remoteDevice_, device,
                                                            Foundation::WriteFastJson(request), kReplySize);
    if (!answer) {
        return false;
    }
    reply = std::move(*answer);
    return true;
}

// Fills the library's record from the device's reply. False means the record must not be used,
// since a refused reply leaves it zeroed or unwritten.
bool CAutoMultiVideoConcat::getAVSAutoParam(int device, int channel, Eyeweld::SpliceParams& record) {
    std::string text;
    Json::Value reply;
    if (!Transmit(device, "MultiVideo.getAutoSpliceParams", channel, text) || !Foundation::ParseJson(text, reply) ||
        !reply.isObject() || reply["params"].isNull()) {
        return false;
    }
    const Json::Value& params = reply["params"];
    if (!params.isObject() || !params["MaxSensorNum"].isInt()) {
        return false;
    }
    // Stored before the check below, so it can hold a refused count; Splice uses it only after
    // this method returned true.
    sensorCount_ = params["MaxSensorNum"].asInt();
    // Fields the reply does not cover reach the library as zero and not as leftovers.
    std::memset(&record, 0, sizeof(record));
    const Json::Value& matchPos = params["MatchPos"];
    // The record holds exactly two sensors: any other count is refused.
    const bool refused = sensorCount_ != Eyeweld::kSensorCount || params["LdcCaliParam"].isNull() ||
                         params["DeviceParam"].isNull() || params["ImageParams"].isNull() ||
                         params["Rotation"].isNull() || !matchPos.isArray() ||
                         matchPos.size() != static_cast<Json::ArrayIndex>(sensorCount_);
    if (refused) {
        Log(3, "GetSpliceParams: " + text);
        return false;
    }
    const Json::Value& lens = params["LdcCaliParam"];
    record.radius = RealOr(Member(lens, "Radius"), 5376.0);
    record.scaleH = RealOr(Member(lens, "ScaleH"), 1.0);
    record.scaleV = RealOr(Member(lens, "ScaleV"), 1.0);
    record.ratioAngleH = RealOr(Member(lens, "RatioAanleH"), 7.5);
    record.ratioAngleV = RealOr(Member(lens, "RatioAanleV"), 0.0);
    record.xyFlag = IntOr(Member(lens, "XyFlag"), 0);
    record.centreOffsetX = static_cast<int16_t>(IntOr(Member(lens, "CenOffsetX"), 0));
    record.centreOffsetY = static_cast<int16_t>(IntOr(Member(lens, "CenOffsetY"), 0));
    const Json::Value& image = params["ImageParams"];
    // Each size has its own default: a reply without any of them gives 2688 x 1520 for both the
    // source and the joined picture.
    record.srcWidth = IntOr(Member(image, "SrcWidth"), 2688);
    record.srcHeight = IntOr(Member(image, "SrcHeight"), 1520);
    record.dstWidth = IntOr(Member(image, "DstWidth"), 2688);
    record.dstHeight = IntOr(Member(image, "DstHeight"), 1520);
    // Named keys of the array: absent, so the defaults hold.
    record.minMatchSizeX = static_cast<uint16_t>(IntOr(Member(matchPos, "MinMatchSizeX"), 160));
    record.maxMatchSizeX = static_cast<uint16_t>(IntOr(Member(matchPos, "MaxMatchSizeX"), 300));
    record.maxOffsetY = static_cast<uint16_t>(IntOr(Member(matchPos, "MaxOftY"), 30));
    const Json::Value& rotation = params["Rotation"];
    // The count equals the record's sensor count by now, so the index stays inside its arrays. A
    // missing angle counts as 0, and both sensors get the same source size.
    for (int i = 0; i < sensorCount_; ++i) {
        record.images[i].kind = 1;
        record.images[i].width = record.srcWidth;
        record.images[i].height = record.srcHeight;
        record.yaw[i] = IntOr(Element(rotation, "Yaw", i), 0);
        record.pitch[i] = IntOr(Element(rotation, "Pitch", i), 0);
        record.roll[i] = IntOr(Element(rotation, "Roll", i), 0);
    }
    return true;
}

// The worker.

void CAutoMultiVideoConcat::Splice() {
    // Device and channel are read once, so a new login during the run does not mix two devices.
    const int device = LastLogin();
    const int channel = channel_;
    if (device == 0) {
        return;
    }
    std::string reply;
    Json::Value parsed;
    // Only the fact that the device answers counts here; the text is not looked at and the next
    // call overwrites it.
    if (!Transmit(device, "MultiVideo.getSpliceCaps", channel, reply)) {
        return;
    }
    // The pictures downloaded below come from this request, so the run goes on only when the
    // device reports true.
    if (!Transmit(device, "MultiVideo.genAVSAutoFTPicture", channel, reply) || !Foundation::ParseJson(reply, parsed) ||
        !parsed.isObject() || !parsed["result"].isBool() || !parsed["result"].asBool()) {
        return;
    }
    Eyeweld::SpliceParams params{};
    if (!getAVSAutoParam(device, channel, params)) {
        return;
    }
    std::vector<Picture> pictures(static_cast<size_t>(sensorCount_));
    for (int i = 0; i < sensorCount_; ++i) {
        if (!DownloadAndDecode(device, i, pictures[static_cast<size_t>(i)])) {
            return;
        }
    }
    // Negative sizes from the device count as 0 before the multiplication. The defaults of 2688 x
    // 1520 give 4085760 bytes for each of the two planes.
    const size_t pictureBytes = static_cast<size_t>(std::max(0, params.dstWidth)) * std::max(0, params.dstHeight);
    std::vector<unsigned char> outY(pictureBytes, 0);
    std::vector<unsigned char> outChroma(pictureBytes, 0);
    const int capacity = Eyeweld::MapCapacity(params.srcWidth, params.srcHeight);
    // One buffer for each output file: 0 and 1 take the maps, 2 and 3 the info data, the same
    // order as MapNames.
    std::vector<std::vector<unsigned char>> maps(4, std::vector<unsigned char>(static_cast<size_t>(std::max(0, capacity))));
    Eyeweld::SpliceOutputImage output{};
    // The output and the result only point into the vectors of this method, so saving and
    // publishing must both happen before it returns.
    output.y = outY.data();
    output.chroma = outChroma.data();
    Eyeweld::SpliceResult result{};
    for (int i = 0; i < Eyeweld::kSensorCount; ++i) {
        result.sensors[i].map = maps[static_cast<size_t>(i)].data();
        result.sensors[i].mapCapacity = capacity;
        result.sensors[i].info = maps[static_cast<size_t>(i + 2)].data();
        result.sensors[i].infoCapacity = capacity;
    }
    if (!concatHandle(params, pictures, output, result)) {
        return;
    }
    // Saved before it is published, because the page may load the URLs as soon as the event
    // arrives.
    SaveAll(output, result);
    Publish(result);
}

// Each sensor has a fixed file on the device: index 1 is fetched from "/ISP_dev_1.jpg" into the
// work folder under the same name and decoded from there.
bool CAutoMultiVideoConcat::DownloadAndDecode(int device, int index, Picture& picture) {
    if (!remoteFiles_ || remoteFiles_->DownloadPiece.empty()) {
        return false;
    }
    char remote[32];
    std::snprintf(remote, sizeof(remote), "/ISP_dev_%d.jpg", index);
    char name[32];
    std::snprintf(name, sizeof(name), "ISP_dev_%d.jpg", index);
    const std::string local = workFolder_ + name;
    if (!remoteFiles_->DownloadPiece(device, remote, local.c_str())) {
        return false;
    }
    std::vector<unsigned char> data;
    return ReadWholeFileUtf8(local.c_str(), data) && Decode(data, picture);
}

bool CAutoMultiVideoConcat::Decode(const std::vector<unsigned char>& data, Picture& picture) {
    if (!jpegDecoder_ || jpegDecoder_->OpenJpegDecoder.empty() || jpegDecoder_->DecodeJpeg.empty() ||
        !jpegDecoder_->OpenJpegDecoder(0, 0)) {
        return false;
    }
    const int length = static_cast<int>(data.size());
    // Without buffers the decoder reports the picture size; the planes are then sized from it.
    Partsdeck::JpegDecodeOutput probe{};
    jpegDecoder_->DecodeJpeg(data.data(), length, &probe);
    // The size comes out of the downloaded data, so it is bounded before it is multiplied and used
    // for allocation.
    if (probe.width <= 0 || probe.height <= 0 ||
        !platform::PictureSizeFits(static_cast<uint64_t>(probe.width), static_cast<uint64_t>(probe.height))) {
        return false;
    }
    const int luma = probe.width * probe.height;
    // Each colour plane has half the width and half the height: a 2688 x 1520 picture needs
    // 4085760 bytes of luma and 1021440 for each colour plane.
    const int chroma = (probe.width / 2) * (probe.height / 2);
    std::vector<unsigned char> y(static_cast<size_t>(luma));
    std::vector<unsigned char> u(static_cast<size_t>(chroma));
    std::vector<unsigned char> v(static_cast<size_t>(chroma));
    Partsdeck::JpegDecodeOutput out{};
    out.planes[0] = y.data();
    out.planes[1] = u.data();
    out.planes[2] = v.data();
    out.planeSizes[0] = luma;
    out.planeSizes[1] = chroma;
    out.planeSizes[2] = chroma;
    if (jpegDecoder_->DecodeJpeg(data.data(), length, &out) <= 0 || out.width <= 0 || out.height <= 0) {
        return false;
    }
    picture.width = out.width;
    picture.height = out.height;
    picture.y = std::move(y);
    picture.chroma.clear();
    // The two colour planes are joined into one buffer, U before V. The smaller of the two lengths
    // is taken, so a decoder reporting more than it was given does not lead past the vector's end.
    if (out.planeSizes[1] > 0) {
        picture.chroma.insert(picture.chroma.end(), u.begin(), u.begin() + std::min(chroma, out.planeSizes[1]));
    }
    if (out.planeSizes[2] > 0) {
        picture.chroma.insert(picture.chroma.end(), v.begin(), v.begin() + std::min(chroma, out.planeSizes[2]));
    }
    return true;
}

bool CAutoMultiVideoConcat::concatHandle(Eyeweld::SpliceParams& params, const std::vector<Picture>& pictures,
                                         Eyeweld::SpliceOutputImage& output, Eyeweld::SpliceResult& result) {
    // Stays 0 when the pictures do not fit or the library function is not found, so both cases end
    // in the failure branch below.
    int status = 0;
    // The library reads source width x height of each picture: a picture of another size would be
    // read beyond its end.
    bool sized = pictures.size() >= static_cast<size_t>(Eyeweld::kSensorCount);
    for (int i = 0; sized && i < Eyeweld::kSensorCount; ++i) {
        const Picture& picture = pictures[static_cast<size_t>(i)];
        sized = picture.width == params.srcWidth && picture.height == params.srcHeight;
        // The record's pointers are not const, hence the casts. They point into the caller's
        // pictures, which must stay alive and unchanged during the blend.
        params.images[i].y = const_cast<unsigned char*>(picture.y.data());
        params.images[i].chroma = const_cast<unsigned char*>(picture.chroma.data());
    }
    auto blend = context_.ResolveFunction.empty()
                     ? nullptr
                     : reinterpret_cast<Eyeweld::BlendFn>(context_.ResolveFunction(Eyeweld::kModule, Eyeweld::kBlendFunction));
    if (sized && blend != nullptr) {
        // The library takes two parts of the one record, the lens part from byte 4 and the image
        // part from byte 32. Adding or moving a field in the record shifts these parts and breaks
        // the call.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&params);
        status = blend(reinterpret_cast<const Eyeweld::LensParams*>(bytes + 4),
                       reinterpret_cast<const Eyeweld::ImageParams*>(bytes + 32), &output, &result);
    }
    if (status <= 0) {
        Log(4, "Eyeweld_ImgAutoBlending_V2 fail! nRet :" + std::to_string(status));
        return false;
    }
    return true;
}

// An empty result is logged as a failure and not written, so an earlier file of that name stays. A
// failed file does not stop the ones after it.
void CAutoMultiVideoConcat::saveFile(const std::string& name, const unsigned char* data, size_t length) {
    if (length == 0 || !platform::WriteWholeFile(workFolder_ + name, data, length)) {
        Log(4, "Write Concat File fail!");
    }
}

void CAutoMultiVideoConcat::SaveAll(const Eyeweld::SpliceOutputImage& output, const Eyeweld::SpliceResult& result) {
    const int width = output.width;
    const int height = output.height;
    const size_t area = static_cast<size_t>(width) * height;
    // The chroma buffer is as large as the luma one, so room for two full planes is made although
    // I420 uses one and a half: at 2688 x 1520 that is 8171520 bytes, of which the format needs
    // 6128640.
    std::vector<unsigned char> i420(area * 2);
    std::memcpy(i420.data(), output.y, area);
    std::memcpy(i420.data() + area, output.chroma, area);
    std::vector<unsigned char> bmp(static_cast<size_t>(BmpImageSize(width, height)));
    int size = 0;
    // The conversion reports the length it wrote, and that length is what gets saved; if it stays
    // 0, saveFile logs the failure.
    I420ToBmpImage(width, bmp.data(), &size, i420.data(), height);
    saveFile(kBlendedPicture, bmp.data(), static_cast<size_t>(size));
    const std::vector<std::string> names = MapNames(kMapWidth, kSplicedMapHeight);
    for (int i = 0; i < Eyeweld::kSensorCount; ++i) {
        const Eyeweld::SensorMaps& maps = result.sensors[i];
        // A negative length becomes 0, which saveFile refuses; cast directly it would turn into a
        // huge size.
        saveFile(names[static_cast<size_t>(i)], maps.map, static_cast<size_t>(std::max(0, maps.mapLength)));
        saveFile(names[static_cast<size_t>(i + 2)], maps.info, static_cast<size_t>(std::max(0, maps.infoLength)));
    }
}

void CAutoMultiVideoConcat::Publish(const Eyeweld::SpliceResult& result) {
    // Without a picture server the port is 0; the event is sent all the same.
    const unsigned port = httpServer_ && !httpServer_->getPort.empty() ? httpServer_->getPort() : 0;
    Json::Value param;
    const std::vector<std::string> names = MapNames(kMapWidth, kSplicedMapHeight);
    // Must keep the order of MapNames, as key i is paired with file i. The keys carry no size, so
    // the page finds the maps whatever their dimensions.
    const char* keys[] = {"MapLeft", "MapRight", "MapInfoLeft", "MapInfoRight"};
    for (size_t i = 0; i < names.size(); ++i) {
        param[keys[i]] = "http://127.0.0.1:" + std::to_string(port) + "/" + UrlEncode(workFolder_ + names[i]);
    }
    param["MC_STITCH_MOD"] = result.stitchMode;
    param["Rect_left"] = result.rectLeft;
    param["Rect_top"] = result.rectTop;
    param["Rect_width"] = result.rectWidth;
    param["Rect_height"] = result.rectHeight;
    Json::Value event;
    event["param"] = param;
    // Page event "eventname" {param}: the splice ended: param holds the maps' loopback URLs (MapLeft, MapRight, MapInfoLeft, MapInfoRight), the stitch mode and the joined rectangle (as JSON text).
    FirePageEventWhileAlive(context_, alive_, kEvent, Json::Value(Foundation::WriteFastJson(event)));
}

}  // namespace Avcore
