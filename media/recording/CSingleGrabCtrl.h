#pragma once
// Single snapshots of a display window: the page's "CrabOnePicture" family, a "CapturePic" button in
// every tool bar and slot 2 of Partsdeck::IAVOperationSet. The pictures are taken by the snapshot
// engine (Partsdeck::ISerialCrabPicSet) with a count of one, except "CrabOnePictureByName", which
// writes the play library's picture under the page's file name itself.
#include <map>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ISerialCrabPicSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"
#include "media/core/PendingAnswers.h"
#include "media/recording/SnapWithoutWaiting.h"

namespace Avcore {

class CSingleGrabCtrl {
  public:
    // Results of "CrabOnePictureByName".
    enum ByNameResult : int {
        kWritten = 0,
        kNoDirectory = 1,
        kNoPictureSize = 2,
        kNoMemory = 3,
        kNoPicture = 4,
        kNotOpened = 5,
        kNotWritten = 6,
    };

    explicit CSingleGrabCtrl(const ComponentContext* context);
    CSingleGrabCtrl(const CSingleGrabCtrl&) = delete;
    CSingleGrabCtrl& operator=(const CSingleGrabCtrl&) = delete;
    ~CSingleGrabCtrl();

    // Page methods.
    bool CrabOnePicture(int format, bool open);
    bool CrabOnePictureIn(int format, const char* path, bool open);
    void CrabOnePictureLater(int format, bool open, int id);
    void CrabOnePictureInLater(int format, const char* path, bool open, int id);
    int CrabOnePictureByName(int format, const char* path, bool open);
    bool CrabPicturesOfAllVideos(int format, const char* path);

    void OnUserCreatingButton(int nodeIndex, int viewIndex);
    int OnButtonClick(int buttonId, int value, int state);

  private:
    void OnImplComLoaded();
    void OnInterfaceInstantiation();
    bool HandToEngine(int windowId, int playerId, int format, const char* path, bool open);
    // The same for a call answered later: the device's snapshot answers the id once its pictures are
    // saved (or not), without waiting on the component thread; any other source at once.
    void HandToEngineLater(int windowId, int playerId, int format, const char* path, bool open, int id);
    bool IsPlaybackPlayer(int windowId, int playerId);
    int SelectedWindow();
    int ActivePlayer(int windowId);
    std::string StoragePathOf(bool playback);
    int WritePicture(int port, int format, const std::string& directory, const std::string& name);
    const char* ButtonTip();

    ComponentContext context_{};
    std::map<int, int> buttons_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    Foundation::CSharedPtr<Partsdeck::ISerialCrabPicSet> snapshotSet_;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    SnapWithoutWaiting unheard_;
    PendingAnswers snapping_;  // the device snapshots on their way
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CSingleGrabCtrl);
