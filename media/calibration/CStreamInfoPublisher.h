#pragma once
// The common part of the publishers that pass a JSON text a camera embeds in its stream on to the
// page: per player, the data and status handlers connected while the page wants the window's
// information, and let go when the player closes. Subclasses say how the window is found from the
// page's indexes, which key they look for and what they send.
//
// Page methods and the status handler run on the component thread; the data handler runs on the
// thread that raises the player's data signal, and the events it makes leave from the component
// thread.
#include <map>
#include <mutex>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CStreamInfoPublisher {
  public:
    struct PlayerEntry {
        int firstIndex;
        int secondIndex;
        int playerId;
        bool connected;
    };

    CStreamInfoPublisher(const ComponentContext* context, const char* key);
    CStreamInfoPublisher(const CStreamInfoPublisher&) = delete;
    CStreamInfoPublisher& operator=(const CStreamInfoPublisher&) = delete;
    virtual ~CStreamInfoPublisher();

    // For tests and diagnostics: the entry of a player, null when none.
    const PlayerEntry* EntryOf(int playerId) const;

  protected:
    // Switches the window found by the index pair on or off; false when switching on finds no player.
    bool Switch(int first, int second, bool enable);
    // The stream's JSON text, parsed, on the data thread; the player that delivered it.
    virtual void OnStreamJson(int playerId, const Json::Value& root) = 0;
    void SendEvent(const char* name, const Json::Value& params);
    int ChannelOf(int playerId) const;

    ComponentContext context_{};
    HostBindings bindings_{context_};

  private:
    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    void DisconnectAll();
    void Connect(int playerId);
    void Disconnect(int playerId);
    bool OnData(int playerId, char* data, long first, long length, long third, void* user);
    bool OnStatus(int window, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                  Partsdeck::IPlayerMgrSet::PlayingSubState subState);

    const char* key_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    std::map<int, PlayerEntry> entries_;
    LivenessFlag alive_ = MakeLivenessFlag();
};

}  // namespace Avcore
