#pragma once
// "SolidBox": a box of one or two colours ("FGColor") with a caption, on black.
#include <json/json.h>

#include "media/overlays/IMediaRender.h"

namespace Avcore {

class CSolidBoxRender final : public IMediaRender {
  public:
    explicit CSolidBoxRender(const ComponentContext* context) : IMediaRender(context) {}
    static IMediaRender* Create(const ComponentContext* context) { return new CSolidBoxRender(context); }

    bool Draw(int windowId, HDC dc, float left, float top, float right, float bottom, const char* media,
              const char* param) override;

  private:
    static void FillBox(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell, const wpRect& box,
                        const Json::Value& colours);
};

}  // namespace Avcore
