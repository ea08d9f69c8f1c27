#pragma once
// What the motion grid's draw callback reads: every cell of the grid with the colour shown for it,
// the grid and clip rectangles, and the grid's size. A grid has at most 4096 cells.
#include <cstdint>

#include "interfaces/types/wpRect.h"

namespace Avcore {

struct MotionGridSnapshot {
    static constexpr int kMaxCells = 4096;
    struct Cell {
        float left;
        float top;
        float right;
        float bottom;
        float red;
        float green;
        float blue;
        float alpha;
        bool selected;
        int32_t row;
        int32_t column;
    };
    static_assert(sizeof(Cell) == 44);

    Cell cells[kMaxCells];
    wpRect gridRect;
    wpRect clipRect;
    int32_t rows;
    int32_t columns;
};

}  // namespace Avcore
