#pragma once
// The stream-carried on-screen display of one window: while the window's stream is of encoding 13,
// the text items that come with the stream data are drawn over the video in white with a black
// shadow. Stream data, demultiplexer and draw callbacks run on the play library's threads; the item
// list is replaced and copied under one mutex, never held while drawing.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/overlays/SvacOsdItem.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CSvacOsdWindow {
  public:
    static constexpr int kItemSize = 176056;
    static constexpr int kPointerFormType = 13;
    static constexpr int kPointerFormLength = 3288;
    static constexpr int kMaxRecords = 23;
    static constexpr int kItemTextSize = kItemSize - 175808;

    CSvacOsdWindow(const ComponentContext* context, int nodeIndex);
    CSvacOsdWindow(const CSvacOsdWindow&) = delete;
    CSvacOsdWindow& operator=(const CSvacOsdWindow&) = delete;
    ~CSvacOsdWindow();

    void SetDemuxWatch(bool on);
    bool SetDisplay(bool on);
    bool IsOn();
    std::vector<SvacOsdItem> Items();

    bool OnStreamData(int player, long value, void* record, long reserved);
    bool OnDraw(int nodeIndex, long port, HDC dc);
    bool OnDrawWrapped(int nodeIndex, long port, HDC dc);
    void OnDemuxFrame(const void* frameInfo, const void* extraInfo);

    // The items of a block of stream data; false when the block is not read (it keeps the old items).
    static bool ParseStreamData(const SvacStreamRecord& record, std::vector<SvacOsdItem>& items);
    // A line wider than `width` split at UTF-8 character boundaries into pieces narrower than
    // width - 2 x `unit`.
    using Measure = fastdelegate::FastDelegate1<const std::string&, float>;
    static std::vector<std::string> WrapLine(const std::string& line, float width, float unit,
                                             const Measure& measure);

  private:
    bool Draw(int nodeIndex, long port, HDC dc, bool wrapped);
    bool WrapsLines();
    int ActivePlayer();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    std::vector<SvacOsdItem> items_;
    std::mutex itemsMutex_;
    int nodeIndex_;
    // The demultiplexer callback switches the display on the play library's thread, the status
    // handler on the component thread: one switch at a time, so handlers are connected once.
    std::mutex displayMutex_;
    bool on_ = false;
    int connectedPlayer_ = 0;  // what the handlers are connected to while on
    Partsdeck::IPlayerMgrSet::DrawHandler connectedDraw_;
    // The node's active player and the draw variant of the product field, taken on the component
    // thread when the watch starts: the play library's threads use them instead of reading the
    // player manager's table and the customer facts.
    std::atomic<int> player_{0};
    std::atomic<bool> wraps_{false};
    int watchedPort_ = -1;
};

}  // namespace Avcore
