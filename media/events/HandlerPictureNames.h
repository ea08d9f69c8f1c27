#pragma once
// The picture names of the alarm-type handlers: words of the receiver's object words (their text in
// paths, their URL form in URLs), the channel, the receiver's tag, a number and the event time.
#include <cstdint>
#include <string>

#include "interfaces/types/SnapEventRecords.h"
#include "media/events/CEventPicReceiver.h"

namespace Avcore {

// Indexes of CEventPicReceiver::ObjectWords.
enum ObjectWordIndex {
    kWordMotorVehicle = 0,
    kWordNoMotorVehicle = 1,
    kWordHumanTrait = 2,
    kWordCarBody = 3,
    kWordPlateNo = 4,
    kWordFace = 5,
    kWordPanorama = 6,
    kWordPeople = 7,
    kWordClassroomBehavior = 8,
    kWordAction = 9,
    kWordANPR = 10,
};

// The pieces of one handler's names.
struct HandlerNames {
    const CEventPicReceiver::MessageView& view;
    uint32_t tag;
    int channel;
    Partsdeck::SnapTimeGroup time;

    // "<w1>-<w2>_<channel>_<tag>_<number>_<YYYYMMDDhhmmss>.jpg": the path, or the URL with "//".
    std::string TwoWordPath(int w1, int w2, int64_t number) const;
    std::string TwoWordUrl(int w1, int w2, int64_t number) const;
    // "<w1>-<w2>_<channel>_<tag>_<YYYYMMDDhhmmss>_<number>.jpg".
    std::string CutPreviewPath(int w1, int w2, int64_t number) const;
    std::string CutPreviewUrl(int w1, int w2, int64_t number) const;
    // "<w1>-<w2>-<w3>_<channel>_<tag>_<number>_<YYYYMMDDhhmmss>.jpg".
    std::string ThreeWordPath(int w1, int w2, int w3, int64_t number) const;
    // "%4d-%02d-%02d %02d:%02d:%02d".
    std::string TimeText() const;
};

// A box on the 0..8192 grid of the scene picture; true when all four values are 0.
bool BoxIsZero(const int32_t box[4]);
// The word of a value in the colour table; "Unknown" outside 1..28.
const char* ColorText(int64_t value);
// The word of a value in the non-motor category table; "Unknown" outside 1..16.
const char* NonMotorCategoryText(int64_t value);

}  // namespace Avcore
