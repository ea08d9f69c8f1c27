#pragma once
// The extra marks an analysis overlay draws while the overlay drawer paints a frame: boxes and
// labels of objects, radar distance and speed, dots, lane and region outlines, numbers. What is drawn
// is steered by the attribute text, the special-shape mask and the radar-ID switch that the page sets
// on the component thread; the paint thread reads them as one snapshot taken under a short lock.
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "interfaces/types/wpRect.h"

namespace Avcore {

class COverlayExtraDraw {
  public:
    struct Settings {
        std::string attributeText;
        int specialShapeMask = 0;
        int radarObjIdSwitch = 0;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
    };

    explicit COverlayExtraDraw(const ComponentContext& context) : context_(context) {}

    void SetAttributeText(const std::string& text);
    void SetSpecialShape(int mask, int radarObjIdSwitch);
    void SetScale(float scaleX, float scaleY);
    Settings Snapshot() const;

    // Type 0 dots; false when the buffer is refused (nothing of it is to be published).
    bool DrawDots(int port, int type, const void* buffer, int length, const Settings& settings);
    // Types 1 to 3 over the node rectangle (grid points of types 2 and 3 become its pixels).
    void DrawShapes(int port, int type, const void* buffer, int length, const Settings& settings,
                    const wpRect& node, bool fullScreen);

  private:
    void SendPlainConfig(int port);
    void PlainMode(int port, int value);
    void DrawObjects(int port, const unsigned char* buffer, int length, const Settings& settings, bool fullScreen);
    void DrawRegions(int port, const unsigned char* buffer, int length, const wpRect& node);
    void DrawLanes(int port, const unsigned char* buffer, int length, const wpRect& node);
    // Draws one 180-byte region in the current colour, which its colour selector may change.
    void DrawRegion(int port, const unsigned char* region, const wpRect& node, int defaultColour, int& colour);
    void Text(int port, const std::string& text, int x1, int y1, int x2, int y2, int colour, int size);

    const ComponentContext& context_;
    mutable std::mutex mutex_;
    Settings settings_;
};

}  // namespace Avcore
