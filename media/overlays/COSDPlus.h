#pragma once
// The on-screen texts of one window: the latest block and stream text that arrive with the analysis
// data of the window's player, drawn over every frame and into pictures the serial snapshot takes of
// the window. The stream threads put into two latest-value rings and the draw side takes from them,
// without a lock; an emptied ring holds an empty value, so a reader is never left with a freed one.
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/Any.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/overlays/CLatestValueRing.h"
#include "media/overlays/OSDTextBlock.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class COSDPlus {
  public:
    static constexpr int kRecordData = 12;
    static constexpr int kJsonData = 5;

    COSDPlus(const ComponentContext* context, int nodeIndex);
    COSDPlus(const COSDPlus&) = delete;
    COSDPlus& operator=(const COSDPlus&) = delete;
    ~COSDPlus();

    // Connects (on) or disconnects the status, draw and analysis-data handlers of the node's active
    // player; true.
    bool Enable(bool on);

    bool OnAnalysisData(int value, char* data, long type, long length, long secondLength, void* extra);
    bool OnDraw(int nodeIndex, long value, HDC dc);
    bool OnPlayerStatus(int nodeIndex, int value, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    void OnCatchOnePicture(int key, const char* path, int width, int height);

    // The newest values (for tests): null when none or emptied.
    std::shared_ptr<const OSDTextBlock> LatestBlock();
    std::shared_ptr<const StreamText> LatestText();

  private:
    using BlockValue = std::shared_ptr<const OSDTextBlock>;
    using TextValue = std::shared_ptr<const StreamText>;

    void ParseEvent(const char* text, long length);
    void DrawStreamText(Panekit::IWindowRender& render, HDC dc, const wpRect& client, const StreamText& text);
    void DrawBlock(Panekit::IWindowRender& render, HDC dc, const wpRect& client, const OSDTextBlock& block);
    void DrawOnPicture(const char* path, int width, int height, const TextValue& text, const BlockValue& block);
    int ActivePlayer();

    ComponentContext context_{};
    int nodeIndex_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    CLatestValueRing<TextValue> records_;
    CLatestValueRing<BlockValue> blocks_;
    Foundation::Any pictureHandler_;
    bool pictureConnected_ = false;
};

}  // namespace Avcore
