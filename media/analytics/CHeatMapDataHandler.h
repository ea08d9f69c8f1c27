#pragma once
// The heat-map mixer: collects the device's grid of per-cell values (people counted or average
// stay time) packet by packet, then on its own worker composes the coloured grid over the window's
// current frame with a legend, shows it over the video and keeps it for saving.
//
// Packet layout (little-endian): 8 bytes unread, u32 total lines, u32 lines in this packet (0 ends
// the data), u16 columns, u16 rows, 12 bytes unread, then per line 8 bytes unread and one i32 per
// column.
#include <string>
#include <vector>

#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IShapeEleDrawSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/analytics/CPicMixProcess.h"
#include "media/core/utils/CDelegateThread.h"

namespace Avcore {

// Shows a finished picture file over a node's window and removes the file: the last steps of
// every mixer and map maker.
struct PictureShowSets {
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display;
    Foundation::CSharedPtr<Partsdeck::IShapeEleDrawSet> shapes;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations;

    void Fetch(const ComponentContext* context);
    // A drawing surface of the node's view, or null.
    std::shared_ptr<Panekit::IVirtualImage> MakeSurface(int nodeIndex, int width, int height) const;
    // The live snapshot folder followed by `name`; empty without a customer set.
    std::string SnapshotPath(const char* name) const;
    // Saves the surface at `path`, shows it over the node, redraws it and deletes the file.
    bool ShowAndForget(Panekit::IVirtualImage& surface, const std::string& path, int nodeIndex,
                       int width, int height) const;
    std::string Translate(const char* key) const;
};

class CHeatMapDataHandler : public CPicMixProcess {
  public:
    static constexpr int kHeaderSize = 32;
    static constexpr int kLineHeaderSize = 8;

    // `unitKey` is the translation key of the values' unit ("com.Human", "com.Second").
    CHeatMapDataHandler(const ComponentContext* context, int nodeIndex, const char* unitKey);
    ~CHeatMapDataHandler() override;

    bool SetValueRange(int* min, int* max) override;
    bool process(const unsigned char* data, int length) override;
    bool SaveToFile(const char* path) override;

    // The cell byte of a device value for the range's maximum: 0 for nothing, else 10..255.
    static std::uint8_t CellByte(std::int32_t value, int max);
    const std::vector<std::uint8_t>& grid() const { return grid_; }
    int rowsFilled() const { return rowsFilled_; }
    const std::string& unitText() const { return unitText_; }
    // Waits for a running composition (tests and the destructor).
    void WaitForComposition() { worker_.Join(); }

  private:
    void createHeatMap();
    bool Compose();
    void DrawLegend(Panekit::IVirtualImage& surface, int width, int height);

    std::vector<std::uint8_t> grid_;
    int rowsFilled_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    bool gridMade_ = false;
    CDelegateThread worker_;
    int min_ = 1;
    int max_ = 10;
    std::string unitText_;
    PictureShowSets sets_;
};

}  // namespace Avcore
