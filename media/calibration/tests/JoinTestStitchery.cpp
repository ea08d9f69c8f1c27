// The panorama program as the joining tests script it: it reads the request from its channel (named
// by JOIN_TEST_CHANNEL), keeps a copy and the size of the data file beside itself, writes the output
// files when "script.json" asks and answers with the script's reply text.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <json/json.h>

#include "framework/CFileMapProcess.h"
#include "media/calibration/PanoStitchRecords.h"

int main(int, char** argv) {
    const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
    const char* channel = std::getenv("JOIN_TEST_CHANNEL");
    Foundation::CFileMapProcess map;
    if (channel == nullptr || !map.OpenFileMemo(channel)) {
        return 2;
    }
    Avcore::PanoStitchRequest request{};
    if (!map.ReadData(&request, sizeof(request))) {
        return 3;
    }
    std::ofstream(folder / "request.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(&request), sizeof(request));
    std::error_code error;
    const auto dataSize = std::filesystem::file_size(std::filesystem::path(request.dataFolder) / "pano_imageData.log", error);
    std::ofstream(folder / "datasize.txt") << (error ? -1 : static_cast<long long>(dataSize));
    Json::Value script;
    std::ifstream in(folder / "script.json");
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, in, &script, &errors);
    if (script["write"].asBool()) {
        const std::filesystem::path out(request.outputFolder);
        std::ofstream(out / "Zor_Pano.pto") << "p f2 w3000 h1000 \xb2\xe2";
        std::ofstream(out / "Zor_Pano_Config.dat") << "config";
        std::ofstream(out / "pano.bmp") << "BM";
    }
    const std::string reply = script["reply"].asString();
    return map.WriteData(reply.c_str(), reply.size() + 1) ? 0 : 4;
}
