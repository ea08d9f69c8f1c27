/*
 * Keeps one player window's motion-detection areas and turns them into a flat snapshot of cells
 * that the draw callback paints over the video. SetGrid has to come first, since it connects the
 * callbacks and fixes the rows and columns that LoadAreas builds its grids with; SwitchArea then
 * puts one area at the front of the list, the place the mouse handlers edit. Edits change the
 * grids, go on into snapshot_ and reach Draw through ring_, so Draw never reads the grids or
 * snapshot_ itself. The device's motion masks take their own path from OnAnalysisData to Draw,
 * under liveMasksMutex_.
 */
#include "media/overlays/CMultiSuperGridSel.h"

#include <json/json.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/WindowViewRects.h"
#include "media/core/RectHelpers.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/RepaintOverlay.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr int kDoubleClick = 7;
// Bytes skipped before the first cell bit: 54 - 4 leaves 50 bytes, or 400 bits, enough for the 18
// * 22 = 396 cells.
constexpr int kMotionHeadBytes = 4;
using RegionHandler = fastdelegate::FastDelegate2<int, const wpRect&>;

// An empty text gives one empty part, and two separators in a row give an empty part between them,
// so the result is never empty. LoadAreas tells items apart by their number of parts: the empty
// piece after the last space has one part where two are needed.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

Panekit::wpColor ColourOf(const float* colour) {
    return Panekit::wpColor{colour[0], colour[1], colour[2], colour[3]};
}

}  // namespace

CMultiSuperGridSel::CMultiSuperGridSel(const ComponentContext* context, int nodeIndex, int playerId)
    : nodeIndex_(nodeIndex),
      playerId_(playerId),
      snapshot_(std::make_unique<MotionGridSnapshot>()),
      ring_(std::make_unique<CLatestValueRing<MotionGridSnapshot>>()) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    forwarding_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMessageForwardingSet>(&context_, "");
    std::memset(static_cast<void*>(snapshot_.get()), 0, sizeof(MotionGridSnapshot));
    // Both handlers are bound once and kept, because Unattach has to hand the player the same
    // delegates that Attach connected.
    drawHandler_.bind(this, &CMultiSuperGridSel::Draw);
    dataHandler_.bind(this, &CMultiSuperGridSel::OnAnalysisData);
}

CMultiSuperGridSel::~CMultiSuperGridSel() {
    // The display may already be gone: no repaint on the way out.
    if (attached_) {
        ClearAreas();
        // The player and the display hold delegates and a pointer to this object, which have to be
        // withdrawn before it is gone.
        Unattach();
        attached_ = false;
    }
}

// A valid call on an attached grid drops its areas and keeps the connections; only the first call
// after construction or Detach connects. A refused size leaves everything as it was. The product
// is taken in 64 bits so that large values cannot overflow past the check: 64 rows of 64 columns
// pass, 65 rows of 64 do not.
bool CMultiSuperGridSel::SetGrid(int rows, int columns) {
    // The snapshot holds 4096 cells and a row mask 64 columns; larger grids would not fit.
    if (rows < 1 || columns < 1 || columns > kMaxColumns ||
        static_cast<int64_t>(rows) * columns > MotionGridSnapshot::kMaxCells) {
        return false;
    }
    if (attached_) {
        ClearAreas();
    } else {
        Attach();
    }
    // Set after ClearAreas, which puts both back to 0.
    rows_ = rows;
    columns_ = columns;
    attached_ = true;
    return true;
}

// Disconnects before it repaints, so that the fresh paint no longer calls Draw and the grid
// vanishes from the window. A second call does nothing and still returns true.
bool CMultiSuperGridSel::Detach() {
    if (attached_) {
        ClearAreas();
        Unattach();
        attached_ = false;
        Repaint();
    }
    return true;
}

// A missing interface or an unset delegate is skipped and the rest are still connected. Unattach
// mirrors these four steps with the same player, node and handlers, so a hook added here needs its
// counterpart there.
void CMultiSuperGridSel::Attach() {
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, drawHandler_, nullptr);
    }
    if (players_ && !players_->ConnectDecodedFrame.empty()) {
        players_->ConnectDecodedFrame(playerId_, dataHandler_);
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                  RegionHandler(this, &CMultiSuperGridSel::OnWindowRegionChanged));
}

void CMultiSuperGridSel::Unattach() {
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, drawHandler_);
    }
    if (players_ && !players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(playerId_, dataHandler_);
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    // This temporary delegate matches the one built in Attach because both name the same object
    // and method.
    Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                     RegionHandler(this, &CMultiSuperGridSel::OnWindowRegionChanged));
}

// Also resets the grid size and the current area, so LoadAreas needs a new SetGrid before it has a
// size to build with. Neither snapshot_ nor ring_ is touched: a draw that is still connected goes
// on with what was last published.
bool CMultiSuperGridSel::ClearAreas() {
    areas_.clear();
    {
        // The play library's thread fills and empties this vector too.
        std::lock_guard<std::mutex> lock(liveMasksMutex_);
        liveRowMasks_.clear();
    }
    currentAreaId_ = -1;
    rows_ = 0;
    columns_ = 0;
    return true;
}

wpRect CMultiSuperGridSel::NodeScreenRect() const {
    if (!display_ || display_->GetWindowDisplayRect.empty()) {
        return wpRect{0, 0, 0, 0};
    }
    return display_->GetWindowDisplayRect(nodeIndex_);
}

void CMultiSuperGridSel::SetNodeViewFlag(int flag) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(nodeIndex_, flag);
    }
}

// Reads the form that ConfigText writes. "1@255-3:0 " makes area 1 with colour value 255, whose
// low byte is the first colour component, and gives row 0 the mask 3 and row 1 the mask 0. Items
// without the right number of parts are skipped and the others still load; text that is no number
// reads as 0. New areas are appended to those already there, and a null text loads none.
bool CMultiSuperGridSel::LoadAreas(const char* text) {
    if (!attached_) {
        return false;
    }
    const wpRect rect = NodeScreenRect();
    for (const std::string& item : Split(text == nullptr ? "" : text, ' ')) {
        const std::vector<std::string> parts = Split(item, '-');
        // An item needs its head and its masks, and its head the ID and the colour.
        if (parts.size() != 2) {
            continue;
        }
        const std::vector<std::string> head = Split(parts[0], '@');
        if (head.size() != 2) {
            continue;
        }
        MotionGridArea area;
        area.id = std::atoi(head[0].c_str());
        area.colourValue = std::atoi(head[1].c_str());
        area.grid.SetColour(static_cast<float>(area.colourValue & 0xFF),
                            static_cast<float>((area.colourValue >> 8) & 0xFF),
                            static_cast<float>((area.colourValue >> 16) & 0xFF), 0.4f);
        // The areas of one load share the current counter value, so the stable sort in SwitchArea
        // leaves them in loading order behind the chosen one.
        area.activation = activationCounter_;
        area.grid.Build(rect, rows_, columns_);
        const std::vector<std::string> masks = Split(parts[1], ':');
        for (size_t row = 0; row < masks.size(); ++row) {
            area.grid.SelectByMask(static_cast<int>(row), std::strtoll(masks[row].c_str(), nullptr, 10));
        }
        // Set after the masks, because OnCellChanged reads the front of areas_ and this area is
        // not in the list yet. The delegate names this object, not the area, so it stays valid
        // when the area is moved.
        area.grid.SetChangeDelegate(CGridArea::ChangeDelegate(this, &CMultiSuperGridSel::OnCellChanged));
        areas_.push_back(std::move(area));
    }
    if (!areas_.empty()) {
        // Clears the cells beyond the new grid and the marks of an earlier one. The copy below
        // then shows the marks of the front area alone; those of the other areas appear with the
        // next ComposeOverlay.
        std::memset(static_cast<void*>(snapshot_.get()), 0, sizeof(MotionGridSnapshot));
        snapshot_->gridRect = rect;
        snapshot_->clipRect = NodeScreenRect();
        CopyCellsFromFirstArea(true, true);
        Publish();
    }
    return true;
}

// Positions and marks are copied separately: a load needs both, but a moved window needs only new
// rectangles, since copying the states would replace the marks ComposeOverlay merged from all
// areas with those of the front area.
void CMultiSuperGridSel::CopyCellsFromFirstArea(bool rectangles, bool states) {
    snapshot_->rows = rows_;
    snapshot_->columns = columns_;
    if (areas_.empty()) {
        return;
    }
    const std::vector<CGridArea::Cell>& cells = areas_.front().grid.Cells();
    const size_t count = std::min(cells.size(), static_cast<size_t>(MotionGridSnapshot::kMaxCells));
    for (size_t i = 0; i < count; ++i) {
        MotionGridSnapshot::Cell& target = snapshot_->cells[i];
        const CGridArea::Cell& cell = cells[i];
        if (rectangles) {
            target.left = cell.left;
            target.top = cell.top;
            target.right = cell.right;
            target.bottom = cell.bottom;
        }
        if (states) {
            target.red = cell.colour[0];
            target.green = cell.colour[1];
            target.blue = cell.colour[2];
            target.alpha = cell.colour[3];
            target.selected = cell.selected;
            target.row = cell.row;
            target.column = cell.column;
        }
    }
}

// A change to snapshot_ has to end here to become visible, as Draw sees only what the ring holds.
// The repaint follows the Put so that the paint it causes finds the new entry.
void CMultiSuperGridSel::Publish() {
    ring_->Put(*snapshot_);
    Repaint();
}

// Without new frames the window's overlay view shows the grid only when it paints again.
void CMultiSuperGridSel::Repaint() const {
    RepaintOverlay(display_.get(), nodeIndex_);
}

// Raises the counter first, so the chosen area gets a larger stamp than the others and the
// descending sort puts it in front. With areas 1, 2, 3 freshly loaded, switching to 3 gives the
// order 3, 1, 2, and switching to 2 after that gives 2, 3, 1. An unknown ID only uses up a counter
// value and still returns true.
bool CMultiSuperGridSel::SwitchArea(int id) {
    activationCounter_.Increment();
    auto found =
        std::find_if(areas_.begin(), areas_.end(), [id](const MotionGridArea& a) { return a.id == id; });
    if (found == areas_.end()) {
        return true;
    }
    found->activation = activationCounter_;
    std::stable_sort(areas_.begin(), areas_.end(), [](const MotionGridArea& a, const MotionGridArea& b) {
        return a.activation.Greater(b.activation);
    });
    currentAreaId_ = id;
    ComposeOverlay();
    return true;
}

// The configuration is sent even when no area has this ID; the overlay is composed anew only when
// one was found.
bool CMultiSuperGridSel::ResetArea(int id) {
    auto found =
        std::find_if(areas_.begin(), areas_.end(), [id](const MotionGridArea& a) { return a.id == id; });
    if (found != areas_.end()) {
        found->grid.ClearSelection();
        ComposeOverlay();
    }
    SendConfig();
    return true;
}

bool CMultiSuperGridSel::ResetAllAreas() {
    for (MotionGridArea& area : areas_) {
        area.grid.ClearSelection();
    }
    if (!areas_.empty()) {
        ComposeOverlay();
    }
    SendConfig();
    return true;
}

// Merges the marks of all areas: the first area in list order that has a cell selected gives its
// colour, so after SwitchArea the current area covers the others. Only marks and colours are
// written; the rectangles must already be there from CopyCellsFromFirstArea. An unselected cell
// keeps its old colour, which Draw still uses when it frames that cell for motion.
void CMultiSuperGridSel::ComposeOverlay() {
    if (areas_.empty()) {
        return;
    }
    const size_t count =
        std::min(areas_.front().grid.Cells().size(), static_cast<size_t>(MotionGridSnapshot::kMaxCells));
    for (size_t i = 0; i < count; ++i) {
        MotionGridSnapshot::Cell& target = snapshot_->cells[i];
        target.selected = false;
        for (const MotionGridArea& area : areas_) {
            const std::vector<CGridArea::Cell>& cells = area.grid.Cells();
            if (i < cells.size() && cells[i].selected) {
                target.red = cells[i].colour[0];
                target.green = cells[i].colour[1];
                target.blue = cells[i].colour[2];
                target.alpha = cells[i].colour[3];
                target.selected = true;
                break;
            }
        }
    }
    Publish();
}

// Reached through the delegate that LoadAreas sets. Only the index is used: the cell is read back
// from the front area, the one the mouse edits, so a change there shows without merging all areas
// again.
void CMultiSuperGridSel::OnCellChanged(int index, bool, const float*) {
    if (areas_.empty() || index < 0 || index >= MotionGridSnapshot::kMaxCells) {
        return;
    }
    CGridArea::Cell cell;
    if (!areas_.front().grid.GetCell(index, cell)) {
        return;
    }
    MotionGridSnapshot::Cell& target = snapshot_->cells[index];
    target.red = cell.colour[0];
    target.green = cell.colour[1];
    target.blue = cell.colour[2];
    target.alpha = cell.colour[3];
    target.selected = cell.selected;
    Publish();
}

// Areas come in list order, so the one last switched to is first. With two rows, areas 2 and 1
// could give "2@255-3:0 1@65280-0:4 ", where the space after the last row ends an area. The buffer
// has room to spare: the longest head, two ten-digit numbers with their signs, takes 22
// characters.
std::string CMultiSuperGridSel::ConfigText() const {
    std::string text;
    char buffer[64];
    for (const MotionGridArea& area : areas_) {
        std::snprintf(buffer, sizeof(buffer), "%u@%u-", static_cast<unsigned>(area.id),
                      static_cast<unsigned>(area.colourValue));
        text += buffer;
        for (int row = 0; row < rows_; ++row) {
            std::snprintf(buffer, sizeof(buffer), row + 1 < rows_ ? "%" PRId64 ":" : "%" PRId64 " ",
                          area.grid.RowMask(row));
            text += buffer;
        }
    }
    return text;
}

void CMultiSuperGridSel::SendConfig() {
    if (!forwarding_ || forwarding_->ForwardMessage.empty()) {
        return;
    }
    Json::Value message;
    // Page event "MotionDetectConfig" {info}: the motion-detection cells painted so far, as the device's configuration text.
    message["event"] = "MotionDetectConfig";
    message["params"]["info"] = ConfigText();
    forwarding_->ForwardMessage("MotionDetectConfig", Foundation::WriteFastJson(message).c_str());
}

// After SetGrid and a load currentAreaId_ is still -1, so the mouse is normally refused until
// SwitchArea has picked an area. Comparing with the front ID ties the edits, which go to
// areas_.front(), to the area the page chose.
bool CMultiSuperGridSel::CanEdit() const {
    return attached_ && !areas_.empty() && currentAreaId_ == areas_.front().id;
}

// The Accept methods write *primary even when they refuse, so the pointer must not be null. The On
// methods that follow do not ask CanEdit again; where they touch a grid they only check that there
// is one.
bool CMultiSuperGridSel::AcceptLButtonDown(int, WinEventArgs*, int* primary, int*) {
    *primary = 3;
    return CanEdit();
}

bool CMultiSuperGridSel::AcceptLButtonUp(int, WinEventArgs*, int* primary, int*) {
    *primary = 3;
    return CanEdit();
}

bool CMultiSuperGridSel::AcceptRButtonDown(int, WinEventArgs*, int* primary, int*) {
    *primary = 3;
    return CanEdit();
}

bool CMultiSuperGridSel::AcceptMouseMove(int, WinEventArgs*, int* primary, int*) {
    *primary = 3;
    return CanEdit();
}

// The view flag stays 1 until OnLButtonUp sets it back to 0. Nothing is published here; a changed
// cell reaches the overlay through OnCellChanged.
int CMultiSuperGridSel::OnLButtonDown(WinEventArgs* event, int) {
    SetNodeViewFlag(1);
    if (event != nullptr && !areas_.empty()) {
        areas_.front().grid.TogglePressedCell(*event);
    }
    return 1;
}

// The page gets the configuration once, on release, and not for each cell passed while dragging.
int CMultiSuperGridSel::OnLButtonUp(WinEventArgs*, int) {
    SetNodeViewFlag(0);
    SendConfig();
    return 1;
}

// Empties only the front area; the merge then brings out marks that other areas have in the same
// cells.
int CMultiSuperGridSel::OnRButtonDown(WinEventArgs*, int) {
    if (!areas_.empty()) {
        areas_.front().grid.ClearSelection();
    }
    ComposeOverlay();
    SendConfig();
    return 1;
}

int CMultiSuperGridSel::OnMouseMove(WinEventArgs* event, int) {
    if (event != nullptr && !areas_.empty()) {
        areas_.front().grid.SelectRange(*event);
    }
    return 1;
}

// Acts on a double click alone; other kinds return false and leave the grid as it is.
bool CMultiSuperGridSel::OnEventTaken(Foundation::IWinEventHandler*, WinEventArgs* event, int, int) {
    if (event == nullptr || event->kind != kDoubleClick || areas_.empty()) {
        return false;
    }
    areas_.front().grid.ToggleAnchorCell(*event);
    return true;
}

// All areas are laid out anew, not just the front one, so that an area brought to the front later
// has cells that match the drawn grid.
void CMultiSuperGridSel::OnWindowRegionChanged(int nodeIndex, const wpRect& rect) {
    if (!attached_ || nodeIndex != nodeIndex_ || areas_.empty()) {
        return;
    }
    for (MotionGridArea& area : areas_) {
        area.grid.Relayout(rect);
    }
    // The signal gives the view's place in its parent; the grid is drawn in the view's own pixels.
    snapshot_->clipRect = Partsdeck::WindowViewRects::DrawRectOfPlace(rect);
    snapshot_->gridRect = NodeScreenRect();
    CopyCellsFromFirstArea(true, false);
    Publish();
}

// Unpacks one bit per cell, row after row without padding, lowest bit of each byte first. Row 1, i
// = 0 is bit 22, found in byte 2 at bit 6, and lands in mask bit 21; i = 21 lands in bit 0. The
// order within a row is thus reversed, and Draw tests mask bit n for column n.
bool CMultiSuperGridSel::OnAnalysisData(int, char* data, long type, long length, long, void*) {
    if (data == nullptr || type != kMotionDataType || length != kMotionDataLength) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data) + kMotionHeadBytes;
    std::vector<int64_t> masks(kMotionRows, 0);
    for (int row = 0; row < kMotionRows; ++row) {
        for (int i = 0; i < kMotionColumns; ++i) {
            const int bit = kMotionColumns * row + i;
            if ((bytes[bit / 8] >> (bit % 8)) & 1) {
                masks[static_cast<size_t>(row)] |= int64_t{1} << (kMotionColumns - 1 - i);
            }
        }
    }
    // Taken only now that the masks are complete, so Draw never waits for the unpacking.
    std::lock_guard<std::mutex> lock(liveMasksMutex_);
    liveRowMasks_ = std::move(masks);
    return true;
}

std::vector<int64_t> CMultiSuperGridSel::LiveRowMasks() {
    std::lock_guard<std::mutex> lock(liveMasksMutex_);
    return liveRowMasks_;
}

// Returns false and draws nothing until a snapshot has been published, or when there is no
// renderer. A snapshot without rows or columns gives count 0, so the divisions by columns below
// are not reached.
bool CMultiSuperGridSel::Draw(int nodeIndex, long, HDC dc) {
    const MotionGridSnapshot* snapshot = ring_->Take();
    if (snapshot == nullptr || !display_ || display_->GetWindowRenderer.empty()) {
        return false;
    }
    Panekit::IWindowRender* render = display_->GetWindowRenderer(nodeIndex, dc);
    if (render == nullptr) {
        return false;
    }
    const wpRect& clip = snapshot->clipRect;
    const int rows = std::max(0, snapshot->rows);
    const int columns = std::max(0, snapshot->columns);
    const int count = std::min(rows * columns, MotionGridSnapshot::kMaxCells);
    const Panekit::wpColor lineColour = ColourOf(gridLineColour_);
    for (int i = 0; i < count; ++i) {
        const MotionGridSnapshot::Cell& cell = snapshot->cells[i];
        const Panekit::wpPoint topLeft{cell.left, cell.top};
        render->DrawLine(dc, &clip, topLeft, Panekit::wpPoint{cell.right, cell.top}, 0, 1.0f, lineColour);
        render->DrawLine(dc, &clip, topLeft, Panekit::wpPoint{cell.left, cell.bottom}, 0, 1.0f, lineColour);
        if (i % columns == 0) {
            render->DrawLine(dc, &clip, Panekit::wpPoint{cell.right - 1, cell.top},
                             Panekit::wpPoint{cell.right - 1, cell.bottom}, 0, 1.0f, lineColour);
        }
        // No row follows the last one to draw this line as its top.
        if (i / columns == rows - 1) {
            render->DrawLine(dc, &clip, Panekit::wpPoint{cell.left, cell.bottom},
                             Panekit::wpPoint{cell.right, cell.bottom}, 0, 1.0f, lineColour);
        }
    }
    std::vector<int64_t> masks;
    {
        std::lock_guard<std::mutex> lock(liveMasksMutex_);
        // Swapping takes the masks out, so one device report is framed in one draw, and the lock
        // is not held during the drawing calls.
        masks.swap(liveRowMasks_);
    }
    for (int i = 0; i < count; ++i) {
        const MotionGridSnapshot::Cell& cell = snapshot->cells[i];
        HatchCell(*render, dc, cell, clip, 1.0f);
        const int row = i / columns;
        const int column = i % columns;
        // The device reports 18 rows of 22 columns whatever the grid's size, so rows past 17 have
        // no mask and columns past 21 read zero bits. The limit of 64 columns in SetGrid keeps the
        // shift in range.
        if (row < static_cast<int>(masks.size()) &&
            ((static_cast<uint64_t>(masks[static_cast<size_t>(row)]) >> column) & 1u) != 0) {
            render->DrawRectangle(dc, &clip, Panekit::wpPoint{cell.left, cell.top},
                                  Panekit::wpPoint{cell.right, cell.bottom}, 0, 5.0f,
                                  Panekit::wpColor{cell.red, cell.green, cell.blue, cell.alpha});
        }
    }
    return true;
}

// Draws diagonals that move on by half a cell per round. A selected 10 by 10 cell at 0,0 gets
// (0,5)-(5,0) and (5,10)-(10,5), then with x and y at 10 the full diagonal (0,10)-(10,0) and a
// second line shrunk to the corner; at 15 the loop ends.
void CMultiSuperGridSel::HatchCell(Panekit::IWindowRender& render, HDC dc,
                                   const MotionGridSnapshot::Cell& cell, const wpRect& clip,
                                   float lineWidth) {
    const float width = cell.right - cell.left;
    const float height = cell.bottom - cell.top;
    // Half a side below 1 can be cut away when x or y goes back to int, leaving that coordinate
    // where it was; with both sides that small the loop might not end.
    if (static_cast<int>(width / 2) == 0 || static_cast<int>(height / 2) == 0 || !cell.selected) {
        return;
    }
    const Panekit::wpColor colour{cell.red, cell.green, cell.blue, cell.alpha};
    int x = static_cast<int>(cell.left + width / 2);
    int y = static_cast<int>(cell.top + height / 2);
    while (static_cast<float>(x) <= cell.right && static_cast<float>(y) <= cell.bottom) {
        render.DrawLine(dc, &clip, Panekit::wpPoint{cell.left, static_cast<float>(y)},
                        Panekit::wpPoint{static_cast<float>(x), cell.top}, 0, lineWidth, colour);
        render.DrawLine(dc, &clip, Panekit::wpPoint{static_cast<float>(x), cell.bottom},
                        Panekit::wpPoint{cell.right, static_cast<float>(y)}, 0, lineWidth, colour);
        x = static_cast<int>(static_cast<float>(x) + width / 2);
        y = static_cast<int>(static_cast<float>(y) + height / 2);
    }
}

}  // namespace Avcore
