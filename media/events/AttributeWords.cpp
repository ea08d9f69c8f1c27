/*
 * Turns a numeric attribute of an event record into its word. All words lie in one flat array, and
 * a second array of spans holds where each group begins and how many words it has, so a lookup is
 * one bounds check and one addition. The spans, the words and the AttributeGroup enum depend on
 * each other's order: a word inserted in one group shifts the start of each later group. The
 * static assertions compare the total counts only, so a wrong start or count within a span still
 * compiles.
 */
#include "media/events/AttributeWords.h"

#include <iterator>

namespace Avcore {

namespace {

// clang-format off
constexpr const char* kWords[] = {
    // FaceFeature (0)
    "Unknown", "WearGlasses", "Smile", "Rage", "Sadness", "Disgust", "Fear", "Surprise", "Calm", "Laughter",
    "NoGlasses", "Jolly", "Confused", "Scream", "SunGlasses",
    // Race (15)
    "Unknown", "Yellow", "Black", "White",
    // Sex (19)
    "Unknown", "Male", "Female",
    // Eye (22), Mouth (25)
    "Unknown", "com.No", "com.Yes",
    "Unknown", "com.No", "com.Yes",
    // Mask (28), Beard (31)
    "Unknown", "Glasses_N", "Glasses_Y",
    "Unknown", "Glasses_N", "Glasses_Y",
    // PersonType (34)
    "Unknown", "Normal", "Suspicion", "ArgXT", "VIP", "Staff", "FateCheck",
    // CertificateType (41)
    "Unknown", "IC", "Passport", "Military",
    // YesNo (45), NoYes (48), ShadeYesNo (51)
    "Unknown", "com.Yes", "com.No",
    "Unknown", "com.No", "com.Yes",
    "Unknown", "Glasses_Y", "Glasses_N",
    // Bag (54), Umbrella (57), CarrierBag (60), Hat (63), Helmet (66)
    "Unknown", "Glasses_N", "Glasses_Y",
    "Unknown", "Glasses_N", "Glasses_Y",
    "Unknown", "Glasses_N", "Glasses_Y",
    "Unknown", "Glasses_N", "Glasses_Y",
    "Unknown", "Glasses_N", "Glasses_Y",
    // Clothes (69)
    "Unknown", "ivs.LongSleeve", "ivs.ShortSleeve", "ivs.Trousers", "ivs.Shorts", "ivs.Dress", "ivs.Vest",
    "ivs.ShortShorts", "ivs.ShortSkirt",
    // Call (78)
    "Unknown", "com.No", "com.Yes",
    // GlassesKind (81)
    "Unknown", "NoGlasses", "WearGlasses", "SunGlasses", "WearGlasses",
    // Expression (86)
    "Unknown", "Normal", "Smile", "Anger", "Sadness", "Disgust", "Fear", "Surprise", "Calm", "Laugh", "Happy",
    "Confused", "Scream",
    // HatKind (99)
    "Unknown", "conf_ivs.face.haveHat", "ivs.Helmet", "ivs.SafeHat",
    // SceneKind (103)
    "Unknown", "ObjectDetect", "Gate",
    // Province (106)
    "Anhui", "Beijing", "Chongqing", "Fujian", "Gansu", "Guangdong", "Guangxi", "Guizhou", "Hainan", "Hebei",
    "Heilongjiang", "Henan", "Hubei", "Hunan", "Jiangsu", "Jiangxi", "Jilin", "Liaoning", "Neimenggu",
    "Ningxia", "Qinghai", "Shaanxi", "Shandong", "Shanghai", "Shanxi", "Sichuan", "Tianjin", "Xinjiang",
    "Xizang", "Yunnan", "Zhejiang",
    // GlassesType (137)
    "Unknown", "NoGlasses", "WearGlasses", "SunGlasses", "conf_ivs.face.glassBlack",
    // Attachment (142)
    "Unknown", "ivs.Furniture", "ivs.Pendant", "ivs.TissueBox", "ivs.Danger", "ivs.PerfumeBox",
    // BagKind (148)
    "Unknown", "ivs.CarrierBagStatus", "ivs.ShoulderBag", "ivs.HumanPacksack",
    // 152 and 153 are never selected
    "Unknown", "Unknown",
    // ClassroomAction (154)
    "Unknown", "PlayPhone", "HandsUp", "Listen", "ReadWrite", "Table", "Turn",
    // Complexion (161)
    "Unknown", "Yellow", "Black", "White",
    // Vest (165)
    "Unknown", "Glasses_N", "Glasses_Y",
    // Compliance (168)
    "Unkown", "Mask", "Helmet", "Vest", "Glasses", "CoatColor", "TrousersColor", "BackBag", "CarrierBag",
    "CrashHelmet",
};
// clang-format on
static_assert(std::size(kWords) == kAttributeWordCount);

// One group's slice of kWords: the index of its first word and the number of its words, so the
// group's valid values run from 0 to count - 1.
struct GroupSpan {
    int start;
    int count;
};

// In the order of AttributeGroup.
constexpr GroupSpan kGroups[] = {
    {0, 15},   {15, 4},  {19, 3},  {22, 3},  {25, 3},  {28, 3},  {31, 3},  {34, 7},  {41, 4},   {45, 3},
    {48, 3},   {51, 3},  {54, 3},  {57, 3},  {60, 3},  {63, 3},  {66, 3},  {69, 9},  {78, 3},   {81, 5},
    {86, 13},  {99, 4},  {103, 3}, {106, 31}, {137, 5}, {142, 6}, {148, 4}, {154, 7}, {161, 4}, {165, 3},
    {168, 10},
};
// Compliance is the last enumerator, so its number plus one is the number of groups. An enumerator
// added after it must also be named here.
static_assert(std::size(kGroups) == static_cast<size_t>(AttributeGroup::Compliance) + 1);

}  // namespace

// Hat, for example, is entry 15 with the span {63, 3}: value 2 gives kWords[65], "Glasses_Y",
// while value 3 gives "Unknown" and does not run on into Helmet at 66.
const char* AttributeWord(AttributeGroup group, int64_t value) {
    // The group is used as an index without a check, so it must be one of the enumerators.
    const GroupSpan& span = kGroups[static_cast<size_t>(group)];
    // The full 64-bit value is tested before the addition, so a huge record value cannot wrap into
    // the table. Province has no "Unknown" row: its 0 is already "Anhui".
    if (value < 0 || value >= span.count) {
        return "Unknown";
    }
    return kWords[span.start + value];
}

// Reads by absolute position without regard to groups, so a walk from 0 to kAttributeWordCount - 1
// also meets rows 152 and 153, which no span covers.
const char* AttributeWordAt(int index) {
    if (index < 0 || index >= kAttributeWordCount) {
        return "Unknown";
    }
    return kWords[index];
}

}  // namespace Avcore
