#pragma once
// One person for a device's face library, filled by the media component and turned into a device
// request by the snap manager. Holds pointers, so it is laid out for 64 bits; `size` carries
// sizeof(FaceAppendRecord).
#include <cstddef>
#include <cstdint>

namespace Partsdeck {

struct FacePicture {
    uint32_t offset;  // inside the picture data
    uint32_t length;
    uint16_t width;
    uint16_t height;
    uint8_t reserved[16];
};
static_assert(sizeof(FacePicture) == 28);

struct FaceAppendRecord {
    uint32_t size;
    int32_t operation;  // 1 append a person, 3 modify a person
    uint8_t reserved1[16];
    uint16_t birthYear;
    uint8_t birthMonth;
    uint8_t birthDay;
    char certificateNumber[32];
    uint8_t important;
    uint8_t sex;  // 1 male, 2 female
    uint16_t pictureCount;
    FacePicture pictures[48];
    uint8_t personType;       // 1 Normal .. 6 Staff
    uint8_t certificateType;  // 1 IC, 2 Passport, 3 Military
    uint8_t reserved2[2];
    char province[64];
    char city[64];
    char name[64];
    char uid[32];
    char countryCode[3];
    uint8_t isCustomType;
    const char* comment;
    const char* groupID;
    const char* groupName;
    uint8_t textSizes[8];
    const char* homeAddress;
    uint8_t homeAddressSize[4];
    int32_t token;
    uint8_t reserved3[20];
    const unsigned char* pictureData;  // the whole picture file
    int32_t pictureDataLength;
};
static_assert(offsetof(FaceAppendRecord, birthYear) == 24);
static_assert(offsetof(FaceAppendRecord, certificateNumber) == 28);
static_assert(offsetof(FaceAppendRecord, pictures) == 64);
static_assert(offsetof(FaceAppendRecord, personType) == 1408);
static_assert(offsetof(FaceAppendRecord, province) == 1412);
static_assert(offsetof(FaceAppendRecord, uid) == 1604);
static_assert(offsetof(FaceAppendRecord, isCustomType) == 1639);
static_assert(offsetof(FaceAppendRecord, comment) == 1640);
static_assert(offsetof(FaceAppendRecord, token) == 1684);
static_assert(offsetof(FaceAppendRecord, pictureData) == 1712);
static_assert(sizeof(FaceAppendRecord) == 1728);

}  // namespace Partsdeck
