/*
 * Paints one picture cell: either a dark fill with a centred background picture, or a picture file
 * already decoded elsewhere, followed by a frame or separator lines. Draw reads "Mode" and "Align"
 * from the parameters, PlaceOf turns them into a target rectangle, and that place is the key for
 * looking up the pixels in pictures_. Nothing is decoded here for a picture file, so a lookup that
 * finds nothing still leaves a framed cell.
 */
#include "media/overlays/CPictureRender.h"

#include <cstring>
#include <string>

#include "media/overlays/GetModuleFilePath.h"
#include "media/overlays/MediaRenderHelpers.h"
#include "platform/ModulePath.h"

namespace Avcore {
namespace {

using MediaRender::Point;

constexpr const char* kBackground = "BackGround";
constexpr Panekit::wpColor kBackgroundFill{20, 20, 20, 1.0f};
constexpr Panekit::wpColor kSelectedFrame{0, 255, 0, 1.0f};
constexpr Panekit::wpColor kSeparator{68, 68, 68, 1.0f};

// Gives 0 for a missing or non-integer member and for parameters that are no object. So by default
// the picture fills its area and the cell gets separators.
int IntMember(const Json::Value& param, const char* name) {
    return param.isObject() && param[name].isInt() ? param[name].asInt() : 0;
}

void DrawPicture(Panekit::IWindowRender& surface, HDC dc, const std::string& path,
                 const wpRect& destination) {
    surface.DrawImageFile(dc, path.c_str(), destination.left, destination.top, destination.right,
                          destination.bottom, 0, 0);
}

}  // namespace

std::string CPictureRender::BackgroundPicturePath() {
    // Built from the module's own location, so the working directory has no part in finding the
    // picture.
    return platform::ModulePath::folderOf(GetModuleFilePath()) + "/Res/qmvpic_background.png";
}

wpRect CPictureRender::Destination(const wpRect& area, int align, int pictureWidth, int pictureHeight) {
    const float width = area.right - area.left;
    const float height = area.bottom - area.top;
    if (align == 0) {
        return area;
    }
    // Three quarters of the width, centred, at full height. An area of 400 x 300 from the origin
    // gives left 50.5, top 0.5, right 350 and bottom 300.
    if (align == 1 && width != 0 && height != 0) {
        const float left = area.left + (width - 0.75f * width) / 2 + 0.5f;
        const float top = area.top + 0.5f;
        return wpRect{left, top, left + 0.75f * width - 0.5f, top + height - 0.5f};
    }
    // Reached for other alignments and for an area without width or height: the picture keeps its
    // own size and starts at 0,0, not at the area's corner.
    return wpRect{0, 0, static_cast<float>(pictureWidth), static_cast<float>(pictureHeight)};
}

wpRect CPictureRender::BackgroundDestination(const wpRect& cell, int pictureWidth, int pictureHeight) {
    const float cellWidth = cell.right - cell.left;
    const float cellHeight = cell.bottom - cell.top;
    const float width = static_cast<float>(pictureWidth);
    float height = static_cast<float>(pictureHeight);
    // Only the height is reduced; the width stays. A picture 200 x 320 in a cell 300 high becomes
    // 200 x 296, two pixels from the top and bottom.
    if (height >= cellHeight) {
        height = cellHeight - 4;
    }
    const float left = cell.left + (cellWidth - width) / 2;
    const float top = cell.top + (cellHeight - height) / 2;
    const wpRect centred{left, top, left + width, top + height};
    // A picture that still sticks out is stretched over the whole cell. One 500 wide in a cell
    // 0..400 would start at -50, so the cell itself is returned.
    if (centred.left < cell.left || centred.top < cell.top || centred.right > cell.right ||
        centred.bottom > cell.bottom) {
        return cell;
    }
    return centred;
}

bool CPictureRender::PlaceOf(const char* media, const Json::Value& parameters, const wpRect& cell,
                             DecodedPictures::Place* place) {
    if (IsTooSmall(cell) || media == nullptr || *media == '\0' || std::strcmp(media, kBackground) == 0) {
        return false;
    }
    const int align = IntMember(parameters, "Align");
    const wpRect area = IntMember(parameters, "Mode") == 1 ? TextRectOf(cell) : cell;
    // A picture at its own size lies from the window's corner; it is kept as far as the cell reaches.
    const bool natural = align != 0 && !(align == 1 && area.right != area.left && area.bottom != area.top);
    // Destination may be given a picture size of 0 x 0 because it uses the size only in the case
    // that natural has already taken out.
    const wpRect destination =
        natural ? wpRect{0, 0, cell.right, cell.bottom} : Destination(area, align, 0, 0);
    place->path = media;
    // Conversion to int drops the fraction: the aligned example of 50.5 to 350 becomes left 50 and
    // width 299.
    place->left = static_cast<int>(destination.left);
    place->top = static_cast<int>(destination.top);
    place->width = static_cast<int>(destination.right - destination.left);
    place->height = static_cast<int>(destination.bottom - destination.top);
    place->natural = natural;
    // The place is filled in even when this is false, so callers must test the result before using
    // it.
    return place->width > 0 && place->height > 0;
}

bool CPictureRender::Draw(int windowId, HDC dc, float left, float top, float right, float bottom,
                          const char* media, const char* param) {
    Panekit::IWindowRender* surface = SurfaceOf(windowId, dc);
    const wpRect cell{left, top, right, bottom};
    if (surface == nullptr || IsTooSmall(cell) || media == nullptr || *media == '\0') {
        return false;
    }
    const Json::Value parameters = MediaRender::ParseParam(param);
    const int mode = IntMember(parameters, "Mode");
    const wpRect area = mode == 1 ? GetTextRect(cell) : cell;
    DecodedPictures::Place place;
    DecodedPictures::Pixels pixels;
    if (std::strcmp(media, kBackground) == 0) {
        DrawBackground(*surface, dc, cell);
    } else if (pictures_ != nullptr && PlaceOf(media, parameters, cell, &place) &&
               pictures_->Find(place, &pixels)) {
        DecodedPictures::Paint(dc, place, pixels);
    }
    // Drawn last so that the lines lie over the picture or background.
    DrawFrame(*surface, dc, cell, area, mode);
    return true;
}

void CPictureRender::DrawBackground(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell) {
    surface.FillRectangle(dc, &cell, Point(cell.left, cell.top), Point(cell.right, cell.bottom),
                          kBackgroundFill);
    const std::string path = BackgroundPicturePath();
    int width = 0;
    int height = 0;
    // Without a readable picture size the cell keeps just the dark fill.
    if (!surface.GetImageSize(path.c_str(), &width, &height)) {
        return;
    }
    DrawPicture(surface, dc, path, BackgroundDestination(cell, width, height));
}

void CPictureRender::DrawFrame(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell,
                               const wpRect& area, int mode) {
    if (mode == 1) {
        surface.DrawRectangle(dc, &cell, Point(area.left, area.top), Point(area.right, area.bottom), 0, 1.0f,
                              MediaRender::kWhite);
        return;
    }
    if (mode == 2) {
        // The right and bottom edges are pulled in by one pixel so that they stay inside the clip,
        // which is the cell itself.
        surface.DrawRectangle(dc, &cell, Point(cell.left, cell.top), Point(cell.right - 1, cell.bottom - 1),
                              0, 0.5f, kSelectedFrame);
        return;
    }
    // The separators lie just above and left of the cell, so their clip is the cell widened by a
    // pixel on those sides.
    const wpRect lines{cell.left - 1, cell.top - 1, cell.right, cell.bottom};
    surface.DrawLine(dc, &lines, Point(cell.right, cell.top - 1), Point(cell.left, cell.top - 1), 0, 0.5f,
                     kSeparator);
    surface.DrawLine(dc, &lines, Point(cell.left - 1, cell.top), Point(cell.left - 1, cell.bottom), 0, 0.5f,
                     kSeparator);
}

}  // namespace Avcore
