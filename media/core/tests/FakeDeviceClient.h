#pragma once
// A small fake of the device client's "" IRemoteDeviceMgrSet: entries keyed by (ip, port, user),
// logins checked against a password table, result codes a test can force, a call log and
// scripted JSON-RPC replies. The logins and logouts that answer later answer at once, or, while a test
// holds them, when it lets them go (in the order they came, as the device's worker runs them).
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "interfaces/IDeviceAnswer.h"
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
        set.LoginDeviceLater.bind(this, &FakeDeviceClient::LoginDeviceLater);
        set.LogoutDeviceLater.bind(this, &FakeDeviceClient::LogoutDeviceLater);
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
        ++generations_[id];
        return true;
    }
    // The device client's own rule: a login that a logout or a newer login of the device overtook
    // while it waited answers 15.
    bool LoginDeviceLater(int id, const char* password, int loginType, int timeout,
                          Partsdeck::IDeviceAnswer* answer) {
        const int code = LoginDevice(id, password, loginType, timeout);
        const unsigned generation = ++generations_[id];
        Hand(answer, [this, id, code, generation] { return generations_[id] == generation ? code : 15; });
        return true;
    }
    bool LogoutDeviceLater(int id, Partsdeck::IDeviceAnswer* answer) {
        calls.push_back("LogoutDeviceLater:" + std::to_string(id));
        ++generations_[id];
        Hand(answer, [] { return 1; });
        return true;
    }
    // Answers the held calls in order.
    void AnswerHeld() {
        while (!held_.empty()) {
            Held next = std::move(held_.front());
            held_.pop_front();
            next.answer->Answer(next.result());
            next.answer->Release();
        }
    }
    // As the device client does when the page closes: released without an answer.
    void ReleaseHeld() {
        for (Held& next : held_) {
            next.answer->Release();
        }
        held_.clear();
    }
    size_t HeldCount() const { return held_.size(); }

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

    bool holdAnswers = false;
    std::string goodPassword = "secret1";
    int forcedCode = 0;
    std::string grantedRight;
    std::vector<std::string> calls;
    std::vector<std::pair<int, std::string>> requests;
    std::deque<std::string> replies;
    std::vector<Partsdeck::IRemoteDeviceMgrSet::StateHandler> lostHandlers;
    std::vector<Partsdeck::IRemoteDeviceMgrSet::StateHandler> backHandlers;

  private:
    struct Held {
        Partsdeck::IDeviceAnswer* answer;
        std::function<int()> result;
    };
    void Hand(Partsdeck::IDeviceAnswer* answer, std::function<int()> result) {
        if (answer == nullptr) {
            return;
        }
        held_.push_back({answer, std::move(result)});
        if (!holdAnswers) {
            AnswerHeld();
        }
    }

    std::deque<Held> held_;
    std::map<int, unsigned> generations_;
    std::map<std::tuple<std::string, int, std::string>, int> ids_;
    int counter_ = 0;
};

}  // namespace MediaTesting
