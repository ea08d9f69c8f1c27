#pragma once
// A small fake of the device client's "" IRemoteDeviceMgrSet: entries keyed by (ip, port, user),
// logins checked against a password table, result codes a test can force, a call log and
// scripted JSON-RPC replies.
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "interfaces/IRemoteDeviceMgrSet.h"

namespace MediaTesting {

class FakeDeviceClient {
  public:
    void Bind(Partsdeck::IRemoteDeviceMgrSet& set) {
        set.AddDevice.bind(this, &FakeDeviceClient::AddDevice);
        set.IsDeviceExist.bind(this, &FakeDeviceClient::IsDeviceExist);
        set.GetDeviceID.bind(this, &FakeDeviceClient::GetDeviceID);
        set.LoginDevice.bind(this, &FakeDeviceClient::LoginDevice);
        set.LogoutDevice.bind(this, &FakeDeviceClient::LogoutDevice);
        set.GetDeviceByte.bind(this, &FakeDeviceClient::GetDeviceByte);
        set.TransmitInfoOf.bind(this, &FakeDeviceClient::TransmitInfoOf);
        set.HasRightOf.bind(this, &FakeDeviceClient::HasRightOf);
        set.ConnectLostSignal.bind(this, &FakeDeviceClient::ConnectLostSignal);
        set.ConnectStateSignal.bind(this, &FakeDeviceClient::ConnectStateSignal);
    }

    // The connection signals, as the device client fires them on the component thread.
    bool ConnectLostSignal(const Partsdeck::IRemoteDeviceMgrSet::StateHandler* handler) {
        lostHandlers.push_back(*handler);
        return true;
    }
    bool ConnectStateSignal(const Partsdeck::IRemoteDeviceMgrSet::StateHandler* handler) {
        backHandlers.push_back(*handler);
        return true;
    }
    void Drop(int id) {
        for (const auto& handler : lostHandlers) {
            handler(static_cast<unsigned int>(id));
        }
    }
    void Restore(int id) {
        for (const auto& handler : backHandlers) {
            handler(static_cast<unsigned int>(id));
        }
    }

    int AddDevice(const char* ip, int port, int, const char* user, const char*) {
        calls.push_back("AddDevice");
        auto key = std::make_tuple(std::string(ip), port, std::string(user));
        auto found = ids_.find(key);
        if (found != ids_.end()) {
            return found->second;
        }
        ids_[key] = ++counter_;
        return counter_;
    }
    bool IsDeviceExist(const char* ip, int port, int, const char* user, const char*) {
        return ids_.count(std::make_tuple(std::string(ip), port, std::string(user))) != 0;
    }
    int GetDeviceID(const char* ip, int port, int, const char* user, const char*) {
        auto found = ids_.find(std::make_tuple(std::string(ip), port, std::string(user)));
        return found == ids_.end() ? 0 : found->second;
    }
    int LoginDevice(int id, const char* password, int loginType, int timeout) {
        calls.push_back("LoginDevice:" + std::to_string(id) + ":" + std::to_string(loginType) + ":" +
                        std::to_string(timeout));
        if (forcedCode != 0) {
            return forcedCode;
        }
        return password != nullptr && password == goodPassword ? 0 : 1;
    }
    bool LogoutDevice(int id) {
        calls.push_back("LogoutDevice:" + std::to_string(id));
        return true;
    }
    int GetDeviceByte(int id) { return id == 0 ? -1 : 4; }
    bool HasRightOf(int, const char* right) { return right != nullptr && grantedRight == right; }
    bool TransmitInfoOf(int id, const char* request, char* reply, int size, int) {
        requests.emplace_back(id, request);
        std::memset(reply, 0, static_cast<std::size_t>(size));
        if (replies.empty()) {
            return false;
        }
        const std::string text = replies.front();
        replies.pop_front();
        std::strncpy(reply, text.c_str(), static_cast<std::size_t>(size) - 1);
        return true;
    }

    std::string goodPassword = "secret1";
    int forcedCode = 0;
    std::string grantedRight;
    std::vector<std::string> calls;
    std::vector<std::pair<int, std::string>> requests;
    std::deque<std::string> replies;
    std::vector<Partsdeck::IRemoteDeviceMgrSet::StateHandler> lostHandlers;
    std::vector<Partsdeck::IRemoteDeviceMgrSet::StateHandler> backHandlers;

  private:
    std::map<std::tuple<std::string, int, std::string>, int> ids_;
    int counter_ = 0;
};

}  // namespace MediaTesting
