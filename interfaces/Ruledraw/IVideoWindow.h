#pragma once
// The window services that the engine's creator implements: 79 operations in slot order. Only the
// named ones have a contract; every default does nothing and answers 0, false or null. There is no
// virtual destructor: the window is never destroyed through this interface.
#include <cstdint>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "interfaces/Ruledraw/CEventHandler.h"
#include "interfaces/Ruledraw/VideoLayerEventParam.h"

// The record of seven words that slot 43 answers by value.
struct VideoWindowWords {
    int32_t words[7] = {};
};

class IVideoWindow {
  public:
    virtual void Reserved00() {}
    virtual void Reserved01() {}
    virtual void Reserved02() {}
    virtual void Reserved03() {}
    virtual void Reserved04() {}
    virtual void Reserved05() {}
    virtual void Reserved06() {}
    virtual void Reserved07() {}
    virtual void Reserved08() {}
    virtual void Reserved09() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual void Reserved15() {}
    virtual void Reserved16() {}
    virtual void Reserved17() {}
    virtual void Reserved18() {}
    virtual void Reserved19() {}
    virtual void Reserved20() {}
    virtual void Reserved21() {}
    virtual void Reserved22() {}
    // An id that GetVideoSize accepts.
    virtual int GetWindowId() { return 0; }
    virtual void Reserved24() {}
    virtual void Reserved25() {}
    virtual void Reserved26() {}
    virtual void Reserved27() {}
    virtual void Reserved28() {}
    // Called with (0, 0, 1) after most pointer events.
    virtual void AfterPointerEvent(int, int, int) {}
    virtual void Reserved30() {}
    virtual void Reserved31() {}
    virtual void Reserved32() {}
    virtual void Reserved33() {}
    virtual void Reserved34() {}
    // Called with 1 on a left press; the answer is not used.
    virtual int GetWindowValueA(int) { return 0; }
    // Called on a left release; the answer is not used.
    virtual int GetWindowValueB() { return 0; }
    virtual void Reserved37() {}
    // The window keeps its own copy and fires it for every pointer event.
    virtual void AddMouseHandler(CEventHandler<int, const _VIDEOLAYER_EVENT_PARAM&>* handler) {}
    virtual void Reserved39() {}
    // The window keeps its own copy and fires it once per rendered frame.
    virtual void AddDrawHandler(CEventHandler<int, CDrawContext*>* handler) {}
    virtual void Reserved41() {}
    virtual void Reserved42() {}
    virtual VideoWindowWords Reserved43() { return VideoWindowWords{}; }
    virtual void Reserved44() {}
    // Kinds 1, 2 or 4, sent when the kind changes.
    virtual void SetCursorKind(int kind) {}
    virtual void Reserved46() {}
    virtual void Reserved47() {}
    // The picture size in pixels.
    virtual int GetPictureSize(int, int* width, int* height) { return 0; }
    virtual void Reserved49() {}
    // The size of the window's video area in pixels; 0 or less means unknown.
    virtual void GetVideoSize(int windowId, float* width, float* height, int) {}
    virtual void Reserved51() {}
    virtual void Reserved52() {}
    virtual void Reserved53() {}
    virtual void SetFullScreen(bool on) {}
    virtual void Reserved55() {}
    virtual void Reserved56() {}
    virtual void Reserved57() {}
    // A layer drawing context, or null.
    virtual CDrawContext* GetLayerContext(int) { return nullptr; }
    virtual void Reserved59() {}
    virtual void Reserved60() {}
    virtual void Reserved61() {}
    virtual bool Reserved62() { return false; }
    virtual void Reserved63() {}
    // Like GetWindowId.
    virtual int GetWindowId2() { return 0; }
    virtual bool Reserved65() { return false; }
    virtual void Reserved66() {}
    virtual void Reserved67() {}
    virtual void Reserved68() {}
    virtual void Reserved69() {}
    virtual void Reserved70() {}
    virtual bool Reserved71() { return false; }
    virtual void Reserved72() {}
    virtual void Reserved73() {}
    virtual void Reserved74() {}
    virtual void Reserved75() {}
    virtual void Reserved76() {}
    virtual bool Reserved77() { return false; }
    virtual void Reserved78() {}

  protected:
    ~IVideoWindow() = default;
};
