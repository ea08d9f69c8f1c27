// Stand-in of the outside stitching library. The pictures are joined side by side, top-aligned,
// into one grey panorama; the project and configuration files record their sizes and offsets.
//
// Faults come from SEAMWEAVE_FAULTS at each call: "<function>=<answer>" makes a function answer
// that value and do nothing, and "missing=<function>" leaves it unexported (an indirect function
// whose resolver answers null, so a lookup by name fails). SEAMWEAVE_CALL_LOG names a file that
// receives each call's function name.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdkshelf/seamweave/SeamweaveApi.h"
#include "sdkshelf/seamweave/SeamweaveFiles.h"

namespace {

// Together the limits keep the panorama's width within 64 * 16384 = 1048576, so summing the widths
// in an int cannot overflow.
constexpr int kMaxPictures = 64;
constexpr int kMaxSide = 16384;

// Every value given to key in SEAMWEAVE_FAULTS, in order.
std::vector<std::string> FaultValues(std::string_view key) {
    // Entries are separated by semicolons. With
    // "Zor_Wideshot_Stitch=0;missing=Zor_Wideshot_Destroy", the key "missing" yields one value,
    // "Zor_Wideshot_Destroy", and the key "Zor_Wideshot_Stitch" yields "0". The environment is
    // read anew on each call.
    std::vector<std::string> values;
    const char* text = std::getenv("SEAMWEAVE_FAULTS");
    if (text == nullptr) {
        return values;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        const std::size_t equals = entry.find('=');
        // An entry without an equals sign is passed over, and the key must match in full.
        if (equals != std::string_view::npos && entry.substr(0, equals) == key) {
            values.emplace_back(entry.substr(equals + 1));
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return values;
}

bool Exported(const char* name) {
    // The key may occur several times, which lets one setting hide several functions.
    const std::vector<std::string> missing = FaultValues("missing");
    return std::find(missing.begin(), missing.end(), name) == missing.end();
}

// The forced answer of a function, when a fault sets one; the call is logged either way.
std::optional<int> Enter(const char* name) {
    if (const char* log = std::getenv("SEAMWEAVE_CALL_LOG"); log != nullptr && log[0] != '\0') {
        // Opened for appending and closed again for every call, so the lines are on file in call
        // order even if the process ends abruptly later. A log that cannot be opened is ignored.
        if (FILE* file = std::fopen(log, "a"); file != nullptr) {
            std::fprintf(file, "%s\n", name);
            std::fclose(file);
        }
    }
    const std::vector<std::string> values = FaultValues(name);
    if (values.empty()) {
        return std::nullopt;
    }
    // The last entry for a function wins: "f=1;f=0" answers 0. A value that is not a number also
    // reads as 0.
    return static_cast<int>(std::strtol(values.back().c_str(), nullptr, 10));
}

// What the caller's opaque handle points to. GetHandle creates it with the image count,
// SetParamSavePath fills in the folder, MainProc the layout and panorama size, Stitch only reads
// it, and Destroy deletes it.
struct Stitcher {
    int imageCount = 0;
    std::string saveFolder;
    std::vector<Seamweave::PlacedPicture> layout;
    int width = 0;
    int height = 0;
};

// Places the pictures from left to right. Sizes 100x80 and 50x60 get the offsets 0 and 100 and
// make a panorama of 150x80.
bool Lay(Stitcher& s, const PanoImageRecord* records) {
    if (records == nullptr) {
        return false;
    }
    std::vector<Seamweave::PlacedPicture> layout;
    int x = 0;
    int height = 0;
    // The array comes without a length; the caller must supply as many records as the image count
    // given to GetHandle.
    for (int i = 0; i < s.imageCount; ++i) {
        const PanoImageRecord& r = records[i];
        if (r.data == nullptr || r.width < 1 || r.height < 1 || r.width > kMaxSide || r.height > kMaxSide) {
            return false;
        }
        layout.push_back({r.width, r.height, r.third, x});
        x += r.width;
        height = std::max(height, r.height);
    }
    // Stored only after every record has passed, so a refused call leaves an earlier layout as it
    // was.
    s.layout = std::move(layout);
    s.width = x;
    s.height = height;
    return true;
}

// WritePanorama copies by the sizes in the layout, so the records given to Stitch must have the
// same sizes as those given to MainProc; otherwise it would read past a smaller picture. The third
// value is not compared.
bool Matches(const Stitcher& s, const PanoImageRecord* records) {
    if (records == nullptr || s.layout.empty()) {
        return false;
    }
    for (int i = 0; i < s.imageCount; ++i) {
        if (records[i].data == nullptr || records[i].width != s.layout[i].width || records[i].height != s.layout[i].height) {
            return false;
        }
    }
    return true;
}

bool WritePanorama(const Stitcher& s, const PanoImageRecord* records) {
    // Starts as zeros, which the BMP's palette shows as black; that is what remains below pictures
    // shorter than the tallest.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(s.width) * s.height, 0);
    for (int i = 0; i < s.imageCount; ++i) {
        const Seamweave::PlacedPicture& p = s.layout[i];
        for (int y = 0; y < p.height; ++y) {
            // Source rows follow each other without padding, while target rows are the panorama's
            // width apart. For a picture at offset 100 in a panorama 150 wide, row 2 goes to 2 *
            // 150 + 100 = 400.
            std::copy_n(records[i].data + static_cast<std::size_t>(y) * p.width, p.width,
                        pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * s.width + p.offsetX));
        }
    }
    const std::string folder = s.saveFolder + "/";
    // Stops at the first file that fails; files written before it stay in the folder.
    return Seamweave::WriteGreyBmp(folder + Seamweave::kPictureFile, pixels, s.width, s.height) &&
           Seamweave::WriteProjectFile(folder + Seamweave::kProjectFile, s.layout, s.width, s.height) &&
           Seamweave::WriteConfigFile(folder + Seamweave::kConfigFile, s.layout, s.width, s.height);
}

int GetCapablities() {
    if (auto forced = Enter(Seamweave::kGetCapablities)) {
        return *forced;
    }
    return 1;
}

int GetHandle(void** handle, PanoStitchParams params) {
    // Comes before the argument checks, as in the other functions, so bad calls are logged and can
    // be forced too. A forced answer of 1 leaves the caller's handle untouched.
    if (auto forced = Enter(Seamweave::kGetHandle)) {
        return *forced;
    }
    if (handle == nullptr || params.imageCount < 1 || params.imageCount > kMaxPictures) {
        return 0;
    }
    auto* stitcher = new (std::nothrow) Stitcher;
    if (stitcher == nullptr) {
        return 0;
    }
    stitcher->imageCount = params.imageCount;
    *handle = stitcher;
    return 1;
}

int SetParamSavePath(void* handle, const char* folder) {
    if (auto forced = Enter(Seamweave::kSetParamSavePath)) {
        return *forced;
    }
    if (handle == nullptr || folder == nullptr || folder[0] == '\0') {
        return 0;
    }
    std::string path = folder;
    // "out\pano\" is stored as "out/pano", since WritePanorama adds its own slash. The length test
    // below keeps a lone "/" from becoming empty.
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    static_cast<Stitcher*>(handle)->saveFolder = path;
    return 1;
}

int MainProc(void* handle, PanoImageRecord* records) {
    if (auto forced = Enter(Seamweave::kMainProc)) {
        return *forced;
    }
    // May be called again on the same handle; a successful call replaces the layout.
    return handle != nullptr && Lay(*static_cast<Stitcher*>(handle), records) ? 1 : 0;
}

int Stitch(void* handle, PanoImageRecord* records) {
    if (auto forced = Enter(Seamweave::kStitch)) {
        return *forced;
    }
    if (handle == nullptr) {
        return 0;
    }
    const Stitcher& s = *static_cast<Stitcher*>(handle);
    // Needs SetParamSavePath and MainProc to have succeeded on this handle first; without a folder
    // or a layout the answer is 0 and nothing is written.
    return !s.saveFolder.empty() && Matches(s, records) && WritePanorama(s, records) ? 1 : 0;
}

// Takes the address of the handle so that it can be set to null; a second call through the same
// variable then answers 0 instead of deleting twice.
int Destroy(void** handle) {
    if (auto forced = Enter(Seamweave::kDestroy)) {
        return *forced;
    }
    if (handle == nullptr || *handle == nullptr) {
        return 0;
    }
    delete static_cast<Stitcher*>(*handle);
    *handle = nullptr;
    return 1;
}

}  // namespace

#define SEAMWEAVE_VISIBLE __attribute__((visibility("default")))

// An exported function through an indirect function, so a fault can leave it unexported.
#define SEAMWEAVE_EXPORT(ret, name, params, body)                        \
    extern "C" {                                                         \
    static decltype(&body) name##_resolve() {                            \
        return Exported(#name) ? &body : nullptr;                        \
    }                                                                    \
    SEAMWEAVE_VISIBLE ret name params __attribute__((ifunc(#name "_resolve"))); \
    }

// These names must match the strings in SeamweaveApi.h letter for letter, spelling included:
// callers look them up by those strings, and a "missing" entry is compared with the name given
// here.
SEAMWEAVE_EXPORT(int, Zor_Wideshot_GetCapablities, (), GetCapablities)
SEAMWEAVE_EXPORT(int, Zor_Wideshot_Get_Handle, (void** handle, PanoStitchParams params), GetHandle)
SEAMWEAVE_EXPORT(int, Zor_Wideshot_SetParamSavePath, (void* handle, const char* folder), SetParamSavePath)
SEAMWEAVE_EXPORT(int, Zor_Wideshot_MainProc, (void* handle, PanoImageRecord* records), MainProc)
SEAMWEAVE_EXPORT(int, Zor_Wideshot_Stitch, (void* handle, PanoImageRecord* records), Stitch)
SEAMWEAVE_EXPORT(int, Zor_Wideshot_Destroy, (void** handle), Destroy)
