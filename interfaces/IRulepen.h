#pragma once
// A rule shape as other components hold it: made by type name through IRulepenFactorySet (or by the
// shape editor's page methods), drawn over its window by its player's draw signal and edited with
// the mouse. The holder never deletes a shape: `Detach` ends it, and the pointer is dead afterwards.
#include <vector>

#include "framework/FastDelegate.h"

namespace Rulepen {

// A point of a shape: window pixels from the top-left corner of the window's video rectangle.
struct wpPoint {
    float x;
    float y;
};
static_assert(sizeof(wpPoint) == 8);

class IRulepen {
  public:
    // Told of each notification of the shape: (shape, event type, its points, point count); true
    // keeps the shape from sending its own page event.
    using EventCallback = fastdelegate::FastDelegate4<IRulepen*, int, const wpPoint*, int*, bool>;

  protected:
    virtual ~IRulepen() = default;

  public:
    virtual bool SetEventCallback(const EventCallback* callback) = 0;
    // Marked name, data JSON (0..8191 grid) and style JSON; false when the data were refused.
    virtual bool Init(const char* markedName, const char* data, const char* param) = 0;
    virtual const char* GetConfigData() = 0;
    virtual bool SetShowName(const char* name) = 0;
    // Clears the points and lets the user draw the shape again.
    virtual bool Redraw() = 0;
    // Copies the points (when there are any) and answers the edit state (8 or more: finished).
    virtual int GetPoints(std::vector<wpPoint>* points) = 0;
    virtual bool Select(bool selected) = 0;
    virtual bool IsSelected() = 0;
    virtual bool Enable(bool enabled) = 0;
    virtual bool SetColor(bool selected, int red, int green, int blue) = 0;
    // Leaves the window and the draw signal; the shape is deleted once no draw runs any more.
    virtual bool Detach() = 0;
};

}  // namespace Rulepen
