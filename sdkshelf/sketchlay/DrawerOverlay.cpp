// The analysis overlay of a port: what the caller fed last (rules, tracks, alarms), the pens and
// switches, the hit test of a point and the paint, which asks the translate callback for the rule
// names and hands the tracked objects and queued buffers to the extra-draw callback.
#include <algorithm>
#include <cstring>
#include <optional>

#include "sdkshelf/sketchlay/Drawer.h"
#include "sdkshelf/sketchlay/DrawerCaps.h"
#include "sdkshelf/sketchlay/StrokePainter.h"

#include "platform/DrawingContext.h"

namespace Sketchlay {

namespace {

// The type-1 buffer of the tracked objects: kind at 4, centre and half sizes at 6..12, in pixels of
// the window painted (width x height), or in the packet's range when nothing is painted.
std::vector<char> ObjectBuffer(const std::vector<SketchlayApi::TrackObject>& tracks, int range, int width,
                               int height) {
    // One fixed-size record per track, zeroed first, so bytes no field is written to stay zero. No
    // tracks gives an empty buffer, which Draw takes as nothing to hand over.
    std::vector<char> buffer(tracks.size() * SketchlayApi::kExtraObjectSize, 0);
    // Maps 0..range onto 0..size-1, multiplying in 64 bits before the division. On a 1920 wide
    // window with range 8191, 4096 becomes 4096 * 1919 / 8191 = 959. A size of 0 or 1, as when no
    // canvas is painted, leaves the value in the packet's range.
    auto scaled = [&](int16_t value, int size) {
        return size <= 1 ? value : static_cast<int16_t>(static_cast<int64_t>(value) * (size - 1) / range);
    };
    for (size_t i = 0; i < tracks.size(); ++i) {
        char* record = buffer.data() + i * SketchlayApi::kExtraObjectSize;
        std::memcpy(record, &tracks[i].objectId, 4);
        // Only the low byte of the class goes into the record.
        record[4] = static_cast<char>(tracks[i].objectClass);
        SketchlayApi::TrackBox box = tracks[i].box;
        box.x = scaled(box.x, width);
        box.y = scaled(box.y, height);
        box.halfWidth = scaled(box.halfWidth, width);
        box.halfHeight = scaled(box.halfHeight, height);
        // Copied as bytes because offset 6 within the record need not suit the alignment of a box.
        std::memcpy(record + 6, &box, sizeof(SketchlayApi::TrackBox));
    }
    return buffer;
}

// The far end of the range lands on the last pixel: 8191 of 8191 on a 1920 wide canvas gives 1919.
// A value outside the range is not clamped here and gives a point outside the picture.
platform::Point Scaled(int x, int y, int range, const platform::DrawingContext& context) {
    return platform::Point{static_cast<int>(static_cast<int64_t>(x) * (context.width() - 1) / range),
                           static_cast<int>(static_cast<int64_t>(y) * (context.height() - 1) / range)};
}

// Rule lines and regions on the 0..8191 grid, an alarmed rule in red; target boxes in the range of
// their packet. The rules' points count against the paint's.
void Paint(platform::DrawingContext& context, StrokePainter& strokes, int& pointsLeft,
           const std::vector<Drawer::DrawnRule>& rules,
           const std::map<std::string, std::chrono::steady_clock::time_point>& alarmed,
           const std::vector<SketchlayApi::TrackObject>& tracks, int range, int rulePen, int trackPen) {
    // With a side of 1 or less, every coordinate would scale by zero or a negative number, so
    // nothing is painted.
    if (context.width() <= 1 || context.height() <= 1) {
        return;
    }
    // Read once, so that every rule of this paint is judged against the same instant.
    const auto now = std::chrono::steady_clock::now();
    for (const Drawer::DrawnRule& rule : rules) {
        // Alarms are matched by rule name, so rules sharing a name turn red together. An expired
        // entry may still be in the map, which is why the time is compared as well.
        auto until = alarmed.find(rule.name);
        const bool alarm = until != alarmed.end() && until->second > now;
        strokes.SetPen(alarm ? 0x0000FFu : static_cast<uint32_t>(rulePen), 2);
        // Walks pointers to the two lists, so that the region can be told from the line by its
        // address further down.
        for (const auto* points : {&rule.line, &rule.region}) {
            std::vector<platform::Point> scaled;
            for (const SketchlayApi::IvsPoint& point : *points) {
                scaled.push_back(Scaled(point.x, point.y, 8191, context));
            }
            // Closes the outline by repeating its first point, which then counts as well: a region
            // of 4 corners costs 5 points. Two points stay a plain line.
            if (points == &rule.region && scaled.size() > 2) {
                scaled.push_back(scaled.front());
            }
            // A shape that does not fit is left out whole, but later ones still get their chance:
            // with 4 points left, a closed region of 5 is passed over and a following line of 2 is
            // drawn.
            if (scaled.size() < 2 || static_cast<int>(scaled.size()) > pointsLeft) {
                continue;
            }
            pointsLeft -= static_cast<int>(scaled.size());
            strokes.Polyline(scaled);
        }
    }
    strokes.SetPen(static_cast<uint32_t>(trackPen), 2);
    for (const SketchlayApi::TrackObject& object : tracks) {
        const SketchlayApi::TrackBox& box = object.box;
        // The box holds a centre and half sizes, so a centre of 4096 with a half width of 100
        // spans 3996 to 4196 before scaling.
        const platform::Point a = Scaled(box.x - box.halfWidth, box.y - box.halfHeight, range, context);
        const platform::Point b = Scaled(box.x + box.halfWidth, box.y + box.halfHeight, range, context);
        strokes.Box(a, b);
    }
}

}  // namespace

// Draw refuses a port until this flag is set. The setters and inputs below do not look at it, so a
// port can be given pens, rules and tracks before it is opened.
bool Drawer::Open(int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    record.open = true;
    return true;
}

bool Drawer::Close(int port) {
    // The gate comes before the state lock, the same order as in Draw and the callback setters;
    // taking them the other way round could deadlock with a paint. Being recursive, the gate lets
    // a callback close its own port, and that draw then goes on with the copies it has already
    // taken.
    std::lock_guard<std::recursive_mutex> gate(paintGate_);
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    if (!record.open) {
        return false;
    }
    // Pens, switches, counters, alarm times and the track range stay in the record and are found
    // again after a reopen. A second close answers false.
    record.open = false;
    record.translate = nullptr;
    record.extra = nullptr;
    record.rules.clear();
    record.tracks.clear();
    record.extraBuffers.clear();
    return true;
}

bool Drawer::SetEnable(int port, int item, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Any item number is stored. Draw reads item 3, where 0 hides the rules, and GetOverlayState
    // reports items 0 to 39.
    PortOf(port).enables[item] = value;
    return true;
}

bool Drawer::ResetItem(int port, int item) {
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    // Item 1 drops the tracks and item 3 the rules; item 2 is accepted without changing anything
    // here. The fresh flag is left as it was, so clearing tracks does not by itself make the next
    // draw report them as gone.
    if (item == 1) {
        record.tracks.clear();
    } else if (item == 3) {
        record.rules.clear();
    } else if (item != 2) {
        return false;
    }
    return true;
}

bool Drawer::SetPen(int port, int pen, int colour) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Draw takes pen 1 for the rules and pen 3 for the track boxes, and falls back on its own
    // colours while they are unset.
    PortOf(port).pens[pen] = colour;
    return true;
}

int Drawer::Ioctl(int port, int command, void* data, int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    // Command 1 only checks that there is room for four bytes; the data is neither read nor
    // written.
    if (command == 1) {
        return data != nullptr && length >= 4 ? 0 : -1;
    }
    if (command != 6 || data == nullptr || length < static_cast<int>(sizeof(SketchlayApi::IvsHitRecord))) {
        return -1;
    }
    // The record starts with the point as two 32-bit integers, in the range of the track packet
    // and not in window pixels, since it is compared with the stored boxes unscaled.
    int32_t point[2];
    std::memcpy(point, data, sizeof(point));
    for (const SketchlayApi::TrackObject& object : record.tracks) {
        const SketchlayApi::TrackBox& box = object.box;
        // Edges count as inside. Where boxes overlap, the first object in packet order wins.
        if (point[0] >= box.x - box.halfWidth && point[0] <= box.x + box.halfWidth &&
            point[1] >= box.y - box.halfHeight && point[1] <= box.y + box.halfHeight) {
            // The object's id overwrites the x coordinate the caller passed in, so the point has
            // to be set again before the next call. On a miss the record is left untouched.
            std::memcpy(data, &object.objectId, 4);
            std::memcpy(static_cast<char*>(data) + 96, &object.objectClass, 4);
            return 0;
        }
    }
    return -1;
}

bool Drawer::SetTranslateCallback(int port, SketchlayApi::TranslateCallback callback, void* user) {
    // Waiting for the gate means that a paint on another thread has finished with the old callback
    // and its user pointer when this returns, so the caller may then release what the pointer
    // refers to.
    std::lock_guard<std::recursive_mutex> gate(paintGate_);
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    record.translate = callback;
    record.translateUser = user;
    return true;
}

bool Drawer::SetDrawExtraCallback(int port, SketchlayApi::DrawExtraCallback callback, void* user) {
    // Waits for a paint as SetTranslateCallback does. Callback and user pointer change together
    // under the state lock, so Draw copies a matching pair; a null callback turns the extra
    // drawing off.
    std::lock_guard<std::recursive_mutex> gate(paintGate_);
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    record.extra = callback;
    record.extraUser = user;
    return true;
}

bool Drawer::InputRules(int port, const SketchlayApi::IvsRuleList* list) {
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    // Each call replaces the whole set; nothing is merged with the rules fed before.
    record.rules.clear();
    if (list == nullptr || list->records == nullptr) {
        return true;  // an empty list clears the rules
    }
    // A negative count runs no round, and rules past the cap are dropped while the call still
    // succeeds.
    for (int i = 0; i < list->count && i < kMostRules; ++i) {
        const SketchlayApi::IvsRuleRecord& rule = list->records[i];
        DrawnRule drawn;
        // The length is bounded by the array, since a name that fills it may have no terminator.
        drawn.name.assign(rule.name, strnlen(rule.name, sizeof(rule.name)));
        // Counts come from the caller, so they are held to 0..32 before they are used as an end
        // pointer: -1 gives no points and 50 gives 32. The points are copied into the drawer's own
        // vectors.
        drawn.line.assign(rule.linePoints, rule.linePoints + std::clamp(rule.lineCount, 0, kMostRulePoints));
        drawn.region.assign(rule.regionPoints,
                            rule.regionPoints + std::clamp(rule.regionCount, 0, kMostRulePoints));
        record.rules.push_back(drawn);
    }
    return true;
}

bool Drawer::InputAlarms(int port, const void* block, int length) {
    if (block == nullptr || length < 4) {
        return false;
    }
    int32_t count = 0;
    std::memcpy(&count, block, 4);
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    ++record.alarmBatches;
    // Clamping before the size is worked out below keeps a huge or negative count from upsetting
    // the multiplication.
    count = std::clamp(count, 0, kMostAlarms);
    record.alarms += count;
    // The records are read only if the block holds all of them. A shorter block still adds to the
    // batch and alarm counters but marks no rule.
    if (length >= 4 + count * static_cast<int>(sizeof(SketchlayApi::IvsAlarmRecord))) {
        const auto* alarms = reinterpret_cast<const SketchlayApi::IvsAlarmRecord*>(static_cast<const char*>(block) + 4);
        for (int i = 0; i < count; ++i) {
            const std::string rule(alarms[i].ruleName, strnlen(alarms[i].ruleName, sizeof(alarms[i].ruleName)));
            // The rule shows as alarmed for one second from now; another alarm of the same name
            // within that time starts the second afresh.
            record.alarmedUntil[rule] = Clock::now() + std::chrono::seconds(1);
        }
    }
    return true;
}

bool Drawer::InputTracks(int port, int type, const char* buffer, int length) {
    std::vector<SketchlayApi::TrackObject> tracks;
    // A null or too short buffer leaves the list empty, which clears the port's tracks and lets
    // the next draw report the earlier targets as gone.
    if (buffer != nullptr && length >= 4) {
        int32_t count = 0;
        std::memcpy(&count, buffer, 4);
        // Only whole objects that are really in the buffer count: if the packet claims 10 but has
        // bytes for 3, 3 are taken. The length check above keeps this from going negative, as the
        // clamp needs.
        const int room = (length - 4) / static_cast<int>(sizeof(SketchlayApi::TrackObject));
        count = std::clamp(count, 0, std::min(room, kMostTracks));
        tracks.resize(static_cast<size_t>(count));
        if (!tracks.empty()) {  // an empty vector has no storage to copy to
            std::memcpy(tracks.data(), buffer + 4, tracks.size() * sizeof(SketchlayApi::TrackObject));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    record.tracks = tracks;
    // Set for an empty packet too, so that disappearances are noticed.
    record.tracksFresh = true;
    // Type 6 carries coordinates on a 0..1023 grid, the others on 0..8191. Draw scales boxes by
    // this value, so it has to change together with the tracks.
    record.trackRange = type == 6 ? 1023 : 8191;
    return true;
}

std::vector<TargetStep> Drawer::TrackSteps(Port& port) {
    std::vector<TargetStep> steps;
    // Redrawing without new track data reports nothing. When several packets arrive between two
    // draws, only the last is compared, so a target seen only in an earlier one is never reported.
    if (!port.tracksFresh) {
        return steps;
    }
    port.tracksFresh = false;
    const auto listed = [](const std::vector<SketchlayApi::TrackObject>& tracks, int32_t objectId) {
        return std::any_of(tracks.begin(), tracks.end(),
                           [objectId](const SketchlayApi::TrackObject& track) { return track.objectId == objectId; });
    };
    // Targets are compared by id with those last reported. With 1 and 2 reported and 2 and 3 now
    // listed, 2 moves, 3 appears, and the loop after this one lets 1 disappear.
    for (const SketchlayApi::TrackObject& track : port.tracks) {
        TargetStep step;
        step.event = listed(port.tracksReported, track.objectId) ? SketchlayApi::kTargetMove
                                                                  : SketchlayApi::kTargetAppear;
        step.objectId = track.objectId;
        step.objectClass = track.objectClass;
        step.hasBox = true;
        step.box = track.box;
        step.boxValid = true;
        steps.push_back(step);
    }
    for (const SketchlayApi::TrackObject& gone : port.tracksReported) {
        if (!listed(port.tracks, gone.objectId)) {
            TargetStep step;
            step.event = SketchlayApi::kTargetDisappear;
            step.objectId = gone.objectId;
            step.objectClass = gone.objectClass;
            steps.push_back(step);
        }
    }
    // Has to follow both loops, which still need the earlier list to compare with.
    port.tracksReported = port.tracks;
    return steps;
}

bool Drawer::InputJson(int port) {
    // Only the number of texts is kept; the text itself does not reach the drawer.
    std::lock_guard<std::mutex> lock(mutex_);
    ++PortOf(port).jsonTexts;
    return true;
}

// The callbacks run on the caller's paint thread, outside the state lock (they call back in).
bool Drawer::Draw(int port, void* dc) {
    // Held for the whole draw, so paints of all ports take turns; the canvas and budget members
    // exist only once. It is recursive because the extra-draw callback calls the Extra methods,
    // which lock it again on the same thread.
    std::lock_guard<std::recursive_mutex> gate(paintGate_);
    SketchlayApi::TranslateCallback translate = nullptr;
    SketchlayApi::DrawExtraCallback extra = nullptr;
    void* translateUser = nullptr;
    void* extraUser = nullptr;
    std::vector<std::string> names;
    std::vector<DrawnRule> rules;
    std::vector<SketchlayApi::TrackObject> tracks;
    std::map<std::string, Clock::time_point> alarmed;
    int range = 8191;
    bool rulesShown = true;
    int rulePen = 0x00FF00;
    int trackPen = 0xFF0000;
    std::vector<char> objects;
    std::deque<std::pair<int, std::vector<char>>> queued;
    std::vector<TargetStep> trackSteps;
    {
        // Everything the paint needs is copied in this block, so that the state lock is free again
        // before any callback runs and other threads can go on feeding the port.
        std::lock_guard<std::mutex> lock(mutex_);
        Port& record = PortOf(port);
        if (!record.open) {
            return false;
        }
        ++record.draws;
        translate = record.translate;
        translateUser = record.translateUser;
        extra = record.extra;
        extraUser = record.extraUser;
        for (const DrawnRule& rule : record.rules) {
            names.push_back(rule.name);
        }
        rules = record.rules;
        tracks = record.tracks;
        alarmed = record.alarmedUntil;
        // The range is still 0 before the first track packet; 8191 stands in so that the scaling
        // never divides by zero.
        range = record.trackRange == 0 ? 8191 : record.trackRange;
        // Rules are shown unless item 3 was set to 0. The count test comes first because indexing
        // the map would add an entry that GetOverlayState then reports as set.
        rulesShown = record.enables.count(3) == 0 || record.enables[3] != 0;
        rulePen = record.pens.count(1) != 0 ? record.pens[1] : rulePen;
        trackPen = record.pens.count(3) != 0 ? record.pens[3] : trackPen;
        // Takes the whole queue, so each buffer is offered to one draw only, and is gone
        // afterwards even if no extra-draw callback is set.
        queued.swap(record.extraBuffers);
        trackSteps = TrackSteps(record);
    }
    int width = 0;
    int height = 0;
    platform::DrawingContext* context =
        dc == nullptr ? nullptr : platform::DrawingContext::fromHandle(static_cast<HDC>(dc));
    std::optional<StrokePainter> strokes;
    int pointsLeft = kMostPointsPerPaint;
    if (context != nullptr && context->target() != nullptr) {
        width = context->width();
        height = context->height();
        strokes.emplace(*context->target(), kMostLinePixelsPerPaint);
        // Hiding the rules affects only the painting; their names still go to the translate
        // callback below. What the rules leave of pointsLeft passes on to the extra marks, so
        // rules using 40 points leave 4056.
        Paint(*context, *strokes, pointsLeft, rulesShown ? rules : std::vector<DrawnRule>{}, alarmed, tracks,
              range, rulePen, trackPen);
    }
    // The targets of the track data reach the per-target callback, as a played script's do.
    for (const TargetStep& step : trackSteps) {
        // The state lock is released by now, and painting_ is not yet set for this draw, so the
        // canvas is not open to extra marks at this point.
        Report(port, step);
    }
    // The extra marks the callback asks for land in this canvas, only while it runs.
    struct Painting {
        Drawer& drawer;
        Painting(Drawer& d, platform::DrawingContext* canvas, StrokePainter* strokes, int pointsLeft,
                 int port)
            : drawer(d) {
            // Without a painter there is no raster to draw into, so the canvas stays null and
            // PaintingPort turns the extra marks away.
            drawer.painting_ = strokes == nullptr ? nullptr : canvas;
            drawer.paintingPort_ = port;
            drawer.paint_ = PaintBudget{strokes, pointsLeft, kMostTextsPerPaint, kMostEllipsesPerPaint};
        }
        // Runs on every way out, an exception from a callback included, so that no later Extra
        // call can reach a canvas whose draw is over.
        ~Painting() {
            drawer.painting_ = nullptr;
            drawer.paintingPort_ = 0;
            drawer.paint_ = PaintBudget{};
        }
    } painting(*this, context, strokes ? &*strokes : nullptr, pointsLeft, port);
    objects = ObjectBuffer(tracks, range, width, height);
    if (translate != nullptr) {
        for (const std::string& name : names) {
            char out[64] = {};
            // Goes in as the room available and comes back as the length written.
            int outLength = sizeof(out);
            translate(name.c_str(), static_cast<int>(name.size()), out, &outLength, translateUser);
            // The returned length is not relied on: it is held to 0..64 and the text also ends at
            // the first zero byte, so an answer of 200 reads at most 64 bytes. The translated name
            // is logged, not painted.
            const size_t shown = strnlen(out, static_cast<size_t>(std::max(0, std::min<int>(outLength, sizeof(out)))));
            Log("translated(\"" + name + "\",\"" + std::string(out, shown) + "\")");
        }
    }
    if (extra != nullptr) {
        // The tracked objects go first, as type 1, then the queued buffers in the order they came.
        // All of them belong to this draw and are freed when it ends, so the callback must copy
        // what it wants to keep.
        if (!objects.empty()) {
            extra(1, objects.data(), static_cast<int>(objects.size()), extraUser);
        }
        for (auto& [type, buffer] : queued) {
            extra(type, buffer.data(), static_cast<int>(buffer.size()), extraUser);
        }
    }
    return true;
}

namespace {

// A caller's colour is the drawer's pen colour (as the rule pens are).
platform::Pen ExtraPen(int colour, int width) {
    // A width of 0 becomes 1 and one of 20 becomes 8.
    return platform::Pen{platform::PenStyle::Solid, std::clamp(width, 1, kMostExtraWidth), static_cast<uint32_t>(colour)};
}

// {x1, y1, x2, y2} with the corners in either order, as left, top, right, bottom.
platform::Rect Corners(const int* rect) {
    // For example {30, 40, 10, 20} becomes left 10, top 20, right 30, bottom 40.
    return platform::Rect{std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                          std::max(rect[1], rect[3])};
}

// The first `most` characters of a UTF-8 text (a character begins at every byte that does not go on
// one).
std::string FirstCharacters(const char* text, int most) {
    std::string kept;
    int characters = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        // In UTF-8 the bytes that continue a character have the form 10xxxxxx. The loop stops at
        // the first byte of the character past the limit, so the last one kept is never cut in
        // half.
        const bool begins = (static_cast<unsigned char>(*at) & 0xC0) != 0x80;
        if (begins && ++characters > most) {
            break;
        }
        kept.push_back(*at);
    }
    return kept;
}

}  // namespace

bool Drawer::PaintingPort(int port) const {
    // Read under the paint gate: a call from another thread waits there until the draw is over and
    // then finds no canvas.
    return painting_ != nullptr && paint_.strokes != nullptr && paintingPort_ == port;
}

bool Drawer::ExtraEllipse(int port, const int* rect, int colour) {
    std::lock_guard<std::recursive_mutex> gate(paintGate_);
    if (!PaintingPort(port) || rect == nullptr || paint_.ellipsesLeft <= 0) {
        return false;
    }
    const platform::Rect box = Corners(rect);
    // The difference is taken in 64 bits, as two far apart int corners could overflow it. An
    // oversized ellipse is refused before it uses up any of the budget.
    if (int64_t{box.right} - box.left > kMostEllipseSide ||
        int64_t{box.bottom} - box.top > kMostEllipseSide) {
        return false;
    }
    --paint_.ellipsesLeft;
    painting_->selectPen(ExtraPen(colour, 1));
    // Selecting a brush hands back the one in use, which is put back after the ellipse.
    const platform::Brush brush = painting_->selectBrush(platform::Brush{true, 0});
    painting_->ellipse(box.left, box.top, box.right, box.bottom);
    painting_->selectBrush(brush);
    return true;
}

bool Drawer::ExtraRectangle(int port, const int* rect, int colour, int width) {
    std::lock_guard<std::recursive_mutex> gate(paintGate_);
    if (!PaintingPort(port) || rect == nullptr || paint_.pointsLeft < 4) {
        return false;
    }
    // The four corners are charged before drawing, whatever the painter answers.
    paint_.pointsLeft -= 4;
    const platform::Rect box = Corners(rect);
    paint_.strokes->SetPen(static_cast<platform::ColorRef>(colour), std::clamp(width, 1, kMostExtraWidth));
    return paint_.strokes->Box({box.left, box.top}, {box.right, box.bottom});
}

bool Drawer::ExtraPolyLine(int port, const int* points, int count, int colour, int width) {
    std::lock_guard<std::recursive_mutex> gate(paintGate_);
    // A line with more points than are left is refused whole, not shortened. This also bounds the
    // index arithmetic below; the caller must supply two ints, x then y, for each point.
    if (!PaintingPort(port) || points == nullptr || count < 2 || count > paint_.pointsLeft) {
        return false;
    }
    paint_.pointsLeft -= count;
    std::vector<platform::Point> line;
    for (int i = 0; i < count; ++i) {
        line.push_back(platform::Point{points[2 * i], points[2 * i + 1]});
    }
    paint_.strokes->SetPen(static_cast<platform::ColorRef>(colour), std::clamp(width, 1, kMostExtraWidth));
    return paint_.strokes->Polyline(line);
}

bool Drawer::ExtraText(int port, const char* text, const int* position, int colour, int size) {
    std::lock_guard<std::recursive_mutex> gate(paintGate_);
    if (!PaintingPort(port) || text == nullptr || position == nullptr || paint_.textsLeft <= 0) {
        return false;
    }
    --paint_.textsLeft;
    // The position is four ints like a rectangle, not a single point; the text starts at its upper
    // left corner.
    const platform::Rect box = Corners(position);
    painting_->setBackgroundMode(platform::TRANSPARENT);
    const platform::ColorRef before = painting_->setTextColor(static_cast<platform::ColorRef>(colour));
    // Sizes go in steps of ten: 12 gives scale 1, 25 gives 2, and 40 is held to 3. The former
    // scale is returned and restored after the text, as is the colour.
    const int scale = painting_->setTextScale(std::clamp(size / 10, 1, kMostTextScale));
    painting_->textOut(box.left, box.top, FirstCharacters(text, kMostTextCharacters));
    painting_->setTextScale(scale);
    painting_->setTextColor(before);
    return true;
}

bool Drawer::GetOverlayState(int port, SketchlaySim::OverlayState& state) {
    state = SketchlaySim::OverlayState{};
    // -1 marks a switch or pen that was never set. The state is filled in this way even when the
    // port is unknown and the answer is false.
    for (int32_t& value : state.enables) {
        value = -1;
    }
    for (int32_t& value : state.pens) {
        value = -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Looked up without PortOf, so that asking about a port adds no record for it.
    auto found = ports_.find(port);
    if (found == ports_.end()) {
        return false;
    }
    const Port& record = found->second;
    state.open = record.open ? 1 : 0;
    for (const auto& [item, value] : record.enables) {
        // Numbers outside the array stay in the port's map but are not reported.
        if (item >= 0 && item < 40) {
            state.enables[item] = value;
        }
    }
    for (const auto& [pen, colour] : record.pens) {
        if (pen >= 0 && pen < 32) {
            state.pens[pen] = colour;
        }
    }
    state.rules = static_cast<int32_t>(record.rules.size());
    state.tracks = static_cast<int32_t>(record.tracks.size());
    state.trackRange = record.trackRange;
    state.alarmBatches = record.alarmBatches;
    state.alarms = record.alarms;
    state.jsonTexts = record.jsonTexts;
    state.draws = record.draws;
    state.translateSet = record.translate != nullptr ? 1 : 0;
    state.extraSet = record.extra != nullptr ? 1 : 0;
    return true;
}

bool Drawer::QueueExtraBuffer(int port, int type, const void* buffer, int length) {
    // A null buffer is refused even with length 0, while a non-null one of length 0 is queued as
    // an empty buffer.
    if (buffer == nullptr || length < 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto& queued = PortOf(port).extraBuffers;
    // Once 16 are waiting, further ones are refused until a draw takes the queue or the port is
    // closed.
    if (queued.size() >= static_cast<size_t>(kMostQueuedBuffers)) {
        return false;
    }
    const char* bytes = static_cast<const char*>(buffer);
    // The bytes are copied, so the caller may reuse its buffer as soon as this returns.
    queued.emplace_back(type, std::vector<char>(bytes, bytes + length));
    return true;
}

}  // namespace Sketchlay
