#pragma once
// The event and library services of a simulated device: "snapManager" (snapshots, acknowledgements
// counted per "PicID", the scripted event notifications of the devices file), "faceRecognitionServer"
// (persons and their pictures, within the library's free count and size), "WorkSuitCompareServer"
// and "ExperienceRegistry" (the sample library: its room, and the pictures appended to it).
// The owner serialises the calls.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

namespace Wirelink {

class SnapService {
  public:
    // Reads "snapEvents", "faceLibrary" {"freeCount", "freeSize", "errorCode"}, "workSuitLibrary"
    // {"errorCode" (in every append's "ErrCode"), "freeCount", "freeSize" (MiB), "spaceErrorCode" (refuses
    // the room query)} and "sampleLibrary" {"totalCount", "freeCount", "totalSize", "freeSize" (MiB),
    // "errorCode" (refuses every append)} of a devices-file entry.
    void Load(const Json::Value& entry);

    static bool Serves(const std::string& service);
    // Answers a request of one of the three services; `channels` bounds the snapshot's channel.
    Json::Value Answer(const std::string& method, const Json::Value& request,
                       const std::vector<uint8_t>& attachmentIn, int channels);

    // The "info" of a scripted notification, or none for an index outside the script.
    std::optional<Json::Value> Script(int index) const;
    // Number of scripted notifications.
    int ScriptCount() const { return static_cast<int>(scripts_.size()); }
    // "snapEventsOnAttach": the scripted notifications go to every new event subscription.
    bool ScriptsOnAttach() const { return scriptsOnAttach_; }
    // "snapEventsEvery" {"seconds", "scripts": [indices]}: the scripted notifications that go again to
    // every event subscription each that many seconds while it lasts (none: 0 seconds).
    struct Repeat {
        int seconds = 0;
        std::vector<int> scripts;
    };
    const Repeat& Repeating() const { return repeat_; }
    // The next picture set's "PicID".
    int NextPicID() { return nextPicID_++; }
    // What the device keeps: {"acks": {PicID: count}, "persons": [...], "workSuits": [...],
    // "samples": [...]}, each picture with its "PictureBytes".
    Json::Value State() const;

  private:
    struct Entry {
        Json::Value description;
        std::vector<uint8_t> picture;
    };

    Json::Value Snapshot(const Json::Value& params, int channels);
    Json::Value AppendPersons(const Json::Value& persons, const std::vector<uint8_t>& attachmentIn);
    Json::Value ModifyPerson(const Json::Value& person, const std::vector<uint8_t>& attachmentIn);
    Json::Value AppendWorkSuits(const Json::Value& suits, const std::vector<uint8_t>& attachmentIn);
    Json::Value WorkSuitSpace() const;
    Json::Value SampleSpace(const Json::Value& params) const;
    Json::Value AppendSamples(const Json::Value& params, const std::vector<uint8_t>& attachmentIn);
    // The bytes an "Image" reference names inside the attachment; false when they lie outside it.
    static bool CutPicture(const Json::Value& image, const std::vector<uint8_t>& attachmentIn,
                           std::vector<uint8_t>& picture);
    // Null when the library takes the picture, else the device's refusal.
    Json::Value CheckFaceLibrary(size_t pictureBytes) const;

    Json::Value scripts_{Json::arrayValue};
    bool scriptsOnAttach_ = false;
    Repeat repeat_;
    std::map<std::string, int> acks_;  // PicID -> count
    std::vector<Entry> persons_;
    std::vector<Entry> workSuits_;
    std::vector<Entry> samples_;
    int64_t freeCount_ = 10000;
    int64_t freeSize_ = 64LL * 1024 * 1024;
    int faceErrorCode_ = 0;
    int workSuitErrorCode_ = 0;
    int64_t workSuitFreeCount_ = 1000;
    int64_t workSuitFreeSize_ = 1024;
    int64_t workSuitSpaceError_ = 0;
    int64_t sampleTotalCount_ = 1000;
    int64_t sampleFreeCount_ = 1000;
    int64_t sampleTotalSize_ = 1024;
    int64_t sampleFreeSize_ = 1024;
    int64_t sampleErrorCode_ = 0;
    int nextPicID_ = 1;
};

}  // namespace Wirelink
