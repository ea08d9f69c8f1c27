#pragma once
// Per-channel substitute resolutions for the stream text of the multi-window display: when a video
// of a channel arrives at a given size, the display writes the substitute size instead. The table
// lives here; the display asks it before it writes a view's stream text. Component thread only.
#include <map>
#include <tuple>
#include <utility>

#include "framework/ComponentContext.h"
#include "framework/ParamTraits.h"
#include "framework/TypeName.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CResolutionFraudProcessor {
  public:
    using Key = std::tuple<int, int, int>;  // channel, source width, source height
    using Size = std::pair<int, int>;       // displayed width, height

    explicit CResolutionFraudProcessor(const ComponentContext* context);
    CResolutionFraudProcessor(const CResolutionFraudProcessor&) = delete;
    CResolutionFraudProcessor& operator=(const CResolutionFraudProcessor&) = delete;
    ~CResolutionFraudProcessor();

    // Page methods.
    bool EnableResolutionFraud(int channel, Foundation::JsonList config);
    bool DisableResolutionFraud(int channel);

    // The display's lookup: true, with the substitute left in width and height, when one is set.
    bool Lookup(int channel, int* width, int* height);

    const std::map<Key, Size>& Table() const { return table_; }

  private:
    void OnImplComLoaded() {}
    void InstallLookup();

    ComponentContext context_{};
    std::map<Key, Size> table_;
    bool installed_ = false;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CResolutionFraudProcessor);
