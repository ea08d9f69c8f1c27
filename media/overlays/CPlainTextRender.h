#pragma once
// "PlainText": a white text on black, its size fitted to a box in the middle of the cell.
#include "media/overlays/IMediaRender.h"

namespace Avcore {

class CPlainTextRender final : public IMediaRender {
  public:
    explicit CPlainTextRender(const ComponentContext* context) : IMediaRender(context) {}
    static IMediaRender* Create(const ComponentContext* context) { return new CPlainTextRender(context); }

    bool Draw(int windowId, HDC dc, float left, float top, float right, float bottom, const char* media,
              const char* param) override;

    // The box the text is fitted to.
    static wpRect TextBox(const wpRect& cell);
};

}  // namespace Avcore
