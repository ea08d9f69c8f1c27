#pragma once
// One traffic event a traffic camera pushed (its JSON text and one attachment holding all its
// pictures) turned into picture files and the page event "RealPictureSubscribeInfo": the panorama is
// the whole attachment; plates, faces, vehicles and riders are cut out of it by their Offset and
// Length, or cropped out of the panorama by a bounding box when the event asks for it. Each saved
// file's loopback URL joins the event.
#include <cstdint>
#include <string>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/INameFormatConfigMgrSet.h"
#include "media/events/ITrafficPictureStore.h"
#include "media/events/PictureWriter.h"

namespace Avcore {

class CTrafficSubscribeDataStore final : public ITrafficPictureStore {
  public:
    static constexpr std::size_t kUrlBuffer = 780;
    static constexpr std::size_t kPathBuffer = 260;

    // The folder text is not used: the name set places the panorama.
    CTrafficSubscribeDataStore(const ComponentContext* context, const char* folder,
                               const PictureWriter* writer);
    static ITrafficPictureStore* Create(const ComponentContext* context, const char* folder,
                                        const PictureWriter* writer);

    void SetFilterType(int filterType) override { filterType_ = filterType; }
    // True when the event was published.
    bool OnRealPictureSubscribeInfo(const char* eventJson, const unsigned char* attachment,
                                    int length) override;

    // (offset, length) of a picture reference: true when both are present and the length is not 0.
    static bool SliceImage(const Json::Value& reference, uint64_t& offset, uint64_t& length);
    // The panorama's path with the suffix in front of its last ".jpg" (at its end without one).
    static std::string PictureName(const std::string& panorama, const std::string& suffix);

  private:
    // The panorama: its name from the name set, the whole attachment written there.
    bool HandleCommonEventOnQMV(const char* eventJson, const unsigned char* attachment, int length);
    bool WriteSlice(const Json::Value& reference, const unsigned char* attachment, int length,
                    const std::string& path);
    bool CropPanorama(const Json::Value& event, const Json::Value& box, const std::string& path);
    void AddUrl(Json::Value& result, const char* key, const std::string& path) const;
    // One picture of the event: sliced, and cropped when `box` is given; true when a file was made.
    bool SavePicture(const Json::Value& event, const Json::Value& reference, const Json::Value* box,
                     bool cropAfter, const unsigned char* attachment, int length, const std::string& suffix);
    void SaveSubPictures(const Json::Value& event, const unsigned char* attachment, int length,
                         Json::Value& result);

    ComponentContext context_{};
    PictureWriter writer_;
    std::string panorama_;
    int filterType_ = 0;
    Foundation::CSharedPtr<Partsdeck::ICXImageSet> images_;
    Foundation::CSharedPtr<Partsdeck::INameFormatConfigMgrSet> names_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> http_;
};

}  // namespace Avcore
