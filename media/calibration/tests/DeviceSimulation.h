/*
 * Produces pictures that are cut from one computed scene and answers device calls from tables the
 * test fills in. Two pictures with the same seed and different first columns agree where they
 * overlap, which gives splicing code something real to match. Requests arrive as JSON text; the
 * simulated device notes them, looks up a reply or a file, and keeps uploaded data both as a
 * record and as a file that can be downloaded again. Its tables are shared between threads, so its
 * calls take the mutex, and a test should do the same while calls may be running.
 */
#pragma once
// A simulated device behind the device-client sets (JSON-RPC replies by method, its files, the
// uploads it received), the folders of the host and pictures of a smooth scene, for the splicing and
// joining tests.
#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/JsonText.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/CxImage.h"

namespace CalibrationTesting {

// The id LastLogin reports; calls with another id are answered with false.
inline constexpr int kDevice = 5;
inline constexpr int kSceneWidth = 1000;
inline constexpr int kSensorWidth = 600;
inline constexpr int kHeight = 240;
// With 1000 scene columns and 600 per sensor the second picture starts at 400, so columns 400 to
// 599 appear in both.
inline constexpr int kSecondSensorStart = kSceneWidth - kSensorWidth;  // 200 columns overlap

// A smooth, non-repeating scene: value noise on an 8-pixel lattice.
inline int SceneValue(int x, int y, unsigned seed) {
    // The value depends only on the lattice point and the seed, so any picture that shows a point
    // computes the same brightness for it.
    auto lattice = [seed](int i, int j) {
        unsigned h = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u ^ seed * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        // Gives 28 to 227, which leaves room for compression errors before a pixel reaches black
        // or white.
        return static_cast<int>(h % 200) + 28;
    };
    const int i = x / 8;
    const int j = y / 8;
    // The fraction is the way to the next lattice point: column 12 lies in cell 1 with 0.5, column
    // 8 exactly on point 1 with 0. Coordinates have to be zero or more, as division and remainder
    // would otherwise fall on the wrong cell.
    const double fx = (x % 8) / 8.0;
    const double fy = (y % 8) / 8.0;
    const double top = lattice(i, j) * (1 - fx) + lattice(i + 1, j) * fx;
    const double bottom = lattice(i, j + 1) * (1 - fx) + lattice(i + 1, j + 1) * fx;
    return static_cast<int>(top * (1 - fy) + bottom * fy);
}

// Column 0 of a picture begun at 400 shows the same scene as column 400 of one begun at 0. JPEG
// loses detail, so after decoding the two are close but not identical.
inline std::vector<unsigned char> SensorJpeg(int firstColumn, unsigned seed, int width = kSensorWidth,
                                             int height = kHeight) {
    CxImage picture;
    picture.Create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto value = static_cast<uint8_t>(SceneValue(firstColumn + x, y, seed));
            picture.SetPixel(x, y, value, value, value);
        }
    }
    picture.SetJpegQuality(95);
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(picture.Encode(bytes, size, CXIMAGE_FORMAT_JPG));
    // Copied out because the encoder's buffer is released right after.
    std::vector<unsigned char> jpeg(bytes, bytes + size);
    CxImage::FreeMemory(bytes);
    return jpeg;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The device of the latest login: JSON-RPC replies by method, its files, the uploads it received.
struct SimulatedDevice {
    std::mutex mutex;
    std::map<std::string, std::string> replies;
    std::map<std::string, std::vector<unsigned char>> files;
    std::vector<std::string> methods;
    struct Upload {
        Json::Value request;
        std::vector<unsigned char> data;
    };
    std::vector<Upload> uploads;

    int LastLogin() { return kDevice; }
    // The method is noted before the checks, so refused calls are listed too. A method without an
    // entry in the replies fails, and a reply longer than the buffer is cut to size minus one
    // characters.
    bool Transmit(int device, const char* request, char* reply, int size, int) {
        Json::Value parsed;
        Foundation::ParseJson(request, parsed);
        std::lock_guard<std::mutex> lock(mutex);
        const std::string method = parsed["method"].asString();
        methods.push_back(method);
        const auto found = replies.find(method);
        if (device != kDevice || found == replies.end() || size <= 0) {
            return false;
        }
        std::snprintf(reply, static_cast<size_t>(size), "%s", found->second.c_str());
        return true;
    }
    bool TransmitEx(int device, const char* request, char*, int, const void* data, int length,
                    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary*, int) {
        Json::Value parsed;
        Foundation::ParseJson(request, parsed);
        std::lock_guard<std::mutex> lock(mutex);
        const auto* bytes = static_cast<const unsigned char*>(data);
        uploads.push_back({parsed, std::vector<unsigned char>(bytes, bytes + length)});
        // The name is the requested format plus the number of uploads so far, so a first upload
        // with format "jpg" becomes "jpg1" and a second "jpg2", and neither replaces the other.
        files[parsed["params"]["FileFormat"].asString() + std::to_string(uploads.size())] = uploads.back().data;
        // The upload has been recorded by now even when the id is wrong and the answer is false.
        return device == kDevice;
    }
    // The remote name must match an entry exactly; otherwise the local file is not even created. A
    // local path that cannot be opened leaves the stream failed, which gives false.
    bool Download(int device, const char* remote, const char* local) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = files.find(remote);
        if (device != kDevice || found == files.end()) {
            return false;
        }
        std::ofstream out(local, std::ios::binary);
        out.write(reinterpret_cast<const char*>(found->second.data()), static_cast<std::streamsize>(found->second.size()));
        return static_cast<bool>(out);
    }
};

struct Folders {
    std::string user;
    // The pointer leads into the string, so it holds only until the user folder is changed.
    const char* User() { return user.c_str(); }
    const char* Root() { return "/"; }
    unsigned Port() { return 8123; }
};

}  // namespace CalibrationTesting
