/*
 * Builds the picture file names and matching local URLs for an event, and turns a few event values
 * into text. A name is joined from object words, channel, tag, number and time stamp; the path
 * methods then put the view's folder in front, the URL methods a loopback address with the view's
 * port. Paths read each word's text and URLs its urlText, so a path and its URL must keep the same
 * field order to name the same picture. HandlerNames holds its view by reference, so the view has
 * to outlive it.
 */
#include "media/events/HandlerPictureNames.h"

#include <cstdio>
#include <iterator>

#include "media/events/EventPictureRules.h"

namespace Avcore {

namespace {

// Month to second are padded to two digits, so 5 March 2024 07:08:09 gives 20240305070809 and
// stamps with four-digit years sort by time. snprintf cuts the text to the buffer and terminates
// it.
std::string Stamp(const Partsdeck::SnapTimeGroup& t) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

std::string Head(const std::string& w1, const std::string& w2) {
    return w1 + "-" + w2;
}

std::string UrlOf(unsigned int port, const std::string& name) {
    return "http://127.0.0.1:" + std::to_string(port) + "//" + name;
}

}  // namespace

// w1 and w2 index view.words directly, so they must be valid ObjectWordIndex values. The number is
// narrowed to int, so only values within int range appear unchanged in the name.
std::string HandlerNames::TwoWordPath(int w1, int w2, int64_t number) const {
    return JoinPath(view.folder, Head(view.words[w1].text, view.words[w2].text) + "_" + std::to_string(channel) +
                                     "_" + std::to_string(tag) + "_" + std::to_string(static_cast<int>(number)) +
                                     "_" + Stamp(time) + ".jpg");
}

// Field order and the narrowing to int mirror TwoWordPath; change both together.
std::string HandlerNames::TwoWordUrl(int w1, int w2, int64_t number) const {
    return UrlOf(view.port, Head(view.words[w1].urlText, view.words[w2].urlText) + "_" + std::to_string(channel) +
                                "_" + std::to_string(tag) + "_" + std::to_string(static_cast<int>(number)) + "_" +
                                Stamp(time) + ".jpg");
}

// The stamp comes before the number here, the reverse of TwoWordPath, so the two forms are not
// interchangeable even for equal arguments.
std::string HandlerNames::CutPreviewPath(int w1, int w2, int64_t number) const {
    return JoinPath(view.folder, Head(view.words[w1].text, view.words[w2].text) + "_" + std::to_string(channel) +
                                     "_" + std::to_string(tag) + "_" + Stamp(time) + "_" +
                                     std::to_string(static_cast<int>(number)) + ".jpg");
}

std::string HandlerNames::CutPreviewUrl(int w1, int w2, int64_t number) const {
    return UrlOf(view.port, Head(view.words[w1].urlText, view.words[w2].urlText) + "_" + std::to_string(channel) +
                                "_" + std::to_string(tag) + "_" + Stamp(time) + "_" +
                                std::to_string(static_cast<int>(number)) + ".jpg");
}

std::string HandlerNames::ThreeWordPath(int w1, int w2, int w3, int64_t number) const {
    return JoinPath(view.folder, view.words[w1].text + "-" + view.words[w2].text + "-" + view.words[w3].text + "_" +
                                     std::to_string(channel) + "_" + std::to_string(tag) + "_" +
                                     std::to_string(static_cast<int>(number)) + "_" + Stamp(time) + ".jpg");
}

// The year is padded with spaces, not zeros: an all-zero time gives three spaces, then "0-00-00
// 00:00:00".
std::string HandlerNames::TimeText() const {
    char text[64];
    std::snprintf(text, sizeof(text), "%4d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

bool BoxIsZero(const int32_t box[4]) {
    return box[0] == 0 && box[1] == 0 && box[2] == 0 && box[3] == 0;
}

// Values count from 1, hence the shift by one: 1 gives "com.white", 28 gives "com.Cyan", and 0 or
// 29 falls through to "Unknown". The result points to static text, so callers must not free it.
const char* ColorText(int64_t value) {
    static const char* const kColours[] = {
        "com.white",       "com.OrangeColor", "com.Pink",           "com.black",      "com.RedColor",
        "com.Yellow",      "com.gray",        "com.BlueColor",      "com.GreenColor", "com.Purple",
        "com.Brown",       "com.Silver",      "com.DarkViolet",     "com.Maroon",     "com.DimGray",
        "com.WhiteSmoke",  "com.DarkOrange",  "com.MistyRose",      "com.Tomato",     "com.Olive",
        "com.Gold",        "com.DarkOliveGreen", "com.ChartReuse",  "com.GreenYellow", "com.ForestGreen",
        "com.SeaGreen",    "com.DeepSkyBlue", "com.Cyan"};
    // Ties the table to the bound in the return line; adding a colour means changing both numbers.
    // Order matters too, since position is the value.
    static_assert(std::size(kColours) == 28);
    return value >= 1 && value <= 28 ? kColours[value - 1] : "Unknown";
}

const char* NonMotorCategoryText(int64_t value) {
    static const char* const kCategories[] = {"Tricycle",
                                              "Motorcycle",
                                              "Non-Motor",
                                              "Bicycle",
                                              "DualTriWheelMotorcycle",
                                              "LightMotorcycle",
                                              "EmbassyMotorcycle",
                                              "MarginalMotorcycle",
                                              "AreaoutMotorcycle",
                                              "ForeignMotorcycle",
                                              "TrialMotorcycle",
                                              "CoachMotorcycle",
                                              "VanTricycle",
                                              "MannedConvertibleTricycle",
                                              "NoMannedConvertibleTricycle",
                                              "ivs.ElectricBicycle"};
    static_assert(std::size(kCategories) == 16);
    // The range test runs before the index is used, so 16 reads the last entry,
    // "ivs.ElectricBicycle", and negative values never reach the table.
    return value >= 1 && value <= 16 ? kCategories[value - 1] : "Unknown";
}

}  // namespace Avcore
