/*
 * Answers JSON requests for picture, face, work-suit and sample services out of state held in
 * memory. Load fills in the event scripts, the free space and the error codes to be forced; Answer
 * then picks a handler by method name. The append and modify handlers check their parameters, cut
 * the pictures out of the request's attachment with CutPicture and keep them beside their
 * descriptions. State finally lists what was acknowledged and stored, so a caller can compare it
 * with what was sent.
 */
#include "sdkshelf/wirelink/SnapService.h"

#include <cstdio>

#include <algorithm>

namespace Wirelink {

namespace {

constexpr int kRpcBadRequest = 268894210;
constexpr int kRpcLibraryFull = 285868036;
constexpr int kRpcNoSuchPerson = 285868037;
constexpr int kMaxSnapshotTimes = 100;

Json::Value Refusal(int code, const char* message) {
    Json::Value reply;
    reply["result"] = false;
    reply["error"]["code"] = code;
    reply["error"]["message"] = message;
    return reply;
}

// The 64-bit FNV-1a digest of the bytes, as 16 lower-case hexadecimal digits.
std::string Fnv1aHex(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (uint8_t byte : bytes) {
        // The exclusive-or comes before the multiplication, which is what makes this the 1a
        // variant; the unsigned product wraps modulo 2^64 as the digest requires.
        hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    // Sixteen digits and the terminating zero; leading zeros are printed, so the length never
    // varies.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

Json::Value Accepted() {
    Json::Value reply;
    reply["result"] = true;
    return reply;
}

// An acknowledged "PicID" as the state lists it: a string as it stands, anything else as JSON.
std::string PicIDKey(const Json::Value& id) {
    if (id.isString()) {
        return id.asString();
    }
    std::string text = id.toStyledString();
    // toStyledString ends its text with a newline. Without it the number 7 gets the key "7", the
    // same as the string "7".
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

int64_t NumberOr(const Json::Value& object, const char* key, int64_t fallback) {
    // JsonCpp allows a lookup by name only on an object or null, so the type is tested first; a
    // missing key reads as null and yields the fallback.
    if (!object.isObject() || !object[key].isInt64()) {
        return fallback;
    }
    return object[key].asInt64();
}

}  // namespace

bool SnapService::Serves(const std::string& service) {
    return service == "snapManager" || service == "faceRecognitionServer" ||
           service == "WorkSuitCompareServer" || service == "ExperienceRegistry";
}

void SnapService::Load(const Json::Value& entry) {
    if (entry["snapEvents"].isArray()) {
        scripts_ = entry["snapEvents"];
    }
    scriptsOnAttach_ = entry["snapEventsOnAttach"].isBool() && entry["snapEventsOnAttach"].asBool();
    const Json::Value& every = entry["snapEventsEvery"];
    // Reset first, so a reload without a valid repeat block stops the repetition, whereas scripts_
    // above keeps its old value when no array is given.
    repeat_ = Repeat{};
    if (every.isObject() && every["seconds"].isInt() && every["seconds"].asInt() > 0 && every["scripts"].isArray()) {
        repeat_.seconds = every["seconds"].asInt();
        for (const Json::Value& index : every["scripts"]) {
            if (index.isInt()) {
                repeat_.scripts.push_back(index.asInt());
            }
        }
    }
    const Json::Value& faces = entry["faceLibrary"];
    // A missing free count or size keeps the value held so far, but a missing error code goes back
    // to 0, which means no forced refusal.
    freeCount_ = NumberOr(faces, "freeCount", freeCount_);
    freeSize_ = NumberOr(faces, "freeSize", freeSize_);
    faceErrorCode_ = static_cast<int>(NumberOr(faces, "errorCode", 0));
    const Json::Value& suits = entry["workSuitLibrary"];
    workSuitErrorCode_ = static_cast<int>(NumberOr(suits, "errorCode", 0));
    workSuitFreeCount_ = NumberOr(suits, "freeCount", workSuitFreeCount_);
    workSuitFreeSize_ = NumberOr(suits, "freeSize", workSuitFreeSize_);
    workSuitSpaceError_ = NumberOr(suits, "spaceErrorCode", 0);
    const Json::Value& samples = entry["sampleLibrary"];
    sampleTotalCount_ = NumberOr(samples, "totalCount", sampleTotalCount_);
    // The free figures fall back to the totals just read, so the totals must come first:
    // totalCount 500 without freeCount gives 500 free.
    sampleFreeCount_ = NumberOr(samples, "freeCount", sampleTotalCount_);
    sampleTotalSize_ = NumberOr(samples, "totalSize", sampleTotalSize_);
    sampleFreeSize_ = NumberOr(samples, "freeSize", sampleTotalSize_);
    sampleErrorCode_ = NumberOr(samples, "errorCode", 0);
}

std::optional<Json::Value> SnapService::Script(int index) const {
    // The sign is tested before the cast, since -1 would turn into a huge unsigned index. An index
    // past the end or a script that is no object yields nothing as well.
    if (index < 0 || static_cast<Json::ArrayIndex>(index) >= scripts_.size() ||
        !scripts_[static_cast<Json::ArrayIndex>(index)].isObject()) {
        return std::nullopt;
    }
    return scripts_[static_cast<Json::ArrayIndex>(index)];
}

Json::Value SnapService::Answer(const std::string& method, const Json::Value& request,
                                const std::vector<uint8_t>& attachmentIn, int channels) {
    // A request without params gives null here, which the handlers that need parameters refuse.
    const Json::Value& params = request["params"];
    if (method == "snapManager.snapshot") {
        return Snapshot(params, channels);
    }
    if (method == "snapManager.ackUpload") {
        if (!params.isObject()) {
            return Refusal(kRpcBadRequest, "Invalid params");
        }
        // Repeated acknowledgements of one PicID add up under one key; a missing PicID is counted
        // under "null".
        ++acks_[PicIDKey(params["PicID"])];
        return Accepted();
    }
    if (method == "faceRecognitionServer.multiAppend") {
        return AppendPersons(params["person"], attachmentIn);
    }
    if (method == "faceRecognitionServer.getGroupSpaceInfo") {
        // The free size in whole MiB, as the library reports it.
        Json::Value answer = Accepted();
        answer["params"]["freeCount"] = static_cast<Json::Int64>(std::max<int64_t>(freeCount_, 0));
        // Shifting by 20 divides by 1048576 and rounds down: 5242879 bytes, one short of 5 MiB,
        // are reported as 4. A negative size is raised to 0 first.
        answer["params"]["freeSize"] = static_cast<Json::Int64>(std::max<int64_t>(freeSize_, 0) >> 20);
        return answer;
    }
    if (method == "faceRecognitionServer.modify") {
        return ModifyPerson(params["person"], attachmentIn);
    }
    if (method == "WorkSuitCompareServer.multiAppend") {
        return AppendWorkSuits(params["WorkSuit"], attachmentIn);
    }
    if (method == "WorkSuitCompareServer.getGroupSpaceInfo") {
        return WorkSuitSpace();
    }
    if (method == "ExperienceRegistry.getGroupSpaceInfo") {
        return SampleSpace(params);
    }
    if (method == "ExperienceRegistry.multiAppend") {
        return AppendSamples(params, attachmentIn);
    }
    return Refusal(268894209, "Method not found");
}

Json::Value SnapService::Snapshot(const Json::Value& params, int channels) {
    if (!params.isObject() || !params["channel"].isInt() || !params["times"].isInt()) {
        return Refusal(kRpcBadRequest, "Invalid params");
    }
    const int channel = params["channel"].asInt();
    const int times = params["times"].asInt();
    // With 4 channels the valid ones are 0 to 3, while times may be anything from 0 to 100
    // inclusive. The request is only checked here; no picture is made.
    if (channel < 0 || channel >= channels || times < 0 || times > kMaxSnapshotTimes) {
        return Refusal(kRpcBadRequest, "Invalid params");
    }
    return Accepted();
}

bool SnapService::CutPicture(const Json::Value& image, const std::vector<uint8_t>& attachmentIn,
                             std::vector<uint8_t>& picture) {
    if (!image.isObject()) {
        // The output is left as it was, so callers pass in an empty picture and read emptiness as
        // none sent.
        return true;  // no picture named
    }
    if (!image["Offset"].isUInt64() || !image["Length"].isUInt64()) {
        return false;
    }
    const uint64_t offset = image["Offset"].asUInt64();
    const uint64_t length = image["Length"].asUInt64();
    // Subtracting avoids a sum that could wrap round. For 100 bytes and offset 90, length 10
    // passes and 11 fails; the first test keeps the subtraction from going below zero.
    if (offset > attachmentIn.size() || length > attachmentIn.size() - offset) {
        return false;
    }
    picture.assign(attachmentIn.begin() + static_cast<std::ptrdiff_t>(offset),
                   attachmentIn.begin() + static_cast<std::ptrdiff_t>(offset + length));
    return true;
}

Json::Value SnapService::CheckFaceLibrary(size_t pictureBytes) const {
    // A forced error wins over the space check, so it shows even when there is room.
    if (faceErrorCode_ != 0) {
        return Refusal(faceErrorCode_, "Face library refused");
    }
    if (freeCount_ <= 0 || static_cast<int64_t>(pictureBytes) > freeSize_) {
        return Refusal(kRpcLibraryFull, "Face library full");
    }
    // Null stands for no objection; AppendPersons tests for it with isNull.
    return Json::Value();
}

Json::Value SnapService::AppendPersons(const Json::Value& persons, const std::vector<uint8_t>& attachmentIn) {
    if (!persons.isArray() || persons.empty()) {
        return Refusal(kRpcBadRequest, "Invalid params");
    }
    for (const Json::Value& person : persons) {
        Entry entry{person, {}};
        // A person without Image passes with an empty picture, because CutPicture accepts a null
        // image.
        if (!person.isObject() || !CutPicture(person["Image"][0], attachmentIn, entry.picture)) {
            return Refusal(kRpcBadRequest, "Invalid params");
        }
        if (Json::Value refusal = CheckFaceLibrary(entry.picture.size()); !refusal.isNull()) {
            return refusal;
        }
        // Booked person by person, so the next one is checked against what is left. A refusal
        // later in the list does not undo the persons already stored.
        --freeCount_;
        freeSize_ -= static_cast<int64_t>(entry.picture.size());
        persons_.push_back(std::move(entry));
    }
    return Accepted();
}

Json::Value SnapService::ModifyPerson(const Json::Value& person, const std::vector<uint8_t>& attachmentIn) {
    if (!person.isObject() || !person["UID"].isString()) {
        return Refusal(kRpcBadRequest, "Invalid params");
    }
    auto found = std::find_if(persons_.begin(), persons_.end(), [&person](const Entry& entry) {
        // A stored person without a UID holds null there and never equals the string asked for.
        // Among equal UIDs the earliest stored is taken.
        return entry.description["UID"] == person["UID"];
    });
    if (found == persons_.end()) {
        return Refusal(kRpcNoSuchPerson, "No such person");
    }
    // Built completely before the old entry is touched, so a bad picture range leaves the stored
    // person unchanged. The replacement is whole: without an Image the old picture is dropped.
    Entry entry{person, {}};
    if (!CutPicture(person["Image"][0], attachmentIn, entry.picture)) {
        return Refusal(kRpcBadRequest, "Invalid params");
    }
    *found = std::move(entry);
    return Accepted();
}

Json::Value SnapService::AppendWorkSuits(const Json::Value& suits, const std::vector<uint8_t>& attachmentIn) {
    if (!suits.isArray() || suits.empty()) {
        return Refusal(kRpcBadRequest, "Invalid params");
    }
    Json::Value reply = Accepted();
    // codes refers into reply, so what the loop appends is already part of the answer.
    Json::Value& codes = reply["params"]["ErrCode"] = Json::Value(Json::arrayValue);
    for (const Json::Value& suit : suits) {
        Entry entry{suit, {}};
        if (!suit.isObject() || !CutPicture(suit["Image"], attachmentIn, entry.picture)) {
            // A malformed suit gets its own code and the loop goes on, which keeps the codes in
            // step with the suits: good, bad, good gives 0, 268894210, 0 when no error is forced.
            codes.append(kRpcBadRequest);
            continue;
        }
        codes.append(workSuitErrorCode_);
        // A forced error is reported for the suit, but nothing is stored and the free count stays.
        if (workSuitErrorCode_ == 0) {
            workSuits_.push_back(std::move(entry));
            workSuitFreeCount_ = std::max<int64_t>(workSuitFreeCount_ - 1, 0);
        }
    }
    return reply;
}

Json::Value SnapService::WorkSuitSpace() const {
    if (workSuitSpaceError_ != 0) {
        return Refusal(static_cast<int>(workSuitSpaceError_), "Work-suit library unavailable");
    }
    Json::Value reply = Accepted();
    // Both figures go out as held, without the conversion to MiB that the face library's answer
    // makes.
    reply["params"]["freeCount"] = static_cast<Json::Int64>(workSuitFreeCount_);
    reply["params"]["freeSize"] = static_cast<Json::Int64>(workSuitFreeSize_);
    return reply;
}

Json::Value SnapService::SampleSpace(const Json::Value& params) const {
    if (!params.isObject() || params["GroupType"] != "IVSFilterEvent") {
        return Refusal(kRpcBadRequest, "Invalid params");
    }
    Json::Value reply = Accepted();
    reply["params"]["TotalCount"] = static_cast<Json::Int64>(sampleTotalCount_);
    reply["params"]["FreeCount"] = static_cast<Json::Int64>(std::max<int64_t>(sampleFreeCount_, 0));
    reply["params"]["TotalSize"] = static_cast<Json::Int64>(sampleTotalSize_);
    reply["params"]["FreeSize"] = static_cast<Json::Int64>(std::max<int64_t>(sampleFreeSize_, 0));
    return reply;
}

Json::Value SnapService::AppendSamples(const Json::Value& params, const std::vector<uint8_t>& attachmentIn) {
    // The shared null value gives the reference something lasting to bind to when params is no
    // object. The array test below then fails first, so params["Info"] is looked up only on an
    // object.
    const Json::Value& pictures = params.isObject() ? params["PicInfo"] : Json::Value::nullSingleton();
    if (!pictures.isArray() || pictures.empty() || !params["Info"].isObject()) {
        return Refusal(kRpcBadRequest, "Invalid params");
    }
    if (sampleErrorCode_ != 0) {
        return Refusal(static_cast<int>(sampleErrorCode_), "Sample library refused");
    }
    Json::Value reply = Accepted();
    Json::Value& codes = reply["params"]["ErrCode"] = Json::Value(Json::arrayValue);
    for (const Json::Value& picture : pictures) {
        Entry entry{picture, {}};
        // Unlike persons and work suits, a sample must bring a picture: CutPicture alone would
        // accept a missing Image or a Length of 0, hence the tests around it.
        if (!picture.isObject() || !picture["Image"].isObject() || !CutPicture(picture["Image"], attachmentIn, entry.picture) ||
            entry.picture.empty()) {
            return Refusal(kRpcBadRequest, "Invalid params");
        }
        // With 2 places free and 3 pictures, the first two are stored and the third turns the
        // whole reply into a refusal without codes.
        if (sampleFreeCount_ <= 0) {
            return Refusal(kRpcLibraryFull, "Sample library full");
        }
        --sampleFreeCount_;
        // Token and State come once per request and are copied into each sample, so that its entry
        // in State is complete by itself.
        entry.description["Token"] = params["Info"]["Token"];
        entry.description["State"] = params["Info"]["State"];
        samples_.push_back(std::move(entry));
        codes.append(0);
    }
    return reply;
}

Json::Value SnapService::State() const {
    Json::Value state;
    // Set to an empty object at the start, so the list reads {} rather than null before the first
    // acknowledgement.
    state["acks"] = Json::Value(Json::objectValue);
    for (const auto& [picture, count] : acks_) {
        state["acks"][picture] = count;
    }
    // Pointers spare copying the vectors; the three must share one type, as the braces form a
    // single list of pairs.
    for (const auto& [list, entries] :
         {std::pair{"persons", &persons_}, std::pair{"workSuits", &workSuits_}, std::pair{"samples", &samples_}}) {
        state[list] = Json::Value(Json::arrayValue);
        for (const Entry& entry : *entries) {
            // A copy, so that the two added fields do not get into the stored description. Size
            // and digest stand in for the bytes, letting a caller check a picture without
            // receiving it.
            Json::Value kept = entry.description;
            kept["PictureBytes"] = static_cast<Json::UInt>(entry.picture.size());
            kept["PictureFnv1a"] = Fnv1aHex(entry.picture);
            state[list].append(kept);
        }
    }
    return state;
}

}  // namespace Wirelink
