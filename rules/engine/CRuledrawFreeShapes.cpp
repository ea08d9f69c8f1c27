// The shapes that belong to no rule record: the object-size filter, the filter rectangles and the
// free lines, loaded from an object configuration text, added for drawing and reported with their
// sizes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interfaces/Ruledraw/IVideoWindow.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "rules/engine/DebugText.h"
#include "rules/engine/ScenekitBinding.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Ruledraw {
namespace {

using namespace ScenekitApi;

// The room of the text buffer: longer texts are refused.
constexpr size_t kObjectTextRoom = 32768;
// Filter drawing modes.
constexpr int32_t kSingleFilter = 0;
// In a mode other than these two, OnDrawState just restarts the current shape and OutputFilterInfo
// does nothing.
constexpr int32_t kThreeFilters = 2;

// The records are plain bytes, so a number is copied out instead of read through an int pointer,
// which would depend on its alignment.
int32_t IntAt(const uint8_t* at) {
    int32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// The read stops at the end of the field, so a name that fills it without a closing zero does not
// run on into the next field.
std::string TextAt(const uint8_t* at, size_t room) {
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, room));
}

}  // namespace

void CRuledraw::SetObjectConfig(const char* json) {
    if (json == nullptr) {
        return;
    }
    // strnlen looks at no more than the room, so an overlong text is not scanned to its end. The
    // longest text taken has 32767 characters; at 32768 it is refused and the earlier state stays.
    if (strnlen(json, kObjectTextRoom) >= kObjectTextRoom) {
        DebugText("[plugin info] object configuration text too long, refused\n");
        return;
    }
    DebugText(json);
    // An accepted text drops the four-point filter state, and LoadDoubleFilter alone sets it again
    // in this file. After a text of another kind, OutputFilterInfo therefore reports a plain
    // filter area.
    filterLoaded_ = false;
    if (window_ != nullptr) {
        // The size is taken over before the loaders below build their containers, so that they
        // start from the current video size.
        window_->GetVideoSize(0, &videoWidth_, &videoHeight_, 1);
        resources_.SetWindowSize(videoWidth_, videoHeight_, false);
    }
    const std::string text = json;
    // Lines are tested apart from the chain below, so one text can bring both lines and one kind
    // of rectangle.
    if (text.find("Line") != std::string::npos) {
        LoadLineShapes(json);
    }
    // The first of the words that the text holds decides what it loads.
    if (text.find("MinRect") != std::string::npos || text.find("MaxRect)") != std::string::npos) {
        LoadObjectSize(json);
    } else if (text.find("RuleRect") != std::string::npos) {
        LoadRuleRect(json, text.find("RectAdjust") != std::string::npos);
    } else if (text.find("PixelCount") != std::string::npos) {
        LoadNamedRect(json, 65, true);
    } else if (text.find("DFilter") != std::string::npos) {
        LoadDoubleFilter(json);
    } else if (text.find("FaceDetectRect") != std::string::npos) {
        LoadNamedRect(json, 66, true);
    } else if (text.find("ObjectRect") != std::string::npos) {
        // Unlike types 65 and 66, this rectangle does not take the focus when loaded. AddFreeRect
        // treats type 67 the same way.
        LoadNamedRect(json, 67, false);
    }
}

void CRuledraw::LoadRuleRect(const char* json, bool adjust) {
    int extra = 0;
    // A result of 0 means that the text was not taken. The loaders in this file then return before
    // they build or delete a shape.
    if (ForwardParseData(kRuleRectCommand, json, rectangleRecord_.get(), kRectangleRecordSize, &extra) == 0) {
        return;
    }
    if (adjust) {
        // Clearing waits until the text has been parsed, so a refused adjustment does not cost the
        // page its present shapes. It removes the containers of all kinds, not just the old rule
        // rectangle.
        resources_.ClearContainers();
    }
    resources_.BuildContainer(kRuleRectContainer, rectangleRecord_.get(), "RuleRect", 0, true);
    ++objectRectCount_;
    resources_.FocusContainers(1, kRuleRectContainer);
    if (adjust) {
        resources_.SetShapeFlag("RuleRect", kRuleRectContainer, kRectShape, false);
    }
}

void CRuledraw::LoadNamedRect(const char* json, int32_t containerType, bool focus) {
    int extra = 0;
    if (ForwardParseData(kRuleRectCommand, json, rectangleRecord_.get(), kRectangleRecordSize, &extra) == 0) {
        return;
    }
    const std::string name = TextAt(rectangleRecord_.get() + Rectangle::kName, Rectangle::kNameSize);
    // The name comes out of the parsed record, so this can happen no earlier. Deleting the
    // namesake first makes a repeated load replace the rectangle instead of adding a second one.
    DeleteShape(name.c_str(), 0);
    resources_.BuildContainer(containerType, rectangleRecord_.get(), name, 0, true);
    ++objectRectCount_;
    if (focus) {
        resources_.FocusContainers(1, containerType);
    }
}

// Replaces a shape of the same name with a new one that has no record behind it (the null
// pointer), then restarts it so that it can be drawn. The result is 1 in all cases.
int32_t CRuledraw::AddSingleShape(const std::string& name, int32_t containerType, int32_t ownerId, bool focus) {
    DeleteShape(name.c_str(), 0);
    resources_.BuildContainer(containerType, nullptr, name, ownerId, true);
    if (focus) {
        resources_.FocusContainers(1, containerType);
    }
    RenameCurrent(name);
    if (name == "MannualEvidence") {
        SetLineProperty("MannualEvidence", 0, 65280, 3, "");
    }
    resources_.RestartCurrentShape();
    return 1;
}

// The first two kinds are told by name2, the others by name, with name2 then serving as the name
// of the new shape. A pair that matches neither adds nothing.
void CRuledraw::AddFreeRect(const std::string& name, const std::string& name2, int32_t ownerId) {
    if (name2 == "RuleRect") {
        AddSingleShape("RuleRect", kRuleRectContainer, ownerId, true);
        ++objectRectCount_;
    } else if (name2 == "MannualEvidence") {
        SetDrawFlag(1);
        resources_.SetWindowSize(videoWidth_, videoHeight_, false);
        AddSingleShape("MannualEvidence", 29, ownerId, true);
    } else if (name == "PixelCount" || name == "FaceDetectRect" || name == "ScaleRect") {
        // FaceDetectRect, for example, gives type 66 and takes the focus, while ScaleRect gives 67
        // and does not.
        const int32_t type = name == "PixelCount" ? 65 : name == "FaceDetectRect" ? 66 : 67;
        AddSingleShape(name2, type, ownerId, type != 67);
        ++objectRectCount_;
    }
}

void CRuledraw::AddFreeLine(const std::string& name, const std::string& name2, int32_t ownerId) {
    // A name other than the two two-point kinds falls to 64, the type LoadLineShapes gives to
    // lines of three or more points.
    const int32_t type = name == "twoPntLine" ? 60 : name == "twoPntVerLine" ? 61 : 64;
    AddSingleShape(name2, type, ownerId, true);
}

// Sends the rectangle's corners to the page and returns the container's index. When no container
// has the name, nothing is sent and the result is -1.
int32_t CRuledraw::OutputRuleRect(const std::string& name, int32_t containerType) {
    const int32_t index = resources_.FindContainer(name, -1, 0);
    if (index < 0) {
        return -1;
    }
    Point corners[2] = {};
    // A container whose points cannot be read is still reported, as [[0,0],[0,0]], whatever the
    // failed call may have left in the array.
    if (resources_.GetRectPoints(corners, name, containerType) != 0) {
        corners[0] = corners[1] = Point{0, 0};
    }
    char text[256];
    // The corners go out as smallest and largest values, so the direction of drawing does not
    // show: (300,40) and (100,200) become [[100,40],[300,200]].
    std::snprintf(text, sizeof(text), "{\"OutPutRuleRect\":[[%d,%d],[%d,%d]]}", std::min(corners[0].x, corners[1].x),
                  std::min(corners[0].y, corners[1].y), std::max(corners[0].x, corners[1].x),
                  std::max(corners[0].y, corners[1].y));
    SendText("OutPutRuleRect", text);
    return index;
}

void CRuledraw::LoadDoubleFilter(const char* json) {
    int extra = 0;
    if (ForwardParseData(kRuleRectCommand, json, rectangleRecord_.get(), kRectangleRecordSize, &extra) == 0) {
        return;
    }
    resources_.SetDoubleFilter(true);
    // From here until the next accepted text, OutputFilterInfo sends the four points under DFilter
    // instead of the two corners of FilterArea.
    filterLoaded_ = true;
    // Both rectangles of the record are the filter's four points.
    resources_.BuildContainer(kFilterContainer, rectangleRecord_.get() + Rectangle::kFirst, "DFilter", 0, true);
    resources_.SelectContainer(0, kDoubleRect, 0, "");
    resources_.SetShapeFlag("DFilter", kFilterContainer, kDoubleRect, false);
}

// In three-filter mode this just refreshes filterSizes_ and sends nothing; the single filter is
// the one that is reported to the page.
void CRuledraw::OutputFilterInfo() {
    if (filterMode_ == kThreeFilters) {
        resources_.GetFilterSizes(&filterSizes_[0], &filterSizes_[1], &filterSizes_[2], &filterSizes_[3], nullptr);
        return;
    }
    if (filterMode_ != kSingleFilter) {
        return;
    }
    // The room is ample for either form: even the largest float takes at most 43 characters with
    // %.2f, so four of them need 172 besides the fixed text.
    char text[528];
    if (filterLoaded_) {
        FilterQuad quad{};
        quad.count = 4;
        // The sizes come from the same call as the points but are thrown away, so filterSizes_
        // keeps its values from the last plain reading.
        float unused[4] = {};
        resources_.GetFilterSizes(&unused[0], &unused[1], &unused[2], &unused[3], &quad);
        const Point* p = quad.points;
        std::snprintf(text, sizeof(text), "{\"DFilter\": [ [%d,%d], [%d,%d], [%d,%d], [%d,%d] ] }", p[0].x, p[0].y,
                      p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        OutputText("OutPutDFilter", text, 1);
    } else {
        resources_.GetFilterSizes(&filterSizes_[0], &filterSizes_[1], &filterSizes_[2], &filterSizes_[3], nullptr);
        // The four values are printed from last to first: sizes of 10, 20, 30 and 40 go out as
        // [[40.00,30.00],[20.00,10.00]].
        std::snprintf(text, sizeof(text), "{\"FilterArea\":[[%.2f,%.2f],[%.2f,%.2f]]}", filterSizes_[3],
                      filterSizes_[2], filterSizes_[1], filterSizes_[0]);
        OutputText("OutPutFilterRect", text, 1);
    }
    DebugText((std::string(text) + "\n").c_str());
}

void CRuledraw::LoadLineShapes(const char* json) {
    int extra = 0;
    // The table's own size, so that the library can fill every item it holds.
    if (ForwardParseData(kLineShapeCommand, json, lineShapeTable_.get(), kLineShapeTableSize, &extra) == 0) {
        return;
    }
    // The count is read from the parsed table and bounds the loop, so it is held to the table's
    // room: -1 gives no items, and a count above kLineShapeRoom stops at the last item.
    const int32_t items = std::clamp(IntAt(lineShapeTable_.get()), 0, kLineShapeRoom);
    for (int32_t i = 0; i < items; ++i) {
        // The items follow the four-byte count without a gap.
        uint8_t* item = lineShapeTable_.get() + 4 + static_cast<size_t>(i) * kLineShapeItemSize;
        const int32_t points = IntAt(item + LineShape::kPoints);
        const bool vertical = TextAt(item + LineShape::kType, LineShape::kTextSize) == "twoPntVerLine";
        // The number of points goes before the type text: three points give 64 even when the text
        // is twoPntVerLine. With fewer points that text gives 61 and others give 60.
        const int32_t type = points >= 3 ? 64 : vertical ? 61 : 60;
        resources_.BuildContainer(type, item, TextAt(item + LineShape::kName, LineShape::kTextSize), 0, true);
    }
}

void CRuledraw::LoadObjectSize(const char* json) {
    int extra = 0;
    if (ForwardParseData(kObjectSizeCommand, json, objectSizeRecord_.get(), kObjectSizeRecordSize, &extra) == 0) {
        return;
    }
    const int32_t index = resources_.BuildContainer(kObjectSizeContainer, objectSizeRecord_.get(), "", 0, true);
    const int32_t built = resources_.CountContainerShapes(index, kRectShape);
    // The tally grows by the rectangles really built, since a text may bring one or both; a
    // negative answer is taken as none.
    objectSizeRectCount_ += std::max(built, 0);
}

int32_t CRuledraw::AddObjectSizeRect(const std::string& name) {
    // The pair's container is found by the rectangles it holds: the count starts again at every load.
    int32_t index = resources_.FindContainer(name, -1, 0);
    // The index may be negative here, so the result is tested for null before it is used.
    CShapeContainer* container = resources_.ContainerAt(index);
    if (container != nullptr && container->FindShapeByName(name.c_str()) >= 0) {
        DeleteShape(name.c_str(), 0);
        // The pair's container may have gone with its last rectangle.
        index = resources_.FindContainer(name, -1, 0);
    }
    if (index >= 0) {
        // A container that is still there takes the rectangle as one more shape, which keeps the
        // smallest and largest rectangles together. A new container is built when none is found.
        resources_.AddEmptyShape(index, kDoubleRect, nullptr, name, 0);
    } else {
        resources_.BuildContainer(kObjectSizeContainer, nullptr, name, 0, true);
    }
    ++objectSizeRectCount_;
    SetCurShape(name.c_str());
    RenameCurrent(name);
    resources_.FocusContainers(1, -1);
    resources_.RestartCurrentShape();
    return 1;
}

// Returns 0 when the pair contradicts itself and nothing is sent, otherwise 1. A rectangle that is
// not found is not an error by itself: its size goes out as [0,0].
int32_t CRuledraw::OutputObjectRect(const std::string& name) {
    const auto size = [&](const std::string& rectName, int32_t& w, int32_t& h) {
        Point corners[2] = {};
        const bool found = resources_.GetRectPoints(corners, rectName, kObjectSizeContainer) == 0;
        // The differences are taken without sign, so the corners may come in any order: (300,200)
        // and (100,50) give 200 by 150.
        w = found ? std::abs(corners[1].x - corners[0].x) : 0;
        h = found ? std::abs(corners[1].y - corners[0].y) : 0;
        return found;
    };
    int32_t w = 0;
    int32_t h = 0;
    size(name, w, h);
    if (name == "MaxRect" || name == "MinRect") {
        int32_t otherW = 0;
        int32_t otherH = 0;
        const bool max = name == "MaxRect";
        // The pair is compared when the other rectangle exists and has a real size; until then the
        // first one drawn is reported on its own.
        if (size(max ? "MinRect" : "MaxRect", otherW, otherH) && otherW != 0 && otherH != 0) {
            const int32_t minW = max ? otherW : w;
            const int32_t minH = max ? otherH : h;
            const int32_t maxW = max ? w : otherW;
            const int32_t maxH = max ? h : otherH;
            // A smallest object not smaller than the largest one in either dimension is kept back.
            if (minW >= maxW || minH >= maxH) {
                // With MinRect at 50 by 120 and MaxRect at 200 by 100, the width fits but 120 >=
                // 100 does not, so nothing is sent. Equal sizes are held back too.
                return 0;
            }
        }
    } else {
        // Other names have no partner to be compared with. After the log entry their size is still
        // sent, under the name given.
        DebugText("[plugin info] CRuledraw::GetObjectInfo error!\n");
    }
    char text[256];
    std::snprintf(text, sizeof(text), "{\"%s\":[%d,%d]}", name.c_str(), w, h);
    SendText("OutPutObjectRect", text);
    return 1;
}

// Remembers the index of a filter container that was built. After a failed build the old index
// stays, so callers that select by filterContainerIndex_ do not get a negative one from here.
int32_t CRuledraw::MakeFilterContainer(const char* name) {
    const int32_t index = resources_.BuildContainer(kFilterContainer, nullptr, name != nullptr ? name : "", 0, true);
    if (index >= 0) {
        filterContainerIndex_ = index;
    }
    return index;
}

// Prepares the filter for drawing: builds or extends it as the mode asks, selects the shape to
// draw and restarts it. The result is 0 when three filters exist already, otherwise 1.
int CRuledraw::OnDrawState(int, const char* name) {
    if (currentModule_ != nullptr) {
        // An exclude region armed but not begun gives way to the filter.
        int32_t state = -1;
        int32_t kind = -1;
        resources_.GetCurrentShapeInfo(&state, &kind);
        if (state == 0 && kind == kExcludeRegion) {
            DelExcludeRegion("", 0);
        }
    }
    int32_t number = -1;
    if (filterMode_ == kSingleFilter) {
        // The single filter is built once. Later calls select shape 0 of the same container, until
        // ResetDrawState or one of the loaders clears both the flag and the count.
        if (!filterCreated_ && filterShapeCount_ == 0) {
            MakeFilterContainer(name);
            filterShapeCount_ = 1;
            filterCreated_ = true;
        }
        number = 0;
    } else if (filterMode_ == kThreeFilters) {
        if (filterShapeCount_ >= 3) {
            return 0;
        }
        // The number is taken before the count goes up and so is zero-based: the first call builds
        // the container and selects 0, the next two add shapes 1 and 2, and a fourth has already
        // returned 0 above.
        number = filterShapeCount_;
        if (filterShapeCount_ == 0) {
            MakeFilterContainer("");
        } else {
            resources_.AddEmptyShape(filterContainerIndex_, kDoubleRect, nullptr, "", 0);
        }
        ++filterShapeCount_;
    }
    // The number is still -1 in the other modes, so the present selection stays and is merely
    // restarted.
    if (number >= 0) {
        resources_.SelectContainer(filterContainerIndex_, kDoubleRect, number, "");
    }
    resources_.RestartCurrentShape();
    return 1;
}

}  // namespace Ruledraw
