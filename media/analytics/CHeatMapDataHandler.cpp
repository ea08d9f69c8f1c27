/*
 * Gathers per-cell values from device packets into a byte grid, then blends that grid over the
 * window's current frame and puts the result on show through a temporary file. A packet with no
 * lines ends the data and starts the worker, which runs Compose() and reports the outcome by
 * FireStatus. Both sides use the grid without a lock, so process() must keep turning packets away
 * while the worker runs. SetValueRange has to come before the data, because cells are scaled as
 * they arrive. PictureShowSets carries the interface sets for the surface, the path and the
 * showing, and tests each before use.
 */
#include "media/analytics/CHeatMapDataHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "framework/LogWriter.h"
#include "media/analytics/HeatMapImage.h"
#include "media/analytics/HeatMapLegend.h"
#include "media/analytics/PacketReader.h"

namespace Avcore {
namespace {

constexpr const char* kSource = "HeatMapDataHandler";

void Log(const std::string& text, int line) {
    Foundation::WriteLogLevel3("Avcore", text, kSource, line, "");
}

// Cuts the text at 159 characters. Arguments beyond those the format names are ignored, so a
// format with two numbers can leave c and d at 0.
std::string Printf(const char* format, int a, int b, int c = 0, int d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

}  // namespace

void PictureShowSets::Fetch(const ComponentContext* context) {
    display = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(context, "");
    shapes = Foundation::QueryInterfaceSetOf<Partsdeck::IShapeEleDrawSet>(context, "");
    customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context, "");
    files = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(context, "");
    translations = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(context, "");
}

std::shared_ptr<Panekit::IVirtualImage> PictureShowSets::MakeSurface(int nodeIndex, int width,
                                                                     int height) const {
    std::shared_ptr<Panekit::IVirtualImage> surface;
    // The set and its slot are tested apart, since a set may be there without this function being
    // filled in.
    if (!display || display->GetWindowRenderer.empty()) {
        return surface;
    }
    Panekit::IWindowRender* render = display->GetWindowRenderer(nodeIndex, nullptr);
    if (render == nullptr || !render->CreateVirtualImage(&surface, width, height)) {
        // Drops whatever a failed call may have left, so that callers need to test for null only.
        surface.reset();
    }
    return surface;
}

std::string PictureShowSets::SnapshotPath(const char* name) const {
    if (!customer || customer->GetStoragePath.empty()) {
        return {};
    }
    const char* folder = customer->GetStoragePath("LiveSnapshot");
    // The name is appended as it stands and no separator is added; a null folder leaves the bare
    // name.
    return std::string(folder == nullptr ? "" : folder) + name;
}

// The result tells only whether the picture was saved: a missing shape, display or file set skips
// its step and still gives true. An empty path, as SnapshotPath returns without a customer set,
// fails at once.
bool PictureShowSets::ShowAndForget(Panekit::IVirtualImage& surface, const std::string& path,
                                    int nodeIndex, int width, int height) const {
    if (path.empty() || !surface.SaveToFile(path.c_str(), width, height)) {
        return false;
    }
    if (shapes && !shapes->DrawImageShape.empty()) {
        shapes->DrawImageShape(path.c_str(), 1);
    }
    if (display && !display->GetWindowView.empty()) {
        if (Panekit::IView* view = display->GetWindowView(nodeIndex)) {
            view->Redraw(true);
        }
    }
    // Deleting comes last, so that the file still exists while the shape and the redraw are asked
    // for.
    if (files && !files->DeleteFile.empty()) {
        files->DeleteFile(path.c_str());
    }
    return true;
}

std::string PictureShowSets::Translate(const char* key) const {
    if (!translations || translations->Translate.empty()) {
        return {};
    }
    const char* text = translations->Translate(key);
    return text == nullptr ? std::string() : std::string(text);
}

CHeatMapDataHandler::CHeatMapDataHandler(const ComponentContext* context, int nodeIndex,
                                         const char* unitKey)
    : CPicMixProcess(context, nodeIndex) {
    sets_.Fetch(&context_);
    // The colon is put in even when nothing is translated, so the text is then ":" and not empty.
    unitText_ = sets_.Translate("com.Unit") + ":" + sets_.Translate(unitKey == nullptr ? "" : unitKey);
}

// The worker runs Compose() on this object. Members declared after worker_, such as sets_ and
// unitText_, are destroyed before it, so the thread must have ended before any of them goes.
CHeatMapDataHandler::~CHeatMapDataHandler() { worker_.Join(); }

// max_ scales the cells that arrive from now on, while min_ reaches only the legend's labels.
bool CHeatMapDataHandler::SetValueRange(int* min, int* max) {
    if (min == nullptr || max == nullptr) {
        return false;
    }
    min_ = *min;
    max_ = *max;
    return true;
}

// With a maximum of 10, a value of 3 gives 3 * 255 / 10 = 76 and a value of 20 is held at 255.
// With a maximum of 1000, a value of 1 scales to 0 and is lifted to 10, so that a cell with any
// count differs from an empty one. The product is taken in 64 bits because a large value times 255
// overflows an int.
std::uint8_t CHeatMapDataHandler::CellByte(std::int32_t value, int max) {
    if (value < 1) {
        return 0;
    }
    // A range without a positive maximum would divide by zero: every value then saturates.
    const std::int64_t scaled = max > 0 ? static_cast<std::int64_t>(value) * 255 / max : 255;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(scaled, 10, 255));
}

bool CHeatMapDataHandler::process(const unsigned char* data, int length) {
    // The worker reads the grid while it composes: packets that come meanwhile are dropped.
    if (worker_.IsRunning()) {
        return false;
    }
    ClearIdle();
    PacketReader packet(data, length);
    if (!packet.Has(0, kHeaderSize)) {
        FireStatus(false);
        return false;
    }
    const std::uint32_t totalLines = packet.U32(8);
    const std::uint32_t lines = packet.U32(12);
    const int columns = packet.U16(16);
    const int rows = packet.U16(18);
    if (totalLines == 0) {
        Log("totalLines is zero\n", __LINE__);
        FireStatus(false);
        return false;
    }
    if (lines == 0) {
        Log("current lines is zero\n", __LINE__);
        // True means only that the end was accepted; success or failure follows from the worker.
        // If no grid was ever made, Compose() finds it empty and reports false.
        worker_.Start(CDelegateThread::Body(this, &CHeatMapDataHandler::createHeatMap));
        return true;
    }
    if (!gridMade_) {
        if (columns == 0 || rows == 0) {
            Log("alloc buffer failed\n", __LINE__);
            FireStatus(false);
            return false;
        }
        // The first data packet fixes the size for good. The cast comes before the product because
        // two 16-bit sizes can overflow an int, and rows that never arrive stay 0.
        grid_.assign(static_cast<std::size_t>(columns) * rows, 0);
        columns_ = columns;
        rows_ = rows;
        gridMade_ = true;
    }
    // A packet is taken only whole and of the grid's own width: anything else would read past
    // its end or misplace cells.
    const std::int64_t lineSize = kLineHeaderSize + 4LL * columns;
    // With 100 columns a line takes 8 + 400 = 408 bytes, so 3 lines need 1224 bytes after the
    // header. A refusal here fires no status, and collecting can go on with the next packet.
    if (columns != columns_ || !packet.Has(kHeaderSize, static_cast<std::int64_t>(lines) * lineSize)) {
        return false;
    }
    std::int64_t at = kHeaderSize;
    // Lines beyond the announced rows are dropped. The test for an empty grid matters after a
    // composition: createHeatMap has freed the cells by then, but gridMade_ and the sizes stay
    // set.
    for (std::uint32_t line = 0; line < lines && rowsFilled_ < rows_ && !grid_.empty(); ++line) {
        std::uint8_t* row = grid_.data() + static_cast<std::size_t>(rowsFilled_) * columns_;
        for (int c = 0; c < columns_; ++c) {
            row[c] = CellByte(packet.I32(at + kLineHeaderSize + 4LL * c), max_);
        }
        ++rowsFilled_;
        at += lineSize;
    }
    return true;
}

void CHeatMapDataHandler::createHeatMap() {
    const bool result = Compose();
    // The cells are freed whether or not composing worked, and before the status goes out.
    grid_.clear();
    grid_.shrink_to_fit();
    FireStatus(result);
}

bool CHeatMapDataHandler::Compose() {
    int w = 0;
    int h = 0;
    if (!PictureSize(&w, &h)) {
        Log("getDecodingResolution failed\n", __LINE__);
        return false;
    }
    // Bitmap rows are padded to a multiple of four bytes, so sizes come from the stride and not
    // from w * 3.
    const int stride = HeatMapImage::BitmapStride(w, 24);
    int size = stride * h + HeatMapImage::kBitmapHeaderSize;
    std::vector<std::uint8_t> snapshot(static_cast<std::size_t>(size), 0);
    int bits = 24;
    if (!getBackgroundBitmapBuffer(snapshot.data(), &size, &w, &h, &bits)) {
        Log(Printf("getBackgroundBitmapBuffer failed: %d %d\n", w, h), __LINE__);
        return false;
    }
    std::vector<std::uint8_t> output(static_cast<std::size_t>(stride) * h, 0);
    if (grid_.empty() ||
        !HeatMapImage::ComposeHeatMap(snapshot.data() + HeatMapImage::kBitmapHeaderSize, output.data(),
                                      grid_.data(), columns_, rows_, w, h, 24, false)) {
        Log(Printf("CreateHeatMap failed : %d %d %d %d\n", columns_, rows_, w, h), __LINE__);
        return false;
    }
    std::shared_ptr<Panekit::IVirtualImage> surface = sets_.MakeSurface(nodeIndex_, w, h);
    if (!surface) {
        return false;
    }
    // Kept before the showing step, so SaveToFile still has a picture when the temporary file
    // cannot be written.
    KeepSurface(surface);
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    surface->DrawBitmap(output.data(), w, h, 24, 0, wpRect{0, 0, fw, fh});
    DrawLegend(*surface, w, h);
    return sets_.ShowAndForget(*surface, sets_.SnapshotPath("//tmpSnapFile.bmp"), nodeIndex_, w, h);
}

void CHeatMapDataHandler::DrawLegend(Panekit::IVirtualImage& surface, int width, int height) {
    const int x0 = width - HeatLegendLayout::kBoxWidth;
    const int top = HeatLegendLayout::Top(height);
    surface.FillLegendBox(wpRect{static_cast<float>(x0), static_cast<float>(top),
                                 static_cast<float>(width), static_cast<float>(height)});
    Panekit::wpPen pen{255, 255, 255, 1.0f, 150.0f, {}};
    // The pen's initialiser zeroes the font array, and copying one character less than its size
    // leaves the terminator in place.
    std::strncpy(pen.font, "Times New Roman", sizeof pen.font - 1);
    float tw = 0;
    float th = 0;
    surface.MeasureText(&pen, unitText_.c_str(), &tw, &th);
    surface.DrawText(Panekit::wpPoint{width - tw, top - th}, &pen, unitText_.c_str(), 0);
    for (const HeatLegendLabel& label : HeatLegendLayout::Labels(min_, max_, height, top)) {
        surface.MeasureText(&pen, label.text.c_str(), &tw, &th);
        // Holds the lowest label inside the picture: at height 480 with text 16 high, a bottom of
        // 490 would give 474, and 464 is taken instead.
        const float y = std::min(static_cast<float>(label.bottom) - th, height - th);
        surface.DrawText(Panekit::wpPoint{x0 - tw, y}, &pen, label.text.c_str(), 0);
    }
}

// Gives false until a composition has kept a surface.
bool CHeatMapDataHandler::SaveToFile(const char* path) {
    std::shared_ptr<Panekit::IVirtualImage> surface = Surface();
    int w = 0;
    int h = 0;
    if (path == nullptr || !surface || !PictureSize(&w, &h)) {
        return false;
    }
    return surface->SaveToFile(path, w, h);
}

}  // namespace Avcore
