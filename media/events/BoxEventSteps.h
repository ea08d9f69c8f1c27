#pragma once
// The steps of the box parsers (fire, smoke, parking detection, animals): the whole scene, then the
// event's object cut out of it.
#include "media/events/EventParserKit.h"

namespace Avcore {

// The frame and both steps; false (nothing sent) when the text does not parse or carries no scene.
// A scene that cannot be saved sends the event with an empty link and no cut-out.
bool HandleBoxEvent(EventParserKit& kit, const char* eventText, const unsigned char* picture,
                    int pictureLength, const char* sceneLabel, const char* objectLabel,
                    const char* objectKey);

}  // namespace Avcore
