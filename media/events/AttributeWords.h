#pragma once
// The attribute words of the event-picture handlers: one table of 178 words in groups; a record
// value v names the word at its group's start plus v. Values outside their group read "Unknown".
#include <cstdint>

namespace Avcore {

enum class AttributeGroup {
    FaceFeature,
    Race,
    Sex,
    Eye,
    Mouth,
    Mask,
    Beard,
    PersonType,
    CertificateType,
    YesNo,
    NoYes,
    ShadeYesNo,
    Bag,
    Umbrella,
    CarrierBag,
    Hat,
    Helmet,
    Clothes,
    Call,
    GlassesKind,
    Expression,
    HatKind,
    SceneKind,
    Province,
    GlassesType,
    Attachment,
    BagKind,
    ClassroomAction,
    Complexion,
    Vest,
    Compliance,
};

// The word of value v in the group; "Unknown" for a value outside it.
const char* AttributeWord(AttributeGroup group, int64_t value);

// The whole table, for its size and order.
constexpr int kAttributeWordCount = 178;
const char* AttributeWordAt(int index);

}  // namespace Avcore
