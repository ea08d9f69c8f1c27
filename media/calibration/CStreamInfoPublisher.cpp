/*
 * Finds JSON text that a camera carries in a player's stream and hands it, parsed, to a subclass.
 * Switch turns an index pair into a window and then a player, keeps one entry per player id, and
 * joins or leaves that player's data and status signals. Once joined, stream data passes through
 * OnData to OnStreamJson, while a closing player is let go through OnStatus. The connected flag in
 * each entry is what Switch, DisconnectAll and the rejoin after localFuncOPExitSignal go by. The
 * interfaces are fetched on ImplComLoaded, so switching on before then fails.
 */
#include "media/calibration/CStreamInfoPublisher.h"

#include <cstring>
#include <string>

#include "framework/ComponentHelpers.h"

namespace Avcore {

// Only the pointer to key is kept, not a copy, so the text must outlive the publisher and must not
// be null.
CStreamInfoPublisher::CStreamInfoPublisher(const ComponentContext* context, const char* key) : key_(key) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CStreamInfoPublisher;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    // The players are left before the components are released, so none calls into a released one.
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &C::DisconnectAll));
}

CStreamInfoPublisher::~CStreamInfoPublisher() {
    // The flag drops before anything is let go, since SendEvent hands this same flag to each event
    // it fires.
    alive_->store(false);
    bindings_.Release();
    // After an ImplComPreRelease this finds the flags already cleared and does nothing.
    DisconnectAll();
}

void CStreamInfoPublisher::DisconnectAll() {
    for (auto& entry : entries_) {
        if (entry.second.connected) {
            entry.second.connected = false;
            Disconnect(entry.first);
        }
    }
}

void CStreamInfoPublisher::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

void CStreamInfoPublisher::OnLocalFuncOPExit() {
    // The data handler joins again; one already joined stays joined once.
    if (!players_ || players_->ConnectDecodedFrame.empty()) {
        return;
    }
    for (auto& entry : entries_) {
        if (entry.second.connected) {
            players_->ConnectDecodedFrame(entry.first,
                                          Partsdeck::IPlayerMgrSet::DecodedFrameHandler(this, &CStreamInfoPublisher::OnData));
        }
    }
}

// Entries stay in the map after a disconnect, so a non-null result does not mean the player is
// connected; read its connected flag for that.
const CStreamInfoPublisher::PlayerEntry* CStreamInfoPublisher::EntryOf(int playerId) const {
    auto found = entries_.find(playerId);
    return found == entries_.end() ? nullptr : &found->second;
}

bool CStreamInfoPublisher::Switch(int first, int second, bool enable) {
    // Without a display interface window 0 is asked for, and without a player interface the id is
    // 0, which the check below takes as no player.
    const int window = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(first, second) : 0;
    const int playerId = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
    if (enable) {
        if (playerId < 1) {
            return false;
        }
        auto found = entries_.find(playerId);
        if (found == entries_.end()) {
            // An entry made earlier is reused and keeps the index pair it was first made with.
            found = entries_.emplace(playerId, PlayerEntry{first, second, playerId, false}).first;
        }
        // Switching on twice must not join the signals twice.
        if (!found->second.connected) {
            found->second.connected = true;
            Connect(playerId);
        }
        return true;
    }
    // Switching off succeeds even when no player or entry is found.
    auto found = entries_.find(playerId);
    if (found != entries_.end() && found->second.connected) {
        found->second.connected = false;
        Disconnect(playerId);
    }
    return true;
}

void CStreamInfoPublisher::Connect(int playerId) {
    if (!players_) {
        return;
    }
    if (!players_->ConnectDecodedFrame.empty()) {
        players_->ConnectDecodedFrame(playerId,
                                      Partsdeck::IPlayerMgrSet::DecodedFrameHandler(this, &CStreamInfoPublisher::OnData));
    }
    if (!players_->ConnectPlayerStatus.empty()) {
        players_->ConnectPlayerStatus(playerId,
                                      Partsdeck::IPlayerMgrSet::StatusHandler(this, &CStreamInfoPublisher::OnStatus));
    }
}

// The handlers are built anew from the same object and methods as in Connect, so both places must
// change together. Each signal is checked by itself, so a missing one does not keep the other
// joined.
void CStreamInfoPublisher::Disconnect(int playerId) {
    if (!players_) {
        return;
    }
    if (!players_->DisconnectPlayerStatus.empty()) {
        players_->DisconnectPlayerStatus(playerId,
                                         Partsdeck::IPlayerMgrSet::StatusHandler(this, &CStreamInfoPublisher::OnStatus));
    }
    if (!players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(
            playerId, Partsdeck::IPlayerMgrSet::DecodedFrameHandler(this, &CStreamInfoPublisher::OnData));
    }
}

bool CStreamInfoPublisher::OnStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                    Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status != Partsdeck::IPlayerMgrSet::PlayerClosed) {
        return true;
    }
    Disconnect(playerId);
    auto found = entries_.find(playerId);
    if (found != entries_.end()) {
        // With the flag cleared, a later Switch for the same player id connects again.
        found->second.connected = false;
    }
    return true;
}

bool CStreamInfoPublisher::OnData(int playerId, char* data, long, long length, long, void*) {
    if (data == nullptr || length <= 0) {
        return true;
    }
    // The text is the first `length` bytes, up to a zero byte among them.
    const size_t size = strnlen(data, static_cast<size_t>(length));
    // With a length of 10 and a zero at index 4, the text is the first 4 bytes.
    const std::string text(data, size);
    // A plain search spares parsing text without the key. It matches the key anywhere, even inside
    // a value, so OnStreamJson cannot take it for a member of the root.
    if (text.find(key_) == std::string::npos) {
        return true;
    }
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Text that does not parse is dropped without an event.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        return true;
    }
    OnStreamJson(playerId, root);
    return true;
}

void CStreamInfoPublisher::SendEvent(const char* name, const Json::Value& params) {
    FirePageEventWhileAlive(context_, alive_, name, params);
}

// 0 is also the answer when there is no player interface.
int CStreamInfoPublisher::ChannelOf(int playerId) const {
    return players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
}

}  // namespace Avcore
