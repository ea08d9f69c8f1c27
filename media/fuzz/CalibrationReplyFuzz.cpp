// Fuzz target: the device's replies to the calibration tools, as each reads them: the splice
// parameters and the splice worker's capability and picture calls, the joining's picture generation
// and source size, the thermal histogram, gain map and heat-map frames (with their frame headers),
// the calibrated ground map behind the check picture and the image adjustments of the linkage
// calibration. The input is
//   byte 0    which reader (modulo their count),
//   the rest  the device's answers, split at lines "--", one to each request in turn (see
//             ScriptedDevice).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "framework/HostFileService.h"
#include "framework/tests/PageArgument.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/IJpegDecSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/IServedFolderSet.h"
#include "media/calibration/CAutoMultiVideoConcat.h"
#include "media/calibration/CAutoMultiVideoJoin.h"
#include "media/calibration/CBinocularHeatmapOP.h"
#include "media/calibration/CCalibrateCheckMapCtrl.h"
#include "media/calibration/CQXRAutoCalibration.h"
#include "media/fuzz/ReplyFuzzHost.h"

namespace {

using MediaFuzzing::kLogin;

class Readers {
  public:
    Readers()
        : folder_(host_.Folder() + "/calibration"), pageFolders_(host_.Folder() + "/settings.json", {folder_}) {
        std::filesystem::create_directories(folder_);
        BindFileService(*host_.RegisterEmpty<Partsdeck::ILocalFileSystemSet>());
        host_.RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        host_.RegisterEmpty<Partsdeck::IRemoteFileManagerSet>();
        host_.RegisterEmpty<Partsdeck::IHttpSvrSet>();
        host_.RegisterEmpty<Partsdeck::IJpegDecSet>();
        host_.RegisterEmpty<Partsdeck::IServedFolderSet>();
        concat_ = std::make_unique<Avcore::CAutoMultiVideoConcat>(host_.Context());
        join_ = std::make_unique<Avcore::CAutoMultiVideoJoin>(host_.Context());
        thermal_ = std::make_unique<Avcore::CBinocularHeatmapOP>(host_.Context());
        checkMap_ = std::make_unique<Avcore::CCalibrateCheckMapCtrl>(host_.Context());
        linkage_ = std::make_unique<Avcore::CQXRAutoCalibration>(host_.Context());
        host_.Loaded();
        MediaFuzzing::Check(join_->setInfo(R"({"totalSensorNum": 2})"));
    }

    void Run(const uint8_t* data, size_t size) {
        host_.Device().Load(data + 1, size - 1);
        switch (data[0] % 9) {
            case 0: {
                Eyeweld::SpliceParams params{};
                concat_->getAVSAutoParam(kLogin, 1, params);
                break;
            }
            case 1:
                concat_->StartVideoConcat(1);
                concat_->WaitForSplice();
                break;
            case 2:
                join_->DownloadAllPicFromDeviceOf(kLogin, 1, 2);
                break;
            case 3:
                join_->StartVideoJoinOf(kLogin, 1, 0, 2);
                join_->WaitForJoin();
                break;
            case 4:
                thermal_->GetHistogramData(1);
                break;
            case 5:
                thermal_->GetBackupGainMap(1, FoundationTesting::PageArgument<Foundation::WritePath>(folder_));
                break;
            case 6:
                CaptureHeatMaps();
                break;
            case 7:
                checkMap_->CreateCalibrateCheckMap(1);
                break;
            default:
                linkage_->ReadImageAdjustments();
                break;
        }
    }

  private:
    void BindFileService(Partsdeck::ILocalFileSystemSet& files) {
        using Foundation::HostFileService;
        files.CreateDirectoryPath.bind(&fileService_, &HostFileService::CreateDirectoryPathWithRoot);
        files.GetRootPath.bind(&fileService_, &HostFileService::GetRootPath);
        files.OpenFile.bind(&fileService_, &HostFileService::OpenFileWithRoot);
        files.CloseFile.bind(&fileService_, &HostFileService::CloseFile);
        files.DeleteFile.bind(&fileService_, &HostFileService::DeleteFile);
        files.WriteFile.bind(&fileService_, &HostFileService::WriteFile);
        files.ReadAt.bind(&fileService_, &HostFileService::ReadAt);
        files.GetFileSize.bind(&fileService_, &HostFileService::GetFileSize);
    }

    // Two frames asked on the capture's own threads: the input ends with the capture.
    void CaptureHeatMaps() {
        if (!thermal_->SnatchAtHeatmapData(1, 2, 0, FoundationTesting::PageArgument<Foundation::WritePath>(folder_))) {
            return;
        }
        while (thermal_->IsRunning()) {
            std::this_thread::yield();
        }
        thermal_->StopSnatchAtHeatmapData();
    }

    MediaFuzzing::ReplyFuzzHost host_{"calibration-reply-fuzz"};
    Foundation::HostFileService fileService_;
    std::string folder_;
    FoundationTesting::ScopedPageFileFolders pageFolders_;
    std::unique_ptr<Avcore::CAutoMultiVideoConcat> concat_;
    std::unique_ptr<Avcore::CAutoMultiVideoJoin> join_;
    std::unique_ptr<Avcore::CBinocularHeatmapOP> thermal_;
    std::unique_ptr<Avcore::CCalibrateCheckMapCtrl> checkMap_;
    std::unique_ptr<Avcore::CQXRAutoCalibration> linkage_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return MediaFuzzing::FeedReaders<Readers>(data, size);
}
