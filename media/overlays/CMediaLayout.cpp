/*
 * Divides a rectangle into pane rows and an info line, kept as cells whose sizes are fractions of
 * that rectangle. One of the three Set methods rebuilds all cells, each by clearing the panes,
 * filling some and adding the info line last. CellRect and HitTest then add up the same fractions,
 * one to place a cell and the other to find the cell at a point, so both depend on the maps
 * running in ascending order.
 */
#include "media/overlays/CMediaLayout.h"

#include <algorithm>

namespace Avcore {
namespace {

// Pane area and info line add up to 1, the full height; the widths in each info line table also
// add up to 1.
constexpr float kPaneArea = 0.85f;
constexpr float kInfoLineHeight = 0.15f;
// The zero width leaves the first column in the map but without a rectangle.
constexpr float kPreviewInfoLine[CMediaLayout::kColumns] = {0, 0.17f, 0.33f, 0.17f, 0.33f};
constexpr float kMultiInfoLine[CMediaLayout::kColumns] = {0.16f, 0.14f, 0.28f, 0.14f, 0.28f};

}  // namespace

CMediaLayout::CMediaLayout(const ComponentContext* context, const wpRect& rect) : rect_(rect) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
}

void CMediaLayout::ClearPanes() {
    cells_.clear();
    for (int row = 0; row < kPaneRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Unused panes stay as zero cells: they take no room in the sums, and CellRect reports
            // them as absent.
            cells_[row][column] = CellSize{0, 0};
        }
    }
}

void CMediaLayout::SetInfoLine(const float (&widths)[kColumns]) {
    for (int column = 0; column < kColumns; ++column) {
        cells_[kInfoRow][column] = CellSize{widths[column], kInfoLineHeight};
    }
    // Counted after the info line is in, so that its row is included.
    rows_ = static_cast<int>(cells_.size());
}

void CMediaLayout::SetPreview() {
    ClearPanes();
    cells_[0][0] = CellSize{1.0f, kPaneArea};
    SetInfoLine(kPreviewInfoLine);
}

void CMediaLayout::SetMulti(int panesPerSide) {
    ClearPanes();
    // Zero or negative counts become 1. With 2 per side each pane is 0.5 wide and 0.85 / 2 = 0.425
    // high.
    const int n = std::clamp(panesPerSide, 1, kPaneRows);
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            cells_[row][column] = CellSize{1.0f / static_cast<float>(n), kPaneArea / static_cast<float>(n)};
        }
    }
    SetInfoLine(kMultiInfoLine);
}

void CMediaLayout::SetEnlarged(int pane, int panesPerSide) {
    ClearPanes();
    const int n = std::clamp(panesPerSide, 1, kPaneRows);
    const int pick = std::clamp(pane, 0, n * n - 1);
    // The pane keeps its place in the grid, so pane 5 of 3 per side is row 1, column 2. Since the
    // other panes are zero, it still starts at the top left corner and fills the pane area.
    cells_[pick / n][pick % n] = CellSize{1.0f, kPaneArea};
    SetInfoLine(kMultiInfoLine);
}

float CMediaLayout::RowHeight(int row) const {
    auto found = cells_.find(row);
    if (found == cells_.end()) {
        return 0;
    }
    float height = 0;
    for (const auto& [column, size] : found->second) {
        // The tallest cell sets the row, so zero cells beside a used one do not matter.
        height = std::max(height, size.height);
    }
    return height;
}

bool CMediaLayout::CellRect(int row, int column, wpRect& out) const {
    auto rowCells = cells_.find(row);
    if (rowCells == cells_.end()) {
        return false;
    }
    auto cell = rowCells->second.find(column);
    if (cell == rowCells->second.end() || cell->second.width == 0 || cell->second.height == 0) {
        return false;
    }
    const float width = rect_.right - rect_.left;
    const float height = rect_.bottom - rect_.top;
    float before = 0;
    for (auto it = rowCells->second.begin(); it != cell; ++it) {
        before += it->second.width;
    }
    float above = 0;
    for (auto it = cells_.begin(); it != rowCells; ++it) {
        above += RowHeight(it->first);
    }
    // The result is measured from the rectangle's own corner, since rect_.left and rect_.top are
    // not added. In a 1000 x 600 rectangle with 2 panes per side, row 1, column 1 gives 500, 255,
    // 1000, 510. When false is returned, out is left unchanged.
    out.left = width * before;
    out.top = height * above;
    out.right = out.left + cell->second.width * width;
    out.bottom = out.top + cell->second.height * height;
    return true;
}

bool CMediaLayout::HitTest(float x, float y, int& row, int& column) const {
    // Points on the border count as outside. An empty rectangle fails here too, which keeps zero
    // out of the divisions below.
    if (!(rect_.left < x && x < rect_.right && rect_.top < y && y < rect_.bottom)) {
        return false;
    }
    const float width = rect_.right - rect_.left;
    const float height = rect_.bottom - rect_.top;
    float sum = 0;
    for (const auto& [r, rowCells] : cells_) {
        sum += RowHeight(r);
        // Finds the first row whose lower edge reaches the point. With 2 panes per side and y /
        // height at 0.5, row 0 ends at 0.425 and is passed, and row 1 ends at 0.85 and is taken.
        // Rows of height zero add nothing and are passed over.
        if (sum < y / height) {
            continue;
        }
        float across = 0;
        for (const auto& [c, size] : rowCells) {
            across += size.width;
            if (across >= x / width) {
                row = r;
                column = c;
                return true;
            }
        }
        // The height has settled the row, so if its widths do not reach the point no later row is
        // tried.
        return false;
    }
    return false;
}

}  // namespace Avcore
