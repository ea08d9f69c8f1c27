/*
 * Two parallel switches turn an event's kind into a call on the handler: first the test, which may
 * fill in a bid and a rank, then the action, which receives the rank. The kinds listed must stay
 * the same in both, since a kind accepted by the first but absent from the second would win its
 * event and do nothing.
 */
#include "media/core/WinEventDispatch.h"

namespace Avcore {

bool CallAcceptFor(Foundation::IWinEventHandler& handler, WinEventArgs& event, int* bid, int* rank) {
    // Kind 13 has no case, so it ends in the default like any other unlisted number: the handler
    // is not called and bid and rank keep the caller's values.
    switch (event.kind) {
        case 5:
            return handler.AcceptLButtonDown(0, &event, bid, rank);
        case 6:
            return handler.AcceptLButtonUp(0, &event, bid, rank);
        case 7:
            return handler.AcceptLButtonDblClk(0, &event, bid, rank);
        case 8:
            return handler.AcceptRButtonDown(0, &event, bid, rank);
        case 9:
            return handler.AcceptRButtonUp(0, &event, bid, rank);
        case 10:
            return handler.AcceptMouseMove(0, &event, bid, rank);
        case 11:
            return handler.AcceptKind11(0, &event, bid, rank);
        case 12:
            return handler.AcceptMouseWheel(0, &event, bid, rank);
        case 14:
            return handler.AcceptKind14(0, &event, bid, rank);
        default:
            return false;
    }
}

int CallActionFor(Foundation::IWinEventHandler& handler, WinEventArgs& event, int rank) {
    switch (event.kind) {
        case 5:
            return handler.OnLButtonDown(&event, rank);
        case 6:
            return handler.OnLButtonUp(&event, rank);
        case 7:
            return handler.OnLButtonDblClk(&event, rank);
        case 8:
            return handler.OnRButtonDown(&event, rank);
        case 9:
            return handler.OnRButtonUp(&event, rank);
        case 10:
            return handler.OnMouseMove(&event, rank);
        case 11:
            return handler.OnKind11(&event, rank);
        case 12:
            return handler.OnMouseWheel(&event, rank);
        case 14:
            return handler.OnKind14(&event, rank);
        default:
            return 0;
    }
}

}  // namespace Avcore
