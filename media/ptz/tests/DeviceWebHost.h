#pragma once
// A host for the device web requests: the framework's registries with the host signals, a component
// thread that is the test's own (queued tasks wait until the test pumps them), page calls through
// the dispatcher, page events kept, and the sets the requests use: a device manager with one device,
// customer facts, a folder the page may use, the host's file service, a Digest set, a JSON-RPC slot and an
// HTTP client factory that hands out either client doubles the test drives or real clients of the
// web service (port 80 taken to the test server's port).
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/SharedPtr.h"
#include "framework/tests/HostTestKit.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "infra/net/CNetThread.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IEncryptionAlgorithmSet.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "platform/FileDialogs.h"
#include "platform/RunFolder.h"
#include "webservice/client/CHttpClient.h"
#include "webservice/client/DigestAuth.h"

namespace DeviceWebTesting {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A client the test drives: it keeps what the requester hands it and calls its callbacks on demand.
class FakeHttpClient final : public Partsdeck::IHttpClient {
  public:
    explicit FakeHttpClient(int socketType) : socketType(socketType) {}

    bool connect(const char* ip, int to) override {
        host = ip != nullptr ? ip : "";
        port = to;
        ++connects;
        return connectResult;
    }
    bool setRequest(const char* name, const char* secret, const char* uri, const char* hostName) override {
        user = name != nullptr ? name : "";
        password = secret != nullptr ? secret : "";
        (void)uri;
        (void)hostName;
        return true;
    }
    bool setSendCallback(const PrepareCallback* prepare, const SourceCallback* source) override {
        prepare_ = *prepare;
        source_ = *source;
        return true;
    }
    bool setRecvCallback(const SinkCallback* sink, const ResultCallback* result) override {
        sink_ = *sink;
        result_ = *result;
        return true;
    }
    bool close() override {
        closed = true;
        return true;
    }

    // The request as the client would send it: the builder, then the reader by offset in pieces.
    std::string Request(int piece = 0x80000) {
        prepared = prepare_();
        std::string request;
        std::vector<char> buffer(static_cast<size_t>(piece));
        for (;;) {
            const int got = source_(static_cast<int>(request.size()), buffer.data(), piece);
            if (got <= 0) {
                readFailed = got < 0;
                return request;
            }
            request.append(buffer.data(), static_cast<size_t>(got));
        }
    }
    int Deliver(const std::string& bytes) { return sink_(bytes.data(), static_cast<int>(bytes.size())); }
    void Report(int progress, int code, const char* text) { result_(progress, code, text); }

    int socketType;
    std::string host;
    int port = 0;
    int connects = 0;
    bool connectResult = true;
    bool closed = false;
    int prepared = 0;
    bool readFailed = false;
    std::string user;
    std::string password;

  private:
    PrepareCallback prepare_;
    SourceCallback source_;
    SinkCallback sink_;
    ResultCallback result_;
};

// A real client of the web service whose connections to port 80 go to the test server instead.
class PortMappedClient final : public Partsdeck::IHttpClient {
  public:
    PortMappedClient(int socketType, int port80)
        : client_(new HttpServer::CHttpClient(socketType)), port80_(port80) {}
    bool connect(const char* ip, int port) override {
        return client_->connect(ip, port == 80 ? port80_ : port);
    }
    bool setRequest(const char* user, const char* password, const char* uri, const char* host) override {
        return client_->setRequest(user, password, uri, host);
    }
    bool setSendCallback(const PrepareCallback* prepare, const SourceCallback* source) override {
        return client_->setSendCallback(prepare, source);
    }
    bool setRecvCallback(const SinkCallback* sink, const ResultCallback* result) override {
        return client_->setRecvCallback(sink, result);
    }
    bool close() override {
        // The real client frees itself after its close; this wrapper goes with it.
        client_->close();
        delete this;
        return true;
    }

  private:
    HttpServer::CHttpClient* client_;
    int port80_;
};

inline Json::Value Params(const char* text) {
    Json::Value value;
    EXPECT_TRUE(Foundation::ParseJson(text, value)) << text;
    return value;
}

class DeviceWebHost : public ::testing::Test {
  protected:
    static constexpr int kDevice = 7;
    static constexpr const char* kUser = "admin";
    static constexpr const char* kPassword = "secret1";

    static void SetUpTestSuite() { General::NetFramework::CNetThread::CreateThreadPool(4, false); }
    static void TearDownTestSuite() { General::NetFramework::CNetThread::DestroyThreadPool(); }

    void SetUp() override {
        storage_ = folder_ / "storage";
        fs::create_directories(storage_);
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{storage_.string()});
        platform::FileDialogs::reset();

        registries_.Dispatcher().SetSender(fastdelegate::MakeDelegate(this, &DeviceWebHost::OnPageText));
        registries_.FillContext(context_);
        context_.SendPageText.bind(this, &DeviceWebHost::OnPageText);
        context_.RunTask.bind(&tasks_, &HostTesting::TaskQueue::Run);
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        registries_.Signals().RegisterSignal("ImplComLoaded", &implComLoaded_);
        registries_.Signals().RegisterSignal("localFuncOPExitSignal", &localFuncExit_);
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("RemoteDeviceDisconnectSignal", &disconnect_);

        auto factory = RegisterEmpty<Partsdeck::IHttpClientFactorySet>();
        factory->createHttpClient.bind(this, &DeviceWebHost::CreateClient);
        deviceMgr_ = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        deviceMgr_->GetLastLoginResult.bind(this, &DeviceWebHost::LastLogin);
        deviceMgr_->FindLoginByAddress.bind(this, &DeviceWebHost::FindLogin);
        deviceMgr_->GetDeviceAddress.bind(this, &DeviceWebHost::Address);
        deviceMgr_->GetUserName.bind(this, &DeviceWebHost::UserName);
        deviceMgr_->GetPassword.bind(this, &DeviceWebHost::Password);
        deviceMgr_->GetDevicePort.bind(this, &DeviceWebHost::Port);
        auto digest = RegisterEmpty<Partsdeck::IEncryptionAlgorithmSet>();
        digest->calcDigestResponse.bind(this, &DeviceWebHost::Digest);
        remote_ = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote_->TransmitInfoOf.bind(this, &DeviceWebHost::Transmit);
        deviceCalls_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote_);
        auto files = RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        fileSet_ = files;
        files->OpenFile.bind(&files_, &Foundation::HostFileService::OpenFileWithRoot);
        files->CloseFile.bind(&files_, &Foundation::HostFileService::CloseFile);
        files->WriteFile.bind(&files_, &Foundation::HostFileService::WriteFile);
        files->ReadAt.bind(&files_, &Foundation::HostFileService::ReadAt);
        files->GetFileSize.bind(&files_, &Foundation::HostFileService::GetFileSize);
        files->DeleteFile.bind(&files_, &Foundation::HostFileService::DeleteFile);
        customer_ = RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        customer_->GetCustomerInfo.bind(this, &DeviceWebHost::CustomerText);
        customer_->GetDeviceSecureStream.bind(this, &DeviceWebHost::SecureStream);
    }

    void TearDown() override {
        objects_.clear();
        Pump();
        registries_.ClearMethods();
        registries_.ClearInterfaces();
        platform::FileDialogs::reset();
        pageFolders_.reset();
    }

    // The object under test, made and given its sets as the host does.
    template <class T>
    T& Make() {
        auto object = std::make_shared<T>(&context_);
        T& made = *object;
        objects_.push_back(object);
        implComLoaded_.Emit();
        return made;
    }

    // A page call through the dispatcher; its "result" (null when nothing answered). A method answered
    // later answers once its connect's completion ran on the component thread, which is pumped then.
    Json::Value Call(const std::string& method, const Json::Value& params) {
        HostTesting::DispatchCall(registries_, ++callId_, method, params);
        if (texts_.Reply(callId_).isNull()) {
            Pump();
        }
        return texts_.Reply(callId_)["result"];
    }

    // A page call sent without pumping; its id. Answers(id): how many answers it has had.
    int Send(const std::string& method, const Json::Value& params) {
        HostTesting::DispatchCall(registries_, ++callId_, method, params);
        return callId_;
    }
    Json::Value ReplyTo(int id) const { return texts_.Reply(id); }
    int Answers(int id) const {
        int count = 0;
        for (const Json::Value& text : texts_.Parsed()) {
            count += text.isObject() && text["id"] == id ? 1 : 0;
        }
        return count;
    }
    // The page's close: the objects under test go.
    void CloseObjects() { objects_.clear(); }

    void Pump() { tasks_.Pump(); }
    size_t QueuedTasks() { return tasks_.Pending(); }

    std::vector<Json::Value> Events(const std::string& name) { return texts_.EventParams(name); }
    // The events of that name once `count` of them arrived, pumping the component thread (60 s at most).
    std::vector<Json::Value> WaitForEvents(const std::string& name, size_t count) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            Pump();
            std::vector<Json::Value> found = Events(name);
            if (found.size() >= count || std::chrono::steady_clock::now() > end) {
                return found;
            }
            std::this_thread::sleep_for(2ms);
        }
    }
    // Pumps until the condition holds (60 s at most).
    template <class Condition>
    bool PumpUntil(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Pump();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The client doubles handed out, in order (those of real mode are not kept).
    std::vector<std::unique_ptr<FakeHttpClient>> clients_;
    bool realClients_ = false;
    int port80_ = 0;  // where a real client's port 80 goes
    bool refuseClients_ = false;
    bool connectFails_ = false;
    int clientRequests_ = 0;

    int lastLogin_ = kDevice;
    std::string address_ = "10.1.0.5";
    int port_ = 80;
    std::string customerText_;
    bool secureStream_ = false;
    int securePort_ = 443;
    std::vector<int> secureAsked_;  // the devices whose stream settings were asked
    std::vector<std::string> transmitted_;
    std::string transmitReply_ = R"({"id":1,"result":true})";
    bool transmitResult_ = true;
    std::string digestResponse_;
    const platform::RunFolder own_{"deviceweb"};
    const fs::path& folder_ = own_.Path();
    fs::path storage_;  // a folder the page may use
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remote_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceCalls_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> fileSet_;  // the host's file service
    Foundation::CSignal0<> localFuncExit_;
    // A device's logout and its loss, as the device client raises them.
    Foundation::CSignal1<unsigned int> preLogout_;
    Foundation::CSignal1<unsigned int> disconnect_;

  private:
    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty() {
        return HostTesting::RegisterEmptySet<Set>(registries_);
    }

    Partsdeck::IHttpClient* CreateClient(Partsdeck::IHttpClient::SocketType type) {
        ++clientRequests_;
        if (refuseClients_) {
            return nullptr;
        }
        if (realClients_) {
            return new PortMappedClient(type, port80_);
        }
        clients_.push_back(std::make_unique<FakeHttpClient>(type));
        clients_.back()->connectResult = !connectFails_;
        return clients_.back().get();
    }

    int LastLogin() { return lastLogin_; }
    int FindLogin(const char* address) {
        return address != nullptr && address == address_ && lastLogin_ != 0 ? kDevice + 1 : 0;
    }
    const char* Address(int device) {
        return device == kDevice || device == kDevice + 1 ? address_.c_str() : "";
    }
    std::string UserName(int) { return kUser; }
    std::string Password(int) { return kPassword; }
    int Port(int) { return port_; }
    const char* Digest(const char* user, const char* password, const char* uri, const char* realm,
                       const char* nonce, const char* cnonce) {
        digestResponse_ = HttpServer::DigestResponse("GET", user, password, uri, realm, nonce, cnonce);
        return digestResponse_.c_str();
    }
    bool Transmit(int device, const char* request, char* reply, int size, int /*waitMs*/) {
        transmitted_.push_back(std::to_string(device) + " " + request);
        std::snprintf(reply, static_cast<size_t>(size), "%s", transmitReply_.c_str());
        return transmitResult_;
    }
    const char* CustomerText() { return customerText_.c_str(); }
    bool SecureStream(int device, int* port) {
        secureAsked_.push_back(device);
        *port = securePort_;
        return secureStream_;
    }

    void OnPageText(const char* text) { texts_.Add(text); }

    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::HostFileService files_;
    Foundation::CSignal0<> implComLoaded_;
    std::vector<std::shared_ptr<void>> objects_;
    // Every task waits for Pump, even one handed over on the test's thread.
    HostTesting::TaskQueue tasks_{HostTesting::TaskQueue::Mode::QueueAll};
    HostTesting::PageTexts texts_;
    int callId_ = 0;
};

}  // namespace DeviceWebTesting
