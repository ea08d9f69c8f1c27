// The stream parser stand-in, loaded as its callers load it (by file and exported name).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/RunFolder.h"
#include "sdkshelf/framesift/FramesiftApi.h"
#include "sdkshelf/framesift/FramesiftSim.h"
#include "sdkshelf/streamformat/FrameWriter.h"

namespace {

// The build output folder that holds the library, or the current folder when the variable is not
// set.
std::string OutDir() {
    const char* dir = std::getenv("PP_OUT_DIR");
    return dir == nullptr ? "." : dir;
}

// Builds a frame with a payload of the given size, filled with one byte value. Timestamps are 40
// ms apart to match 25 frames a second, so sequence 3 gets 120. Audio frames carry no picture
// size.
std::vector<uint8_t> Frame(Streamformat::FrameKind kind, uint32_t sequence, size_t payload) {
    Streamformat::FrameHeader header{};
    header.kind = kind;
    header.sequence = sequence;
    header.width = kind == Streamformat::kFrameVideoJpeg ? 704 : 0;
    header.height = kind == Streamformat::kFrameVideoJpeg ? 576 : 0;
    header.channel = 3;
    header.timestampMs = sequence * 40;
    header.year = 2026;
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(header, std::vector<uint8_t>(payload, 0x33));
}

// What the handler saw, from the parser's thread.
struct Seen {
    // Guards records, lengths and thread, which the parser's thread writes and the test reads.
    // calls is atomic so that it can be read without the lock.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FramesiftApi::FrameRecord> records;
    std::vector<int> lengths;
    std::thread::id thread;
    std::atomic<int> calls{0};
    // Set this and destroy before the parse starts, since the handler reads both without the lock.
    bool destroyFromHandler = false;
    FramesiftApi::Fn::Destroy destroy = nullptr;

    static int Handle(int handle, const FramesiftApi::FrameRecord* record, const char*, int length,
                      void* user) {
        auto* seen = static_cast<Seen*>(user);
        // Counted before anything else, so even a call that destroys its handle is included.
        seen->calls.fetch_add(1);
        if (seen->destroyFromHandler) {
            // Called before the mutex is taken. The record is still read afterwards, which works
            // because the parse thread keeps its job and the frame until the handler returns.
            seen->destroy(handle);
        }
        std::lock_guard<std::mutex> lock(seen->mutex);
        // Copied, because the record belongs to the parser and is gone after the call.
        seen->records.push_back(*record);
        seen->lengths.push_back(length);
        seen->thread = std::this_thread::get_id();
        // Notified with the lock held, so the waiting test cannot move on before the notification
        // is done.
        seen->changed.notify_all();
        // The parser ignores the answer; the test that expects three frames would fail if a
        // negative one ended the parse.
        return -1;
    }
    // True once at least count records are in, false after ten seconds without them. The condition
    // is tested before waiting, so records that came in earlier are not missed.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return records.size() >= count; });
    }
};

class FramesiftTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and
        // RTLD_LOCAL keeps the library's names out of the global scope, so the tests reach them
        // through dlsym.
        library_ = dlopen((OutDir() + "/Sdkshelf/Framesift.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        create_ = Get<FramesiftApi::Fn::CreateFileHandle>("FS_CreateFileHandle");
        parse_ = Get<FramesiftApi::Fn::FileParser>("FS_FileParser");
        destroy_ = Get<FramesiftApi::Fn::Destroy>("FS_Destroy");
        ASSERT_TRUE(create_ != nullptr && parse_ != nullptr && destroy_ != nullptr);
        // The library is not unloaded between tests, so its handles, log and counts would carry
        // over without this.
        Get<FramesiftSim::ResetFn>("FS_Sim_Reset")();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the library may not
        // have been loaded.
        if (library_ != nullptr) {
            Get<FramesiftSim::ResetFn>("FS_Sim_Reset")();
        }
    }
    // The cast is unchecked: the caller must pair the exported name with its own pointer type.
    template <class Fn>
    Fn Get(const char* name) {
        return reinterpret_cast<Fn>(dlsym(library_, name));
    }
    FramesiftSim::State State() {
        FramesiftSim::State state{};
        Get<FramesiftSim::GetStateFn>("FS_Sim_GetState")(&state);
        return state;
    }
    // Writes the lead bytes and then the frames back to back, so a frame's offset is the lead size
    // plus the sizes of the frames before it. The stream closes on return, so the file is complete
    // when the caller opens it.
    std::string Write(const std::string& name, const std::vector<std::vector<uint8_t>>& frames,
                      const std::vector<uint8_t>& lead = {}) {
        const std::string path = (folder_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(lead.data()), static_cast<std::streamsize>(lead.size()));
        for (const auto& frame : frames) {
            out.write(reinterpret_cast<const char*>(frame.data()),
                      static_cast<std::streamsize>(frame.size()));
        }
        return path;
    }

    void* library_ = nullptr;
    FramesiftApi::Fn::CreateFileHandle create_ = nullptr;
    FramesiftApi::Fn::FileParser parse_ = nullptr;
    FramesiftApi::Fn::Destroy destroy_ = nullptr;
    const platform::RunFolder own_{"framesift"};
    // Refers into own_, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::filesystem::path& folder_ = own_.Path();
};

TEST_F(FramesiftTest, ReportsEveryFrameOfTheFileOnItsOwnThread) {
    const auto video1 = Frame(Streamformat::kFrameVideoJpeg, 1, 500);
    const auto audio = Frame(Streamformat::kFrameAudioG711A, 2, 160);
    const auto video2 = Frame(Streamformat::kFrameVideoJpeg, 3, 700);
    const std::string path = Write("a.dav", {video1, audio, video2}, {9, 9, 9});  // three stray bytes first
    const int handle = create_(0, path.c_str());
    ASSERT_GT(handle, 0);
    Seen seen;
    ASSERT_EQ(parse_(handle, &Seen::Handle, 0, &seen), 1);
    ASSERT_TRUE(seen.WaitFor(3));
    // Destroy joins the parse thread, so the records checked below can no longer change.
    EXPECT_EQ(destroy_(handle), 1);
    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_EQ(seen.records.size(), 3u);
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    const auto& first = seen.records[0];
    EXPECT_EQ(first.type, FramesiftApi::kFrameVideo);
    EXPECT_EQ(first.length, static_cast<int>(video1.size()));
    // The three stray bytes are skipped but still count towards the offset.
    EXPECT_EQ(first.offset, 3);
    EXPECT_EQ(first.width, 704);
    EXPECT_EQ(first.height, 576);
    EXPECT_EQ(first.channel, 3);
    EXPECT_EQ(first.year, 2026);
    EXPECT_EQ(first.keyFrame, 1);
    EXPECT_EQ(seen.records[1].type, FramesiftApi::kFrameAudio);
    EXPECT_EQ(seen.records[1].width, 0);
    EXPECT_EQ(seen.records[2].offset, static_cast<int64_t>(3 + video1.size() + audio.size()));
    EXPECT_EQ(seen.records[2].sequence, 3u);
    EXPECT_EQ(seen.lengths[2], static_cast<int>(video2.size()));
    EXPECT_EQ(State().openHandles, 0);
}

TEST_F(FramesiftTest, TakesPathsInCodePage936) {
    const std::string path =
        Write("\xE5\xBD\x95\xE5\x83\x8F.dav", {Frame(Streamformat::kFrameVideoJpeg, 1, 10)});
    // The same name in code page 936: "录像".
    const std::string name936 = (folder_ / "\xC2\xBC\xCF\xF1.dav").string();
    // The file on disk has the UTF-8 name, so the open succeeds only if the four bytes of the name
    // are converted to its six.
    const int handle = create_(0, name936.c_str());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(std::string(State().lastPath), path);
    EXPECT_EQ(destroy_(handle), 1);
}

TEST_F(FramesiftTest, RefusesWhatItCannotParse) {
    EXPECT_EQ(create_(0, (folder_ / "missing.dav").string().c_str()), 0);
    EXPECT_EQ(create_(0, nullptr), 0);
    EXPECT_EQ(create_(0, ""), 0);
    Seen seen;
    // Handles count up from 1 and the tests open just a few, so 77 has not been given out.
    EXPECT_EQ(parse_(77, &Seen::Handle, 0, &seen), 0) << "unknown handle";
    const int handle = create_(0, Write("b.dav", {Frame(Streamformat::kFrameVideoJpeg, 1, 10)}).c_str());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(parse_(handle, nullptr, 0, &seen), 0) << "no handler";
    // Succeeds after the refusal above, because a call without a handler does not use up the
    // handle's one parse.
    EXPECT_EQ(parse_(handle, &Seen::Handle, 0, &seen), 1);
    // Refused whether or not the short first parse has already finished, so the result does not
    // depend on timing.
    EXPECT_EQ(parse_(handle, &Seen::Handle, 0, &seen), 0) << "one parse per handle";
    EXPECT_EQ(destroy_(handle), 1);
    EXPECT_EQ(destroy_(handle), 0);
}

TEST_F(FramesiftTest, FileWithoutFramesReportsNothing) {
    const std::string path = (folder_ / "noise.bin").string();
    std::filesystem::create_directories(folder_);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is opened. Its 100000 bytes take two reads, 65536 and then 34464.
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    const int handle = create_(0, path.c_str());
    ASSERT_GT(handle, 0);
    Seen seen;
    ASSERT_EQ(parse_(handle, &Seen::Handle, 0, &seen), 1);
    // Polls for at least a second before giving up. The job is marked as running before
    // FS_FileParser returns, so a 0 here means the parse has ended, not that it has yet to begin.
    for (int i = 0; i < 500 && State().runningParses > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(State().runningParses, 0) << "the parse ends at the end of the file";
    EXPECT_EQ(seen.calls.load(), 0);
    EXPECT_EQ(destroy_(handle), 1);
}

// No handler call comes after FS_Destroy returns, whether it is called from another thread or from
// the handler itself.
TEST_F(FramesiftTest, DestroyEndsTheParse) {
    std::vector<std::vector<uint8_t>> frames;
    // Three million payload bytes need more than 45 reads, so the parse is very likely still under
    // way when the handle is destroyed after the first frame.
    for (uint32_t i = 0; i < 3000; ++i) {
        frames.push_back(Frame(Streamformat::kFrameVideoJpeg, i, 1000));
    }
    const std::string path = Write("long.dav", frames);
    {
        const int handle = create_(0, path.c_str());
        Seen seen;
        ASSERT_EQ(parse_(handle, &Seen::Handle, 0, &seen), 1);
        ASSERT_TRUE(seen.WaitFor(1));
        EXPECT_EQ(destroy_(handle), 1);
        // Taken after FS_Destroy has returned; a call that came later would raise the count during
        // the pause.
        const int calls = seen.calls.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(seen.calls.load(), calls);
    }
    {
        const int handle = create_(0, path.c_str());
        Seen seen;
        seen.destroyFromHandler = true;
        seen.destroy = destroy_;
        ASSERT_EQ(parse_(handle, &Seen::Handle, 0, &seen), 1);
        ASSERT_TRUE(seen.WaitFor(1));
        for (int i = 0; i < 500 && State().runningParses > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The stop flag is set inside the first call, and the loop checks it as soon as the
        // handler returns, so the second frame is not delivered.
        EXPECT_EQ(seen.calls.load(), 1);
        EXPECT_EQ(State().openHandles, 0);
    }
}

}  // namespace
