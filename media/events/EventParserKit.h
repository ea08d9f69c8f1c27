#pragma once
// What every event parser is made of: the frame of its Handle (parse, channel, data, time, stamp,
// the page event named by the code) and the picture steps (slices, whole scenes, grid and
// resolution crops), the name pieces of its files and the local URLs of what it saved. One kit
// serves one parser for one event, on the receiver's worker thread.
//
// Device texts in file names (the code, its label, "Data.Name", the stamp) lose "/", "\", ":" and
// control characters, so every file lies in the picture folder; a path over 259 or a URL over 779
// characters skips its step. Crop boxes are clipped to the decoded scene; one outside it skips.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/CxImage.h"
#include "media/events/PictureWriter.h"

namespace Avcore {

class EventParserKit {
  public:
    EventParserKit(const ComponentContext* context, const char* folder, const PictureWriter* writer,
                   bool crops);
    EventParserKit(const EventParserKit&) = delete;
    EventParserKit& operator=(const EventParserKit&) = delete;

    // Frame steps 1 to 5: false when the text is null or not JSON.
    bool Begin(const char* eventText);
    // Frame steps 7 and 8: the result as a styled text, sent as the page event named by "Code".
    bool Send();

    const Json::Value& Root() const { return root_; }
    const Json::Value& Data() const { return Member(root_, "Data"); }
    Json::Value& Result() { return result_; }
    int Channel() const { return channel_; }
    uint32_t Tag() const { return tag_; }
    const std::string& Stamp() const { return stamp_; }
    uint32_t PictureType() const { return UInt(Member(root_, "PictureType")); }
    int CountInGroup() const { return Int(Member(Data(), "CountInGroup")); }
    int IndexInGroup() const { return Int(Member(Data(), "IndexInGroup")); }
    // "EventID", taken only when it is a number.
    uint32_t EventID() const { return UInt(Member(Data(), "EventID")); }
    // The event's code as a file-name piece, and its translation.
    std::string Code() const;
    std::string Label(const char* key) const;

    // folder prefix + name; "" when the path is too long.
    std::string PathOf(const std::string& name) const;
    // A printf pattern applied to the pieces: the path of a step.
    template <class... Pieces>
    std::string Path(const char* pattern, Pieces... pieces) const {
        return PathOf(Format(pattern, pieces...));
    }
    // The whole scene's path of a traffic event, named by the event's code and "EventID".
    std::string CodeScenePath() const;

    // The picture steps; each answers whether the file was written.
    bool WriteSlice(const Json::Value& slice, const unsigned char* picture, int pictureLength,
                    const std::string& path) const;
    bool WriteWholeScene(const unsigned char* picture, int pictureLength, const std::string& path) const;
    // The first step of a scene-first parser: the whole scene written to `path` with its link as
    // "url" (Saved). Missing when the event carries no picture: the parser sends nothing. Refused when
    // the picture could not be saved (the folder is full): the event still goes to the page, with an
    // empty "url" and no cut-outs of the scene.
    enum class Scene { Saved, Missing, Refused };
    Scene SaveScene(const unsigned char* picture, int pictureLength, const std::string& path);
    // A box of the 0..8192 grid (the first four entries of `box`) cut out of a saved scene.
    bool GridCrop(const std::string& scene, const Json::Value& box, bool zeroSizeTest,
                  const std::string& path) const;
    // A box in the device's picture grid "Resolution" [w, h]; skipped when w or h is missing or 0.
    bool ResolutionCrop(const std::string& scene, const Json::Value& box, const std::string& path) const;
    // A saved scene decoded once for many cut-outs; false when it cannot be decoded (a JPEG that
    // ends early included).
    bool DecodeScene(const std::string& scene, CxImage& image) const;
    // GridCrop from a scene decoded already.
    bool GridCropFrom(const CxImage& scene, const Json::Value& box, const std::string& path) const;
    // The local URL of a saved picture under a key (appended for the list keys); false when too long.
    bool StoreUrl(const char* key, const std::string& path, bool append = false);

    static const Json::Value& Member(const Json::Value& value, const char* key);
    static bool Present(const Json::Value& value, const char* key);
    static int Int(const Json::Value& value);
    static uint32_t UInt(const Json::Value& value);
    // A device text as a file-name piece.
    static std::string SafePiece(const std::string& text);

    // printf into a text of any length.
    static std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

  private:
    bool Crop(const std::string& scene, double left, double top, double right, double bottom, bool useGrid,
              const std::string& path) const;
    // Cuts the box (left, top, right, bottom in a grid of gridWidth x gridHeight) out of the scene
    // into path; each edge rounded by `round`.
    bool CutOut(const CxImage& scene, const std::array<double, 4>& box, double gridWidth, double gridHeight,
                double round, const std::string& path) const;

    const ComponentContext* context_;
    std::string folderPrefix_;
    PictureWriter writer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> httpSvr_;
    Foundation::CSharedPtr<Partsdeck::ICXImageSet> images_;
    const uint32_t tag_;
    Json::Value root_;
    Json::Value result_{Json::objectValue};
    int channel_ = 0;
    std::string stamp_;
};

}  // namespace Avcore
