/*
 * Reads one file on a thread of its own, cuts it into frames and calls the handler for each. Start
 * may succeed once; its thread runs ReadAll, which feeds chunks to the parser and sends each
 * finished frame through Report. Stop sets stopping_, which the loop checks between reads and
 * around handler calls, and then joins the thread. The thread holds a shared_ptr to the job, so
 * the job and its file outlive a handler that destroys its own handle.
 */
#include "sdkshelf/framesift/ParseJob.h"

#include <vector>

#include "sdkshelf/streamformat/FrameParser.h"
#include "sdkshelf/streamformat/FrameWriter.h"

namespace Framesift {

namespace {

constexpr size_t kReadBytes = 64 * 1024;

// Whatever is not JPEG video is reported as G.711 A audio, with width and height forced to 0.
FramesiftApi::FrameRecord RecordOf(const Streamformat::Frame& frame, int64_t offset, size_t length) {
    const Streamformat::FrameHeader& header = frame.header;
    const bool video = header.kind == Streamformat::kFrameVideoJpeg;
    FramesiftApi::FrameRecord record{};
    record.type = video ? FramesiftApi::kFrameVideo : FramesiftApi::kFrameAudio;
    record.encoding = video ? FramesiftApi::kEncodingJpeg : FramesiftApi::kEncodingG711A;
    record.length = static_cast<int32_t>(length);
    record.sequence = header.sequence;
    record.offset = offset;
    record.timestampMs = header.timestampMs;
    record.year = header.year;
    record.month = header.month;
    record.day = header.day;
    record.hour = header.hour;
    record.minute = header.minute;
    record.second = header.second;
    record.frameRate = header.frameRate;
    record.channel = header.channel;
    record.keyFrame = (header.flags & Streamformat::kFlagKeyFrame) != 0 ? 1 : 0;
    record.streamType = header.streamType;
    record.width = video ? header.width : 0;
    record.height = video ? header.height : 0;
    return record;
}

}  // namespace

ParseJob::ParseJob(int handle, FILE* file, std::shared_ptr<std::atomic<uint64_t>> framesReported)
    : handle_(handle), file_(file), framesReported_(std::move(framesReported)) {}

ParseJob::~ParseJob() {
    Stop();
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool ParseJob::Start(FramesiftApi::FrameHandler handler, void* user) {
    std::lock_guard<std::mutex> lock(mutex_);
    // started_ stays set after the parse ends, so a handle parses its file once. A null handler is
    // refused before the flag is set and leaves the handle usable.
    if (started_ || handler == nullptr) {
        return false;
    }
    started_ = true;
    handler_ = handler;
    user_ = user;
    // Set before the thread exists: set afterwards, it could overwrite the false of a parse that
    // had already finished and leave the job running forever.
    running_.store(true);
    thread_ = std::thread([self = shared_from_this()] {
        self->ReadAll();
        self->running_.store(false);
    });
    return true;
}

void ParseJob::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true);
        if (!thread_.joinable()) {
            return;
        }
        // A thread cannot join itself, so a Stop from the handler detaches it and relies on
        // stopping_ to end the loop.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // from the handler: the loop ends when it returns
            return;
        }
        thread = std::move(thread_);
    }
    // Joined with mutex_ released, so a handler that calls Start or Stop on this job is not
    // blocked by the thread waiting for it.
    thread.join();
}

void ParseJob::ReadAll() {
    Streamformat::FrameParser parser;
    std::vector<uint8_t> chunk(kReadBytes);
    int64_t fed = 0;
    size_t count = 0;
    while (!stopping_.load() && (count = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0) {
        parser.Feed(chunk.data(), count);
        fed += static_cast<int64_t>(count);
        Streamformat::Frame frame;
        while (parser.Next(frame)) {
            // The parser yields header and payload separately, so the whole frame is put together
            // again. The bytes last for this pass of the loop; a handler that needs them longer
            // must copy them.
            const std::vector<uint8_t> bytes =
                Streamformat::FrameWriter::WriteAsIs(frame.header, frame.payload);
            // fed less the pending bytes is where this frame ends, and taking off its size gives
            // its start. With 1500 bytes fed, 957 pending and a frame of 540, the offset is 1500 -
            // 957 - 540 = 3. This holds as long as the rebuilt frame is as long as the one in the
            // file.
            const int64_t offset =
                fed - static_cast<int64_t>(parser.PendingBytes()) - static_cast<int64_t>(bytes.size());
            if (!Report(RecordOf(frame, offset, bytes.size()), bytes)) {
                return;
            }
        }
    }
}

bool ParseJob::Report(const FramesiftApi::FrameRecord& record, const std::vector<uint8_t>& bytes) {
    if (stopping_.load()) {
        return false;
    }
    framesReported_->fetch_add(1);
    handler_(handle_, &record, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
             user_);
    // Checked again because the handler may have destroyed its own handle during the call.
    return !stopping_.load();
}

}  // namespace Framesift
