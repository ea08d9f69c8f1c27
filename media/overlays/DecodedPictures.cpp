/*
 * Turns picture files into rasters fitted to their place and keeps the results by place. Decode
 * touches no member, so it can run without the holder's lock; its result goes in through Store,
 * and a paint gets it by Find and passes it to Paint.
 */
#include "media/overlays/DecodedPictures.h"

#include <algorithm>

#include "media/core/CxImage.h"
#include "platform/DrawingContext.h"
#include "platform/DrawingTypes.h"

namespace Avcore {
namespace {

DecodedPictures::Pixels ToPixels(const CxImage& picture) {
    auto pixels = std::make_shared<platform::Raster>(picture.GetWidth(), picture.GetHeight());
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            uint8_t red = 0;
            uint8_t green = 0;
            uint8_t blue = 0;
            picture.GetPixel(x, y, red, green, blue);
            pixels->setPixel(x, y, platform::rgb(red, green, blue));
        }
    }
    return pixels;
}

}  // namespace

DecodedPictures::Pixels DecodedPictures::Decode(const Place& place) {
    CxImage picture;
    // An empty place is refused before the file is opened.
    if (place.width <= 0 || place.height <= 0 || !picture.Load(place.path.c_str(), CXIMAGE_FORMAT_UNKNOWN)) {
        return nullptr;
    }
    CxImage fitted;
    const bool made = place.natural ? picture.Crop(0, 0, place.width, place.height, &fitted)
                                    : picture.Resample(place.width, place.height, 0, &fitted);
    return made ? ToPixels(fitted) : nullptr;
}

void DecodedPictures::Paint(HDC dc, const Place& place, const Pixels& pixels) {
    platform::DrawingContext* target = dc != nullptr ? platform::DrawingContext::fromHandle(dc) : nullptr;
    if (target == nullptr || !pixels) {
        return;
    }
    platform::DrawingContext source(pixels);
    // The copy takes the raster's own size, not the place's.
    target->bitBlt(place.left, place.top, pixels->width(), pixels->height(), &source, 0, 0,
                   platform::SRCCOPY);
}

// True with null pixels means the decode failed; false leaves the output untouched.
bool DecodedPictures::Find(const Place& place, Pixels* pixels) const {
    const auto found = decoded_.find(place);
    if (found == decoded_.end()) {
        return false;
    }
    *pixels = found->second;
    return true;
}

void DecodedPictures::Store(const Place& place, Pixels pixels) {
    // A place moves from waiting to decoded. Null pixels are stored too, so IsKnown stays true for
    // a failed file.
    waiting_.erase(place);
    decoded_[place] = std::move(pixels);
}

void DecodedPictures::KeepOnly(const std::set<Place>& named) {
    for (auto it = decoded_.begin(); it != decoded_.end();) {
        // Erasing yields the next valid iterator. Waiting places are not touched.
        it = named.count(it->first) != 0 ? std::next(it) : decoded_.erase(it);
    }
}

}  // namespace Avcore
