#pragma once
// One simulated device as the devices file describes it: address, accounts and rights, channels,
// streams, configuration tree and presets. Answers logins and JSON-RPC requests from that state.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

#include "sdkshelf/wirelink/AnalysisScript.h"
#include "sdkshelf/wirelink/OsdScript.h"
#include "sdkshelf/wirelink/SnapService.h"
#include "sdkshelf/wirelink/StatisticsService.h"
#include "sdkshelf/wirelink/SpliceSensors.h"
#include "sdkshelf/wirelink/ThermalAndGround.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Wirelink {

struct StreamParams {
    int width = 352;
    int height = 288;
    int frameRate = 25;
    int quality = 75;
};

// One recorded file of the device's record store.
struct SimRecord {
    int channel = 0;
    int type = 0;
    int64_t start = 0;  // seconds of the device's calendar
    int64_t end = 0;
    std::string file;
    int lengthKiB = 0;
    int disk = 0;
    int cluster = 0;

    WirelinkApi::RecordFileInfo Info() const;
};

// Where one channel's camera points and what it was last told.
struct PtzState {
    double pan = 0;   // degrees, 0 up to 360
    double tilt = 0;  // degrees, -90 (down) to 90 (up)
    double zoom = 1;  // 1 to 32 times
    int focus = 50;   // 0 to 100
    int iris = 50;    // 0 to 100
    bool moving = false;
    int tour = 0;  // the tour running, 0 for none
    double presetSpeed = 0;
    int32_t lastCommand = -1;
    int32_t lastParams[3] = {0, 0, 0};
    int32_t lastStop = 0;
};

struct DeviceRight {
    int32_t id;
    std::string name;
};

struct DeviceUser {
    std::string name;
    std::string password;
    std::vector<std::string> rights;
    bool locked = false;
    bool blacklisted = false;
    int failedLogins = 0;
};

class SimDevice {
  public:
    // Reads one entry of the devices file; false with a reason when it lacks an address.
    bool Load(const Json::Value& entry, std::string& error);

    const std::string& Address() const { return address_; }
    int Port() const { return port_; }
    int Channels() const { return channels_; }
    bool Matches(const std::string& ip, int port) const {
        return ip == address_ && (port == 0 || port == port_);
    }

    // The login code for these credentials; counts failures and locks the account after too many.
    int32_t CheckLogin(const std::string& user, const std::string& password, int32_t loginType,
                       const std::string& registration);
    void FillDeviceInfo(WirelinkApi::DeviceInfo& info) const;
    // Fills the rights and users tables of a block whose size fields are set.
    void FillRights(WirelinkApi::UserRightsBlock& block) const;
    std::optional<StreamParams> Stream(int32_t sdkStreamType) const;
    // The analysis the channel reports in its live stream; null for none.
    std::shared_ptr<const AnalysisScript> Analysis(int channel) const;
    // The on-screen display a channel's live stream carries; null for none.
    std::shared_ptr<const OsdScript> Osd(int channel) const;
    // The mount a fisheye channel reports (its install kind); -1 for a channel of a plain camera.
    int FisheyeInstallKind(int channel) const;
    // The still picture a channel's live video shows (the splice scene seen from a column), or null.
    std::shared_ptr<const std::vector<uint8_t>> LiveScene(int channel, int width, int height, int quality) const;
    // Records of the channel overlapping [from, to) of the type (0: any), in start order.
    std::vector<SimRecord> Records(int channel, int type, int64_t from, int64_t to) const;
    // The record named by a file path, or by channel and start time when the path is empty.
    std::optional<SimRecord> FindRecord(const WirelinkApi::RecordFileInfo& info) const;
    // Contents of a device file for multi-file downloads; empty when the device has none of that name.
    std::vector<uint8_t> FileContents(const std::string& name) const;
    bool HasFile(const std::string& name) const;  // an empty file too
    // Raw configuration bytes answered for a command; empty when the device has none.
    std::vector<uint8_t> DevConfig(int32_t command) const;

    // A PTZ command of the SDK on a channel: moves, zooms, focuses or positions its camera.
    void PtzCommand(int channel, int32_t command, int32_t param1, int32_t param2, int32_t param3,
                    int32_t stop);
    PtzState PtzOf(int channel) const;

    // Answers a parsed JSON-RPC request; the reply always is an object with "result".
    Json::Value Answer(const Json::Value& request);
    // A request with an attachment; the reply's attachment goes to attachmentOut.
    Json::Value AnswerWithAttachment(const Json::Value& request, const std::vector<uint8_t>& attachmentIn,
                                     std::vector<uint8_t>& attachmentOut);

    // The video statistics service's subscription calls ("videoStatServer.attachHeatMapProc",
    // "getHeatMap", "detachHeatMapProc") on one of its objects. An attach is answered with a new
    // "SID" (sidOut); a data request fills the subscription's messages. A reply with "error" refuses.
    Json::Value VideoStatRequest(const Json::Value& request, std::vector<StatisticsService::Message>& messages,
                                 uint32_t& sidOut);
    // Objects of a service made by "<service>.factory.instance" and not destroyed yet.
    int LiveObjects(const std::string& service) const;

    // The event service: a scripted notification's "info", the next "PicID", what the device keeps.
    std::optional<Json::Value> SnapScript(int index) const;
    int SnapScriptCount() const;
    bool SnapScriptsOnAttach() const;
    SnapService::Repeat SnapRepeat() const;
    // The radar's target script: {"paceMs", "tracks": [{"TrackID", "pace", "points": [[x, y, type]]}]}.
    Json::Value RadarTargets() const;
    // The radar-video calibration outline: {"Width", "Height", "Points": [[x, y]], "paceMs"}; null when none.
    Json::Value RadarCalibrateResult() const;
    int NextPicID();
    Json::Value SnapState() const;

    bool Offline() const;
    void SetOffline(bool offline);
    // A stalled device's playback streams and multi-file downloads deliver nothing.
    bool Stalled() const { return stalled_; }
    // "httpFiles": the device serves its records over HTTP on its own address and port.
    bool ServesHttpFiles() const { return httpFiles_; }
    // "httpDigest": the HTTP file service asks for Digest credentials of one of the device's users.
    bool AsksHttpDigest() const { return httpDigest_; }
    std::optional<std::string> PasswordOf(const std::string& user) const;
    void SetStalled(bool stalled) { stalled_ = stalled; }
    int MaxConnections() const { return maxConnections_; }

  private:
    void LoadRadar(const Json::Value& radar);
    struct Instance {
        std::string service;
        int channel;
    };

    Json::Value AnswerLocked(const Json::Value& request, const std::vector<uint8_t>& attachmentIn,
                             std::vector<uint8_t>& attachmentOut);
    Json::Value Clock(const std::string& call, const Json::Value& params);
    Json::Value GetConfig(const Json::Value& params);
    Json::Value SetConfig(const Json::Value& params);
    Json::Value FactoryInstance(const std::string& service, const Json::Value& params);
    Json::Value Ptz(const std::string& call, const Json::Value& request);
    Json::Value FileManager(const std::string& call, const Json::Value& request,
                            const std::vector<uint8_t>& attachmentIn, std::vector<uint8_t>& attachmentOut);
    Json::Value& PresetsOf(int channel);
    // A thermal camera's temperature at a point of the 0..8191 grid.
    Json::Value PointTemperature(const Json::Value& params) const;
    static Json::Value Error(int code, const char* message);

    std::string address_;
    int port_ = 37777;
    int channels_ = 1;
    std::string serialNumber_;
    std::string deviceType_;
    std::string clock_;  // the time last set, "" before any
    std::string registration_;
    int maxConnections_ = 0;
    int lockAfter_ = 5;
    int forcedLoginCode_ = 0;
    bool httpFiles_ = false;
    bool httpDigest_ = false;
    int uploadRefusal_ = 0;  // reason the device gives for refusing every upload; 0 accepts
    std::vector<DeviceRight> rights_;
    std::map<std::string, StreamParams> streams_;
    std::map<int, std::shared_ptr<const AnalysisScript>> analysis_;
    std::map<int, int> fisheye_;  // channel -> install kind
    std::map<int, std::shared_ptr<const OsdScript>> osd_;
    std::map<int32_t, std::vector<uint8_t>> devConfig_;
    std::vector<SimRecord> records_;

    mutable std::mutex mutex_;  // guards everything below and the users' counters
    std::vector<DeviceUser> users_;
    Json::Value config_;
    Json::Value methods_;
    Json::Value radarTargets_;
    Json::Value radarCalibrateResult_;
    ThermalAndGround thermal_;  // ground calibration and thermal frames
    SpliceSensors splice_;      // a two-sensor camera's pictures, parameters and uploaded maps
    Json::Value radiometry_;  // {"unit", "temperatures": rows of cells over the picture}
    Json::Value presets_;  // array per channel
    std::map<int, Instance> instances_;
    std::map<int, PtzState> ptz_;                          // per channel
    std::map<std::string, std::vector<uint8_t>> files_;    // remote path -> contents
    std::map<std::string, std::vector<uint8_t>> uploads_;  // piecewise uploads not ended yet
    SnapService snap_;
    StatisticsService statistics_;
    int nextInstance_ = 1001;
    uint32_t nextHeatSid_ = 7001;
    std::map<uint32_t, int> heatSids_;  // SID -> the object it was attached on
    bool offline_ = false;
    std::atomic<bool> stalled_{false};
};

}  // namespace Wirelink
