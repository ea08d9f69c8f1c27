#pragma once
// The snapshot engine: a series of decoded frames of a player, at least a second apart, written as
// JPEG or BMP files by a worker thread. Serves "CrabTriplePicture", the "3CapturePic" tool-bar
// button and both slots of Partsdeck::ISerialCrabPicSet; fires "CatchOnePicture" for every picture
// written. The page's call and the button take the series a frame at a time, waiting for the next one
// on a timer, so that the component thread is never held for the series' seconds.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ISerialCrabPicSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/recording/CRingQueue.h"
#include "media/recording/SnapWithoutWaiting.h"

namespace Avcore {

class CSerialGrabCtrl {
  public:
    // One frame to write: the picture is copied out of the play library as planar YUV 4:2:0.
    struct Job {
        int format = 0;
        int playerId = 0;
        int index = 0;
        int count = 0;
        int channel = 0;
        std::string path;
        bool open = false;
        int width = 0;
        int height = 0;
        std::vector<char> yuv;
    };

    explicit CSerialGrabCtrl(const ComponentContext* context);
    CSerialGrabCtrl(const CSerialGrabCtrl&) = delete;
    CSerialGrabCtrl& operator=(const CSerialGrabCtrl&) = delete;
    ~CSerialGrabCtrl();

    // The engine: slots 0 and 1 of ISerialCrabPicSet.
    bool crabPicture(int playerId, int count, int format, const char* path, bool open);
    bool CrabTriplePicture(int format, const char* path, bool open);
    // The page's call answered later: true once the three frames are taken, false as the call refuses.
    void CrabTriplePictureLater(int format, const char* path, bool open, int id);
    bool IsBusy() const { return busy_.load(); }

    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    void OnUserCreatingButton(int nodeIndex, int viewIndex);
    int OnButtonClick(int buttonId, int value, int state);
    void OnSetSnapSource(const char* source);

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    bool ResolveDirectory(const char* path, std::string& directory);
    bool BeginSeries(int playerId, int count, const char* path, std::string& directory);
    void FireSeriesTaken(const std::string& directory);
    int SelectedPlayer();
    bool GrabSeries(int playerId, int count, int format, const std::string& directory, bool open);
    // The series a frame at a time: what is left of it, and the answer it owes (-1: none).
    struct SteppedSeries {
        bool active = false;
        int playerId = 0;
        int count = 0;
        int format = 0;
        std::string directory;
        bool open = false;
        int port = -1;
        int channel = 0;
        int index = 0;
        int waits = 0;
        uint32_t previousStamp = 0;
        int answerId = -1;
    };
    bool StartSteppedSeries(int playerId, int count, int format, const char* path, bool open, int answerId);
    void StepSeries();
    void EndSteppedSeries(bool taken);
    int OnSeriesTimer(uint64_t timerId);
    void KillSeriesTimer();
    bool TakeFrame(int port, Job& job, uint32_t& stamp);
    void FailSeries();
    void WorkerLoop();
    void Write(const Job& job);
    const char* ButtonTip();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    uint32_t minimumSpacingMs_ = 1000;
    Foundation::CSignal4<int, const char*, int, int> pictureSignal_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    std::map<int, int> buttons_;
    CDelegateThread worker_;
    Foundation::CSharedPtr<Partsdeck::ISerialCrabPicSet> snapshotSet_;
    CRingQueue<Job> jobs_{3, 1024};
    std::atomic<bool> busy_{false};
    std::map<int, bool> playing_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Partsdeck::ITimerSet::Handler seriesTimer_;
    uint64_t seriesTimerId_ = 0;
    SteppedSeries stepped_;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    SnapWithoutWaiting unheard_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CSerialGrabCtrl);
