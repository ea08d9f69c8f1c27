#pragma once
// The cell geometry of a media layout over one video window: rows 0..4 hold the panes of a picture
// wall (or the one picture of a preview), row 5 the information line. Cells are kept as fractions
// of the layout rectangle's width and height; a cell exists while both its fractions are nonzero.
#include <map>

#include "framework/ComponentContext.h"
#include "interfaces/types/wpRect.h"

namespace Avcore {

class CMediaLayout {
  public:
    static constexpr int kPaneRows = 5;
    static constexpr int kInfoRow = 5;
    static constexpr int kColumns = 5;

    struct CellSize {
        float width;
        float height;
    };

    CMediaLayout(const ComponentContext* context, const wpRect& rect);

    void SetRect(const wpRect& rect) { rect_ = rect; }
    const wpRect& Rect() const { return rect_; }
    int RowCount() const { return rows_; }

    // The three geometries; each replaces every cell.
    void SetPreview();
    void SetMulti(int panesPerSide);
    void SetEnlarged(int pane, int panesPerSide);

    // The cell's rectangle, from the layout rectangle's width and height (its origin is not added);
    // false when the cell does not exist.
    bool CellRect(int row, int column, wpRect& out) const;
    // The cell under a point strictly inside the layout rectangle; false for a miss.
    bool HitTest(float x, float y, int& row, int& column) const;

  private:
    void ClearPanes();
    void SetInfoLine(const float (&widths)[kColumns]);
    float RowHeight(int row) const;

    ComponentContext context_{};
    wpRect rect_;
    std::map<int, std::map<int, CellSize>> cells_;
    int rows_ = 0;
};

}  // namespace Avcore
