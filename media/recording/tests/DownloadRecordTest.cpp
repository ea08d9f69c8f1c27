// The download registry and the record downloads by file and by time over a fake of the device's
// playback streams: request IDs, rights, folders and names, the poll, completion, stops and a
// transfer that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "media/recording/CDownloadMultiRecordCtrl.h"
#include "media/recording/CDownloadRemoteRecordCtrl.h"
#include "media/recording/tests/DownloadHost.h"

namespace {

using RecordingTesting::StreamFrame;

// Ten minutes of channel 0 as a JSON object, the form a search result has when the page passes it
// on.
Json::Value FoundRecord() {
    Json::Value record;
    record["Channel"] = 0;
    record["StartTime"] = "2026-12-14 08:00:00";
    record["EndTime"] = "2026-12-14 08:10:00";
    return record;
}

class DownloadRecordTest : public DownloadTesting::DownloadHost {
  protected:
    void SetUp() override {
        DownloadHost::SetUp();
        // Made before StartWithProtocol, so that it is there when the sets are filled and the
        // protocol is announced.
        control_ = std::make_unique<Avcore::CDownloadRemoteRecordCtrl>(&context_);
        StartWithProtocol();
    }
    void TearDown() override {
        // The control holds a pointer to the host's context, so it goes before the host is taken
        // down.
        control_.reset();
        DownloadHost::TearDown();
    }
    // Answers the request ID, or 0 when nothing was started. An empty path leaves the choice of
    // folder to the download.
    int ByFile(const Json::Value& record, const std::string& path = "", const std::string& name = "a") {
        return Call("DownloadByFile",
                    Params({{"fileInfo", record}, {"path", path}, {"savedName", name}, {"format", "dav"}}))
            .asInt();
    }
    // Here the file info is JSON text holding an array, unlike the object ByFile passes. The span
    // is fixed at five seconds, 08:00:00 to 08:00:05.
    int ByTime(const std::string& fileInfo, const std::string& path = "", const std::string& name = "clip",
               const std::string& format = "dav") {
        return Call("DownloadByTime", Params({{"fileInfo", fileInfo},
                                              {"path", path},
                                              {"savedName", name},
                                              {"startTime", "2026-12-14 08:00:00"},
                                              {"endTime", "2026-12-14 08:00:05"},
                                              {"format", format}}))
            .asInt();
    }
    // Gives whole events in this host, so the fields sit one level down, under "params".
    std::vector<Json::Value> Errors() { return Events("DownLoadError"); }

    std::unique_ptr<Avcore::CDownloadRemoteRecordCtrl> control_;
};

TEST_F(DownloadRecordTest, RegistryIssuesIdsFromOneAndAnswersForUnknownOnes) {
    struct Owner {
        // Ten times the ID, so the 10 expected for request 1 shows that the delegate was called
        // and was given the right ID.
        int Progress(unsigned int id) { return static_cast<int>(id) * 10; }
    } owner;
    const Partsdeck::IDownloadMgrSet::ProgressCallback progress(&owner, &Owner::Progress);
    const Partsdeck::IDownloadMgrSet::StopCallback noStop;
    const Partsdeck::IDownloadMgrSet::ProgressCallback noProgress;
    EXPECT_EQ(registrySet_->AddDownloadTask(&progress, &noStop), 1u);
    EXPECT_EQ(registrySet_->AddDownloadTask(&noProgress, &noStop), 2u);
    EXPECT_EQ(Progress(1), 10);
    EXPECT_EQ(Progress(2), 0) << "no progress delegate";
    EXPECT_EQ(Progress(99), -1) << "never issued";
    // The false comes from the missing stop delegate, yet the ID is dropped all the same, as the
    // progress of -1 below shows. Stopping an ID that was never issued answers true.
    EXPECT_FALSE(Call("StopDownload", Params({{"requestID", 1}})).asBool()) << "no stop delegate";
    EXPECT_TRUE(Call("StopDownload", Params({{"requestID", 99}})).asBool());
    EXPECT_EQ(Progress(1), -1) << "a stop forgets the ID";
    EXPECT_TRUE(registrySet_->RemoveDownloadTask(77));
    EXPECT_TRUE(registrySet_->RemoveDownloadTask(2));
    EXPECT_EQ(Progress(2), -1);
    // The record downloads take the next number.
    EXPECT_EQ(ByFile(FoundRecord()), 3);
}

TEST_F(DownloadRecordTest, UnderTheDefaultProtocolNothingStarts) {
    // SetUp chose Protocol2; this second notice moves the control to the protocol whose playback
    // set was left empty.
    NoticeInitialized("Protocol3");
    EXPECT_EQ(ByFile(FoundRecord()), 0);
    EXPECT_EQ(ByTime("[{\"Channel\": 0}]"), 0);
    EXPECT_TRUE(streams_.Log().empty());
}

// By time needs the backup right as by file does; either right name will do.
TEST_F(DownloadRecordTest, EveryStartNeedsABackupRight) {
    // The log stays empty below, so the refusal comes before the device client is asked for a
    // stream.
    fakes_.rights.erase("Backup");
    EXPECT_EQ(ByFile(FoundRecord()), 0);
    EXPECT_EQ(ByTime("[{\"Channel\": 0}]"), 0);
    EXPECT_TRUE(streams_.Log().empty());
    fakes_.rights.insert("AuthBackup");
    EXPECT_GT(ByFile(FoundRecord()), 0);
    EXPECT_GT(ByTime("[{\"Channel\": 0}]"), 0);
    // With 0 as the last login there is no device to download from, so the right that was just
    // added does not help.
    fakes_.lastLogin = 0;
    EXPECT_EQ(ByFile(FoundRecord()), 0) << "no device logged in";
}

TEST_F(DownloadRecordTest, FoldersNamesAndFormats) {
    const std::filesystem::path elsewhere = folder_ / "elsewhere";
    struct Case {
        const char* what;
        std::function<int()> start;
        std::filesystem::path file;  // empty: refused
    };
    // Each case starts one download and names the file it should lead to. The cases differ in
    // where the folder comes from: the default for the kind of download, a stored key, or a path
    // of the page's own. "VideoClips" given to a download by file still ends in the records
    // folder, so the key does not pick its own folder there.
    const Case cases[] = {
        {"by file into the playback folder", [&] { return ByFile(FoundRecord(), "", "f1"); },
         folder_ / "records" / "f1.dav"},
        {"a stored key names the playback folder", [&] { return ByFile(FoundRecord(), "VideoClips", "f2"); },
         folder_ / "records" / "f2.dav"},
        {"a folder of the page's own", [&] { return ByFile(FoundRecord(), elsewhere.string(), "f3"); },
         elsewhere / "f3.dav"},
        {"by time into the clips folder", [&] { return ByTime("[{\"Channel\": 0}]", "", "t1"); },
         folder_ / "clips" / "t1.dav"},
        {"the text form keeps the name part",
         [&] {
             return Call("DownloadByFile", Params({{"fileInfo", "{\"Channel\": 0}"},
                                                   {"path", ""},
                                                   {"savedName", "C:\\up\\one/f4"},
                                                   {"format", "dav"}}))
                 .asInt();
         },
         folder_ / "records" / "f4.dav"},
        {"a five-letter format is let through to the packager",
         [&] { return ByTime("[{\"Channel\": 0}]", "", "t2", "dav12"); },
         {}},
        {"six letters are refused", [&] { return ByTime("[{\"Channel\": 0}]", "", "t3", "dav123"); }, {}},
        {"by time takes no object record", [&] { return ByTime("{\"Channel\": 0}", "", "t4"); }, {}},
    };
    for (const Case& c : cases) {
        // Taken before the start, so the last check can compare this case alone and ignore the
        // streams of the earlier ones.
        const size_t opened = streams_.Log().size();
        const int id = c.start();
        // The two sides must agree: a case with a file has to give an ID, and a case without one
        // has to give 0.
        EXPECT_EQ(id > 0, !c.file.empty()) << c.what;
        if (!c.file.empty()) {
            EXPECT_TRUE(std::filesystem::exists(c.file.string() + ".part"))
                << c.what << ": written as its .part";
            EXPECT_FALSE(std::filesystem::exists(c.file)) << c.what << ": not whole yet";
        }
        // Picks the one case whose description contains "five". The other refused cases are not
        // checked for opened streams here.
        if (std::string(c.what).find("five") != std::string::npos) {
            EXPECT_EQ(streams_.Log().size(), opened) << "no packager is named dav12, so no stream opens";
        }
    }
}

// A folder that cannot be made (a file stands in its way) starts nothing, and the method's error
// text says why: the page has only the 0 otherwise.
TEST_F(DownloadRecordTest, AFolderThatCannotBeMadeIsNamedInTheErrorText) {
    const std::filesystem::path file = folder_ / "a-file";
    // Creates an empty regular file. A directory cannot be made beneath it, so the path
    // "a-file/records" fails for any user.
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    const std::string inside = (file / "records").string();
    EXPECT_EQ(ByFile(FoundRecord(), inside), 0);
    EXPECT_EQ(ByTime("[{\"Channel\": 0}]", inside), 0);
    for (const char* method : {"DownloadByFile", "DownloadByTime"}) {
        const std::string text = fakes_.errors[method];
        EXPECT_NE(text.find("not writable"), std::string::npos) << method << ": " << text;
        // The text has to name the full folder as well as the reason, since the page may have left
        // the choice of folder to the download.
        EXPECT_NE(text.find(inside), std::string::npos) << method << ": " << text;
    }
    EXPECT_TRUE(streams_.Log().empty());
}

// The length check of the format comes before anything is made: five letters get as far as the
// folder (and then the packager, which knows no such format), six are refused before it.
TEST_F(DownloadRecordTest, AFormatOfFiveLettersPassesTheLengthCheckAndSixDoNot) {
    // The folders serve as the trace of how far a call got: both calls answer 0, so the return
    // value cannot tell the two refusals apart.
    const std::filesystem::path five = folder_ / "five";
    const std::filesystem::path six = folder_ / "six";
    EXPECT_EQ(ByTime("[{\"Channel\": 0}]", five.string(), "t", "dav12"), 0);
    EXPECT_TRUE(std::filesystem::exists(five)) << "five letters pass the length check";
    EXPECT_EQ(ByTime("[{\"Channel\": 0}]", six.string(), "t", "dav123"), 0);
    EXPECT_FALSE(std::filesystem::exists(six)) << "six letters are refused first";
    EXPECT_TRUE(streams_.Log().empty());
}

// Without the registry no ID can be given: the download that had started stops at once and leaves
// no file, so nothing runs behind the answer 0.
TEST_F(DownloadRecordTest, WithoutTheRegistryADownloadStopsBehindItsZeroAnswer) {
    // With the delegate cleared a start can open its stream but gets no request ID. The counts
    // below show the sequence: one stream opened by file, one by time, then a stop for both.
    registrySet_->AddDownloadTask.clear();
    EXPECT_EQ(ByFile(FoundRecord(), "", "lost"), 0);
    EXPECT_EQ(ByTime("[{\"Channel\": 0}]", "", "lost"), 0);
    EXPECT_EQ(streams_.Count("file "), 1);
    EXPECT_EQ(streams_.Count("time "), 1);
    EXPECT_EQ(streams_.Count("stop "), 2);
    EXPECT_TRUE(streams_.streams.empty()) << "no device stream left running";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "records" / "lost.dav"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "clips" / "lost.dav"));
}

// For an XVR product the 100 ms poll sends "DownloadPos"; the progress question answers from the
// same report, and a completed download answers 1000, also when asked again.
TEST_F(DownloadRecordTest, XvrPollReportsAndCompletionAnswersOnce) {
    // Set before the start, because the poll timer is looked for as soon as the download has
    // begun.
    productType_ = "XVR";
    const int id = ByFile(FoundRecord(), "", "xvr");
    ASSERT_GT(id, 0);
    const uint64_t poll = timers_.Of(100);
    ASSERT_NE(poll, 0u);
    // Read right after the start, while the newest handle is still this download's.
    const int handle = streams_.nextHandle;
    const std::vector<uint8_t> frame = StreamFrame(1);
    streams_.Feed(handle, frame);
    streams_.Position(handle, 1000, 0);
    // A report of 0 received is a valid progress of 0, not the -1 of a failed or unknown download.
    EXPECT_EQ(Progress(id), 0);
    // 456 of 1000 reads two ways: the event carries whole percent, rounded down to 45, while the
    // progress question answers in thousandths, 456.
    streams_.Position(handle, 1000, 456);
    // The timer callback answers 1 to be called again and -1 to end, as the last poll of this test
    // does.
    EXPECT_EQ(timers_.Fire(poll), 1);
    auto positions = Events("DownloadPos");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0]["params"]["percent"], 45);
    EXPECT_EQ(positions[0]["params"]["speed"], 0);
    EXPECT_EQ(positions[0]["params"]["id"], id);
    EXPECT_EQ(Progress(id), 456);
    streams_.Position(handle, 1000, 1000);
    // 1000 thousandths is the completed state. By this answer the stream has been stopped, once,
    // and the ".part" file has its final name.
    EXPECT_EQ(Progress(id), 1000);
    EXPECT_EQ(Progress(id), 1000) << "asked again";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "records" / "xvr.dav.part")) << "renamed when whole";
    EXPECT_EQ(streams_.Count("stop"), 1);
    // The file holds exactly the bytes that were fed, so nothing was added or lost on the way
    // through the "dav" packager.
    EXPECT_EQ(RecordingTesting::ReadFileText(folder_ / "records" / "xvr.dav"),
              std::string(frame.begin(), frame.end()));
    EXPECT_EQ(timers_.Fire(poll), -1) << "nothing left to poll";
    EXPECT_TRUE(timers_.timers.empty());
}

TEST_F(DownloadRecordTest, AnImpossibleProgressEndsThePollForEveryDownload) {
    productType_ = "XVR";
    const int first = ByFile(FoundRecord(), "", "one");
    const int second = ByFile(FoundRecord(), "", "two");
    ASSERT_GT(second, first);
    // The first download's stream is one below the newest handle. 5 received of a total of 0 gives
    // no meaningful share, so the poll reports type -1 for it.
    streams_.Position(streams_.nextHandle - 1, 0, 5);  // a total of 0
    streams_.Position(streams_.nextHandle, 1000, 10);
    // The poll ends at the first bad report. The second download had a good one, 10 of 1000, and
    // still gets no "DownloadPos" in this round.
    EXPECT_EQ(timers_.Fire(timers_.Of(100)), -1);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["params"]["type"], -1);
    EXPECT_EQ(errors[0]["params"]["id"], first);
    EXPECT_TRUE(Events("DownloadPos").empty()) << "nothing for the later download in that poll";
    EXPECT_EQ(timers_.Of(100), 0u);
    // A third start finds no timer running and adds a new one, so one bad download does not
    // silence the poll for good.
    ASSERT_GT(ByFile(FoundRecord(), "", "three"), 0);
    EXPECT_NE(timers_.Of(100), 0u) << "the next download starts the poll again";
}

TEST_F(DownloadRecordTest, StopAllStopsEachStreamOnceAndKeepsWhatCame) {
    const int first = ByFile(FoundRecord(), "", "kept");
    // Fed before the second start, since that start moves nextHandle on to another stream.
    streams_.Feed(streams_.nextHandle, StreamFrame(1));
    const int second = ByTime("[{\"Channel\": 0}]");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(Call("StopAllDownload", Json::Value(Json::objectValue)).asBool());
    EXPECT_EQ(streams_.Count("stop"), 2);
    // A repeat still answers true although nothing is left to stop; the unchanged count of 2 shows
    // that no handle is stopped twice.
    EXPECT_TRUE(Call("StopAllDownload", Json::Value(Json::objectValue)).asBool());
    EXPECT_EQ(streams_.Count("stop"), 2) << "the device is asked nothing more";
    EXPECT_EQ(Progress(first), -1) << "stopped";
    EXPECT_TRUE(std::filesystem::exists(folder_ / "records" / "kept.dav.part")) << "what came stays marked";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "records" / "kept.dav"));
    // The registry answers true for an ID it does not know, so this false means the ID is still
    // registered and its own download refused the second stop.
    EXPECT_FALSE(Call("StopDownload", Params({{"requestID", second}})).asBool()) << "already stopped";
    EXPECT_EQ(streams_.Count("stop"), 2);
}

// As the component makes them: the multi-record downloads, built on the same class, come to life
// before the stand-alone object, which holds the downloads the page starts.
class DownloadBesideMultiRecordTest : public DownloadRecordTest {
  protected:
    void SetUp() override {
        // Calls the host's SetUp and not that of DownloadRecordTest, which would make the control
        // first and so lose the order this fixture is about.
        DownloadHost::SetUp();
        multiRecord_ = std::make_unique<Avcore::CDownloadMultiRecordCtrl>(&context_);
        control_ = std::make_unique<Avcore::CDownloadRemoteRecordCtrl>(&context_);
        StartWithProtocol();
    }
    void TearDown() override {
        // Taken down in the reverse order of their making, both before the host whose context they
        // point to.
        control_.reset();
        multiRecord_.reset();
        DownloadHost::TearDown();
    }

    std::unique_ptr<Avcore::CDownloadMultiRecordCtrl> multiRecord_;
};

TEST_F(DownloadBesideMultiRecordTest, StopAllDownloadStopsThePagesDownloads) {
    ASSERT_GT(ByFile(FoundRecord()), 0);
    ASSERT_GT(ByTime("[{\"Channel\": 0}]"), 0);
    EXPECT_TRUE(Call("StopAllDownload", Json::Value(Json::objectValue)).asBool());
    // Both streams belong to the stand-alone object. A count of 0 would mean the page's call had
    // ended at the multi-record object, which has no downloads here.
    EXPECT_EQ(streams_.Count("stop"), 2);
}

// A stream whose last report carries a failure: the page hears "DownLoadError" type -3 at once, the
// partial file goes, and the progress is -1 from then on.
TEST_F(DownloadRecordTest, AFailedTransferIsReportedAndLeavesNoFile) {
    const int id = ByFile(FoundRecord(), "", "broken");
    ASSERT_GT(id, 0);
    const int handle = streams_.nextHandle;
    streams_.Feed(handle, StreamFrame(1));
    streams_.Position(handle, 1000, 300);
    ASSERT_TRUE(std::filesystem::exists(folder_ / "records" / "broken.dav.part"));
    // The report says 1000 of 1000 and also carries failure 2. The failure wins over the full
    // count, and the 2 comes back to the page as "state".
    streams_.Position(handle, 1000, 1000, 2);
    EXPECT_TRUE(Errors().empty()) << "handed to the component thread";
    // The report came in on another thread, which only queued the work; the event is sent when the
    // test's thread runs the queue.
    Pump();
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["params"]["type"], -3);
    EXPECT_EQ(errors[0]["params"]["state"], 2);
    EXPECT_EQ(errors[0]["params"]["id"], id);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "records" / "broken.dav"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "records" / "broken.dav.part"));
    EXPECT_EQ(streams_.Count("stop"), 1);
    EXPECT_EQ(Progress(id), -1);
    // Asked twice because the failure has to be remembered after the download is gone; it must not
    // turn into 0 or 1000.
    EXPECT_EQ(Progress(id), -1);
    // The next download is not touched by it.
    const int next = ByFile(FoundRecord(), "", "fine");
    streams_.Feed(streams_.nextHandle, StreamFrame(1));
    // 10 of 10 gives 1000, so progress is scaled by the total and does not repeat the received
    // count.
    streams_.Position(streams_.nextHandle, 10, 10);
    EXPECT_EQ(Progress(next), 1000);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "records" / "fine.dav"));
}

// The progress question may see the failed report before the hand-over runs.
TEST_F(DownloadRecordTest, TheProgressQuestionSeesAFailureFirst) {
    const int id = ByTime("[{\"Channel\": 0}]", "", "gone");
    streams_.Position(streams_.nextHandle, 50, 50, 2);
    // Asked before Pump on purpose: the failure is found here while the hand-over is still queued.
    // The queued work then has to notice that it is settled, or the page would get a second event.
    EXPECT_EQ(Progress(id), -1);
    Pump();
    EXPECT_EQ(Errors().size(), 1u) << "one event however the failure was found";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "clips" / "gone.dav"));
}

TEST_F(DownloadRecordTest, AStreamThatDoesNotOpenLeavesNoFile) {
    // The fake now answers the handle 0, so the start has to clear away what it had prepared for
    // writing.
    streams_.refuse = true;
    EXPECT_EQ(ByFile(FoundRecord(), "", "none"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "records" / "none.dav"));
    // 1 would have been the first ID issued in this test, so -1 shows that the failed start did
    // not take one.
    EXPECT_EQ(Progress(1), -1) << "nothing registered";
}

// The device client starts the download's stream on the device's worker: the call answers once it
// is known.
class DownloadLaterTest : public DownloadRecordTest {
  protected:
    void SetUp() override {
        DownloadHost::SetUp();
        auto streams =
            Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileStreamMgrSet>(&context_, "Protocol2");
        ASSERT_TRUE(streams);
        // Bound before the control is made and the sets are fetched, which is why this SetUp does
        // not build on that of DownloadRecordTest. With this delegate bound, a start is held
        // instead of opening its stream at once.
        streams->PlayBackLater.bind(&streams_, &DownloadTesting::StreamsFake::PlayBackLater);
        control_ = std::make_unique<Avcore::CDownloadRemoteRecordCtrl>(&context_);
        StartWithProtocol();
    }
    int ByFileWaiting(const std::string& name) {
        // The value is dropped, as no answer exists yet. The call's own ID is returned instead,
        // and ReplyTo finds the late answer by it.
        ByFile(FoundRecord(), "", name);
        return LastCallId();
    }
};

TEST_F(DownloadLaterTest, TheCallAnswersTheRequestOnceTheStreamStartedAndTheDownloadRuns) {
    // Two different numbers are in play: this one identifies the page's call, while the request
    // read from its reply identifies the download.
    const int id = ByFileWaiting("later");
    ASSERT_EQ(streams_.laterStarts.size(), 1u);
    // The stream has not started, so the page must not have been given an answer yet, not even 0.
    EXPECT_TRUE(ReplyTo(id).isNull());
    streams_.FinishLater(0, true);
    const int request = ReplyTo(id)["result"].asInt();
    ASSERT_GT(request, 0);
    streams_.Feed(streams_.nextHandle, StreamFrame(1));
    // No position has been reported, so the exact value does not matter; -1 would mean the
    // download is unknown or failed.
    EXPECT_GE(Progress(static_cast<unsigned int>(request)), 0);
    EXPECT_TRUE(Call("StopAllDownload", Json::Value(Json::objectValue)).asBool());
    EXPECT_EQ(streams_.Count("stop"), 1);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "records" / "later.dav.part"));
}

TEST_F(DownloadLaterTest, AStartTheDeviceRefusedAnswersZeroAndRegistersNothing) {
    const int id = ByFileWaiting("refused");
    // The page still gets its answer, a plain 0, so a refused start does not leave the call open.
    streams_.FinishLater(0, false);
    EXPECT_EQ(ReplyTo(id)["result"].asInt(), 0);
    EXPECT_EQ(Progress(1), -1) << "nothing registered";
}

// What ends a start while it waits: the call answers 0 at once, and the stream that comes after is
// stopped without reaching the file.
TEST_F(DownloadLaterTest, ALogoutADropOrAStopAllWhileItWaitsAnswersZero) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"logout", [this] { preLogout_.Emit(1); }},
        {"drop", [this] { disconnect_.Emit(1); }},
        {"stop all", [this] { Call("StopAllDownload", Json::Value(Json::objectValue)); }},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        // Drops the starts held in earlier rounds, so that index 0 below is the one made in this
        // round.
        streams_.laterStarts.clear();
        // The log grows over the three rounds, so the stop is counted from here.
        const int stops = streams_.Count("stop");
        const int id = ByFileWaiting(name);
        end();
        EXPECT_EQ(ReplyTo(id)["result"].asInt(), 0);
        // The device reports success after the call was already answered. Nobody owns the new
        // stream by then, so it has to be stopped or it would go on running.
        streams_.FinishLater(0, true);
        EXPECT_EQ(streams_.Count("stop"), stops + 1) << "the late stream is stopped";
        EXPECT_EQ(ReplyTo(id)["result"].asInt(), 0) << "answered once";
    }
}

TEST_F(DownloadLaterTest, AfterThePagesCloseTheStartAnswersNobodyAndItsStreamStops) {
    const int id = ByFileWaiting("closed");
    // Destroys the control while its start is still held. The answer that arrives afterwards must
    // not reach the destroyed object, yet the stream it brings must still be stopped, as the count
    // of 1 shows.
    control_.reset();
    streams_.FinishLater(0, true);
    EXPECT_TRUE(ReplyTo(id).isNull());
    EXPECT_EQ(streams_.Count("stop"), 1);
}

}  // namespace
