// The simulator's record store, playback, downloads, PTZ, talk and serial channel.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/WholeFile.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"
#include "sdkshelf/wirelink/DownloadFile.h"
#include "sdkshelf/wirelink/RecordClock.h"
#include "sdkshelf/wirelink/Simulator.h"

namespace Wirelink {

namespace {

// One frame of a record download, and for the last the close; a frame or close the disk does not
// take ends the download with the file deleted and the write error as the worker thread's last
// error, for the progress callback to read.
bool WriteFrame(DownloadFile& file, const std::vector<uint8_t>& frame, bool last) {
    // Close runs only for the last frame and only once that frame has been written, so true for
    // the last frame means the whole file is complete and closed.
    if (file.Write(frame) && (!last || file.Close())) {
        return true;
    }
    Simulator::SetLastError(WirelinkApi::kErrorWriteFile);
    return false;
}

// A picture file the device holds: its own contents (an empty file stays empty), else a painted
// picture showing the device's address and the index.
std::vector<uint8_t> PictureFor(const SimDevice& device, const std::string& name, int index) {
    // The device's own file is asked about by name first, and the size of its contents plays no
    // part in the choice. Only a name the device does not hold leads to the painted picture.
    if (device.HasFile(name)) {
        return device.FileContents(name);  // an empty file stays empty
    }
    Streamformat::Picture picture(160, 120, {40, 40, 40});
    picture.DrawText(8, 8, device.Address(), 1, {230, 230, 230});
    picture.DrawText(8, 40, "#" + std::to_string(index), 2, {230, 230, 230});
    return Streamformat::JpegCodec::Encode(picture, 80);
}

// The frame a record stores for one of its seconds.
std::vector<uint8_t> RecordFrame(const FramePainter& painter, const SimRecord& record, int64_t second) {
    // The frame's number and timestamp count from the start of the record, while the time painted
    // into it is absolute. Second 5 of a record gets number 5, timestamp 5000 and the calendar
    // time of record.start + 5.
    return painter.Paint(static_cast<uint32_t>(second), static_cast<uint64_t>(second * 1000),
                         ToCalendar(record.start + second));
}

// DownloadRecord, RecordBytes and RecordFileWithAnalysis all take their painter from here, so they
// paint a record from the same address, channel and stream parameters. A device without a main
// stream gets the default StreamParams instead of an error.
FramePainter RecordPainter(const SimDevice& device, const SimRecord& record) {
    const StreamParams params = device.Stream(WirelinkApi::kStreamMain).value_or(StreamParams{});
    return FramePainter(device.Address(), record.channel, 0, params);
}

// The accepted codes are 0 to 9, 32 to 35 and 51. Ptz refuses the rest as not supported, so 10 or
// 36 never reaches the device.
bool IsPtzCommand(int32_t command) {
    return (command >= 0 && command <= 9) || (command >= 32 && command <= 35) || command == 51;
}

}  // namespace

// Writes one byte for each of 31 days, 1 where the channel has a record of that type. The caller's
// array must hold 31 bytes whatever the length of the month.
int32_t Simulator::QueryRecordStatus(int32_t loginHandle, int32_t channel, int32_t recordType,
                                     const WirelinkApi::RecordTime* month, uint8_t* status) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    // Arguments are checked after the device has answered, so a dead login or an offline device is
    // reported ahead of a bad argument. The other calls here that wait for the device keep the
    // same order.
    if (month == nullptr || status == nullptr || month->month < 1 || month->month > 12) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    for (int day = 1; day <= 31; ++day) {
        const WirelinkApi::RecordTime from{month->year, month->month, day, 0, 0, 0};
        const int64_t start = ToSeconds(from);
        // A day the month does not have is recognised by converting it to seconds and back. When
        // 31 April comes back as a day of May, the months differ and the day is marked 0.
        const bool inMonth = FromSeconds(start).month == month->month;
        // The search window is the 86400 seconds from the day's midnight. It is searched only for
        // days inside the month, so records of the next month's first days cannot show up at the
        // end of this one.
        status[day - 1] =
            inMonth && !device->Records(channel, recordType, start, start + 86400).empty() ? 1 : 0;
    }
    return 1;
}

int32_t Simulator::QuickQuery(int32_t loginHandle, int32_t channel, int32_t recordType,
                              const WirelinkApi::RecordTime* start, const WirelinkApi::RecordTime* end,
                              WirelinkApi::RecordFileInfo* buffer, int32_t bufferSize, int32_t* count) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    // A negative size has to be refused here, because the cast to size_t below would turn it into
    // a huge room.
    if (start == nullptr || end == nullptr || buffer == nullptr || count == nullptr || bufferSize < 0) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // Every stream of a simulated device records the same files, so the stream type set with
    // WIRELINK_SetDeviceMode does not narrow the search.
    const auto records = device->Records(channel, recordType, ToSeconds(*start), ToSeconds(*end));
    // Only whole entries count as room: a buffer of two and a half entries takes two.
    const size_t room = static_cast<size_t>(bufferSize) / sizeof(WirelinkApi::RecordFileInfo);
    // Matches beyond the room are dropped without an error, and count reports what was copied.
    // With five matches and room for two the caller gets count 2 and a return value of 1.
    const size_t found = std::min(records.size(), room);
    for (size_t i = 0; i < found; ++i) {
        buffer[i] = records[i].Info();
    }
    *count = static_cast<int32_t>(found);
    return 1;
}

// Runs the search once and keeps the result under a new handle. FindNext, FindTotal and FindJump
// then work on that stored list and do not search the device's records again. A search that
// matches nothing still yields a valid handle, with an empty list.
int32_t Simulator::FindFile(int32_t loginHandle, int32_t kind, const void* condition) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    WirelinkApi::FindRecordCondition query{};
    if (kind != WirelinkApi::kFindRecordFiles || condition == nullptr) {
        SetLastError(WirelinkApi::kErrorNotSupported);
        return 0;
    }
    std::memcpy(&query, condition, sizeof(query));
    // The size field must match exactly, so a condition built for another layout of the struct is
    // refused before its fields are used.
    if (query.size != static_cast<int32_t>(sizeof(query))) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    FindState state{loginHandle, {}, 0};
    for (const SimRecord& record : device->Records(query.channel, query.recordType,
                                                   ToSeconds(query.startTime), ToSeconds(query.endTime))) {
        state.entries.push_back(record.Info());
    }
    // The lock is taken only after the search, so walking the device's records does not hold up
    // other calls that need the tables.
    std::lock_guard<std::mutex> lock(mutex_);
    const int32_t handle = NextHandle();
    finds_[handle] = std::move(state);
    return handle;
}

// Looks up the find's login and then waits for that login's device. The lock is released before
// the wait, since a slow device would otherwise block every call that needs mutex_. The find may
// be closed meanwhile, so callers must look the handle up again.
bool Simulator::FindAnswers(int32_t findHandle) {
    int32_t loginHandle = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = finds_.find(findHandle);
        if (found == finds_.end()) {
            SetLastError(WirelinkApi::kErrorInvalidHandle);
            return false;
        }
        loginHandle = found->second.loginHandle;
    }
    return AnsweringDevice(loginHandle) != nullptr;
}

// Returns the number of entries copied, 0 once the list is used up and -1 on an error, so an
// exhausted search can be told from a failed call.
int32_t Simulator::FindNext(int32_t findHandle, int32_t count, void* buffer, int32_t bufferSize) {
    if (!FindAnswers(findHandle)) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // FindAnswers gave up the lock while it waited, so FindClose may have removed the entry since.
    // Nothing found before the wait may be reused.
    auto found = finds_.find(findHandle);
    if (found == finds_.end()) {
        SetLastError(WirelinkApi::kErrorInvalidHandle);
        return -1;
    }
    if (buffer == nullptr || count <= 0 || bufferSize <= 0) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return -1;
    }
    FindState& state = found->second;
    const size_t room = static_cast<size_t>(bufferSize) / sizeof(WirelinkApi::RecordFileInfo);
    // The smallest of the count asked for, the room and what is left decides. With 10 entries, the
    // cursor at 8, a count of 5 and room for 3, two are copied and the cursor ends at 10. The
    // subtraction cannot wrap, because this step and FindJump both keep the cursor within the
    // list.
    const size_t n = std::min({static_cast<size_t>(count), room, state.entries.size() - state.cursor});
    std::memcpy(buffer, state.entries.data() + state.cursor, n * sizeof(WirelinkApi::RecordFileInfo));
    state.cursor += n;
    return static_cast<int32_t>(n);
}

// Works on the table alone and does not wait for the device, so a find can be closed while its
// device is slow or offline. A second close of the same handle is an invalid handle.
int32_t Simulator::FindClose(int32_t findHandle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finds_.erase(findHandle) == 0) {
        SetLastError(WirelinkApi::kErrorInvalidHandle);
        return 0;
    }
    return 1;
}

// The total is the size of the whole stored list. It does not shrink as FindNext advances the
// cursor.
int32_t Simulator::FindTotal(int32_t findHandle, int32_t* total) {
    if (!FindAnswers(findHandle)) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = finds_.find(findHandle);
    // The handle is tested first, and the error is picked in the same order, so a find that
    // vanished during the wait is reported as an invalid handle even if total is null.
    if (found == finds_.end() || total == nullptr) {
        SetLastError(found == finds_.end() ? WirelinkApi::kErrorInvalidHandle
                                           : WirelinkApi::kErrorBadArgument);
        return 0;
    }
    *total = static_cast<int32_t>(found->second.entries.size());
    return 1;
}

int32_t Simulator::FindJump(int32_t findHandle, const void* option) {
    if (!FindAnswers(findHandle)) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = finds_.find(findHandle);
    WirelinkApi::FindJumpOption jump{};
    if (option != nullptr) {
        std::memcpy(&jump, option, sizeof(jump));
    }
    if (found == finds_.end() || option == nullptr || jump.size != static_cast<int32_t>(sizeof(jump)) ||
        jump.offset < 0) {
        SetLastError(found == finds_.end() ? WirelinkApi::kErrorInvalidHandle
                                           : WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // The offset counts from the first entry, not from the current position. An offset past the
    // end is cut back to it: 50 in a list of 10 sets the cursor to 10, and the next FindNext
    // returns 0.
    found->second.cursor = std::min(static_cast<size_t>(jump.offset), found->second.entries.size());
    return 1;
}

int32_t Simulator::PlayBack(int32_t loginHandle, int32_t channel, int64_t start, int64_t end,
                            PlaybackCallbacks callbacks) {
    auto device = AnsweringDevice(loginHandle);
    return device == nullptr ? 0 : StartPlayBack(loginHandle, device, channel, start, end, callbacks);
}

// Common part of PlayBack and PlayBackRecord. It does not wait for the device, so callers pass one
// they got from AnsweringDevice.
int32_t Simulator::StartPlayBack(int32_t loginHandle, const std::shared_ptr<SimDevice>& device,
                                 int32_t channel, int64_t start, int64_t end, PlaybackCallbacks callbacks) {
    if (channel < 0 || channel >= device->Channels()) {
        SetLastError(WirelinkApi::kErrorNoSuchChannel);
        return 0;
    }
    const auto records = device->Records(channel, 0, start, end);
    // An empty or reversed span gets the same error as a span without records. Past this check
    // records has at least one element, which front and back below depend on.
    if (end <= start || records.empty()) {
        SetLastError(WirelinkApi::kErrorNotFound);
        return 0;
    }
    // The stream covers the recorded part of the span.
    const int64_t from = std::max(start, records.front().start);
    // Taking the ends from the first and last record relies on the records being in time order. A
    // span of 100 to 500 over records 150 to 200 and 300 to 400 becomes 150 to 400, with the gap
    // between them still inside.
    const int64_t to = std::min(end, records.back().end);
    int64_t lengthKiB = 0;
    for (const SimRecord& record : records) {
        // Each record adds its size in proportion to the seconds used: 25 seconds of a 100-second
        // record of 2000 KiB add 500. Multiplying before dividing keeps the integer result from
        // falling to 0, and a negative overlap counts as nothing.
        const int64_t overlap = std::min(to, record.end) - std::max(from, record.start);
        lengthKiB += std::max<int64_t>(overlap, 0) * record.lengthKiB / (record.end - record.start);
    }
    const StreamParams params = device->Stream(WirelinkApi::kStreamMain).value_or(StreamParams{});
    const int32_t handle = NextHandle();
    // A very short span can round down to 0 KiB, so the stream is given a length of at least 1.
    auto stream = std::make_shared<PlaybackStream>(
        handle, loginHandle, FramePainter(device->Address(), channel, 0, params), params.frameRate, from, to,
        static_cast<int>(std::max<int64_t>(lengthKiB, 1)), callbacks);
    // The stall state is passed on before the start, so playback opened on a stalled device begins
    // stalled.
    stream->SetStalled(device->Stalled());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        playbacks_[handle] = stream;
    }
    // The stream is started after it is in the table and the lock is released. A callback that
    // comes at once can then use its handle, for example to seek, without meeting an unknown
    // handle or a held mutex.
    stream->Start();
    return handle;
}

// The caller's record serves only to find the device's own one. The channel and the times played
// come from that, not from the caller's fields.
int32_t Simulator::PlayBackRecord(int32_t loginHandle, const WirelinkApi::RecordFileInfo* record,
                                  PlaybackCallbacks callbacks) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    const auto found = record == nullptr ? std::nullopt : device->FindRecord(*record);
    if (!found) {
        SetLastError(WirelinkApi::kErrorNotFound);
        return 0;
    }
    return StartPlayBack(loginHandle, device, found->channel, found->start, found->end, callbacks);
}

// The stream is used under the lock, so StopPlayBack cannot take it out of the table halfway
// through the seek.
int32_t Simulator::Seek(int32_t playHandle, uint32_t offsetKiB) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = playbacks_.find(playHandle);
    if (found == playbacks_.end()) {
        SetLastError(WirelinkApi::kErrorInvalidHandle);
        return 0;
    }
    found->second->SeekKiB(offsetKiB);
    return 1;
}

int32_t Simulator::ChangeSpeed(int32_t playHandle, bool faster) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = playbacks_.find(playHandle);
    if (found == playbacks_.end()) {
        SetLastError(WirelinkApi::kErrorInvalidHandle);
        return 0;
    }
    // When the stream refuses the step, the call fails as not supported, but the stream stays in
    // the table and its handle stays valid.
    if (!(faster ? found->second->Faster() : found->second->Slower())) {
        SetLastError(WirelinkApi::kErrorNotSupported);
        return 0;
    }
    return 1;
}

// The entry leaves the table before the stream is stopped, so of two calls with the same handle
// only one stops it and the other gets an invalid handle.
int32_t Simulator::StopPlayBack(int32_t playHandle) {
    return StopAndErase(playbacks_, playHandle);
}

// Returns as soon as the file is open. A worker then writes one frame per recorded second and
// reports after each, so later failures reach the caller only through the callback, as
// kDownloadFailed.
int32_t Simulator::DownloadRecord(int32_t loginHandle, const WirelinkApi::RecordFileInfo* record,
                                  const char* savePath, WirelinkApi::DownloadPosCallback callback,
                                  void* user) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    const auto found = record == nullptr ? std::nullopt : device->FindRecord(*record);
    if (!found) {
        SetLastError(WirelinkApi::kErrorNotFound);
        return 0;
    }
    auto file = std::make_shared<DownloadFile>(savePath == nullptr ? "" : savePath);
    // The file is opened on the calling thread, so a path that cannot be opened fails the call
    // itself and no job is created.
    if (!file->Open()) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const FramePainter painter = RecordPainter(*device, *found);
    // The worker runs on after this call has returned, so it gets its own copies of the record and
    // the painter and refers to nothing on this stack.
    const SimRecord source = *found;
    auto worker = std::make_shared<SimWorker>();
    const int32_t handle = NextHandle();
    worker->Start([worker, file, painter, source, callback, user, handle] {
        const int64_t seconds = source.end - source.start;
        for (int64_t second = 0; second < seconds; ++second) {
            // Complete on disk before the last report.
            if (!WriteFrame(*file, RecordFrame(painter, source, second), second + 1 == seconds)) {
                if (callback != nullptr) {
                    callback(handle, source.lengthKiB, WirelinkApi::kDownloadFailed, user);
                }
                return;
            }
            if (callback != nullptr) {
                // Progress is the record's size scaled by the seconds written. For 10 seconds and
                // 2000 KiB the fifth frame reports 1000, and the last reports exactly 2000.
                callback(handle, source.lengthKiB,
                         static_cast<int32_t>((second + 1) * source.lengthKiB / seconds), user);
            }
            // The pause between frames is also where the job notices a stop. It comes after a
            // whole frame and its report, so a stop does not cut a frame short.
            if (worker->WaitFor(std::chrono::milliseconds(1))) {
                return;
            }
        }
        // A record without any seconds never enters the loop, where the last frame closes the
        // file, so it is closed here. No progress is reported in that case.
        if (seconds <= 0) {
            file->Close();
        }
    });
    std::lock_guard<std::mutex> lock(mutex_);
    // The login is kept beside the worker so that the end of a login can find the jobs that belong
    // to it.
    jobs_[handle] = {loginHandle, worker};
    return handle;
}

// Joins the recorded parts of the span into one file and leaves out the gaps. Progress counts
// seconds here, where DownloadRecord reports KiB, and each report also names the record being
// written.
int32_t Simulator::DownloadByTime(int32_t loginHandle, int32_t channel, int32_t recordType,
                                  const WirelinkApi::RecordTime* start, const WirelinkApi::RecordTime* end,
                                  const char* savePath, WirelinkApi::TimeDownloadPosCallback callback,
                                  void* user) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    if (start == nullptr || end == nullptr) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const int64_t from = ToSeconds(*start);
    const int64_t to = ToSeconds(*end);
    // The type arrives one below the search's numbering: 0 is any type.
    const auto records = device->Records(channel, recordType <= 0 ? 0 : recordType + 1, from, to);
    if (records.empty()) {
        SetLastError(WirelinkApi::kErrorNotFound);
        return 0;
    }
    auto file = std::make_shared<DownloadFile>(savePath == nullptr ? "" : savePath);
    if (!file->Open()) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    const StreamParams params = device->Stream(WirelinkApi::kStreamMain).value_or(StreamParams{});
    const FramePainter painter(device->Address(), channel, 0, params);
    auto worker = std::make_shared<SimWorker>();
    const int32_t handle = NextHandle();
    worker->Start([worker, file, painter, records, from, to, callback, user, handle] {
        int64_t total = 0;
        // Sums the seconds of each record inside the span. A span of 100 to 200 over records 90 to
        // 120 and 150 to 300 gives 20 + 50 = 70. This must equal the number of frames written
        // below, since the last one is recognised by done + 1 == total.
        for (const SimRecord& record : records) {
            total += std::min(to, record.end) - std::max(from, record.start);
        }
        int64_t done = 0;
        for (size_t index = 0; index < records.size(); ++index) {
            const SimRecord& record = records[index];
            for (int64_t second = std::max(from, record.start); second < std::min(to, record.end); ++second) {
                // Numbers and timestamps run on across records, while the painted time follows the
                // recording. In a span of 100 to 200 over records 90 to 120 and 150 to 300, the
                // second record's first frame has number 20, timestamp 20000 and the painted time
                // 150.
                const auto frame = painter.Paint(static_cast<uint32_t>(done),
                                                 static_cast<uint64_t>(done * 1000), ToCalendar(second));
                // Complete on disk before the last report.
                if (!WriteFrame(*file, frame, done + 1 == total)) {
                    if (callback != nullptr) {
                        // The failure takes the place of the seconds done, and the index and
                        // record tell which part was being written. The job ends here without
                        // trying the remaining records.
                        callback(handle, static_cast<int32_t>(total), WirelinkApi::kDownloadFailed,
                                 static_cast<int32_t>(index), record.Info(), user);
                    }
                    return;
                }
                ++done;
                if (callback != nullptr) {
                    callback(handle, static_cast<int32_t>(total), static_cast<int32_t>(done),
                             static_cast<int32_t>(index), record.Info(), user);
                }
                if (worker->WaitFor(std::chrono::milliseconds(1))) {
                    return;
                }
            }
        }
        if (total <= 0) {
            file->Close();
        }
    });
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_[handle] = {loginHandle, worker};
    return handle;
}

// Finds the device by address instead of by login, so no session is needed and no slow time is
// waited. Returns the number of bytes, or -1 for an unknown device, an empty path or a path
// without a record. On -1 the caller's vector is left as it was.
int32_t Simulator::RecordBytes(const std::string& ip, int32_t port, const std::string& path,
                               std::vector<uint8_t>& bytes) {
    std::shared_ptr<SimDevice> device = FindDevice(ip, port);
    WirelinkApi::RecordFileInfo info{};
    // Only the path is filled in, the other fields stay zero, so the record is looked up by path.
    // snprintf cuts a path that is too long for the field and still terminates it.
    std::snprintf(info.filePath, sizeof(info.filePath), "%s", path.c_str());
    const auto found = device == nullptr || path.empty() ? std::nullopt : device->FindRecord(info);
    if (!found) {
        return -1;
    }
    const FramePainter painter = RecordPainter(*device, *found);
    bytes.clear();
    for (int64_t second = 0; second < found->end - found->start; ++second) {
        const auto frame = RecordFrame(painter, *found, second);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return static_cast<int32_t>(bytes.size());
}

bool Simulator::RecordFileWithAnalysis(const SimDevice& device, const std::string& path,
                                       std::vector<uint8_t>& bytes) {
    WirelinkApi::RecordFileInfo info{};
    std::snprintf(info.filePath, sizeof(info.filePath), "%s", path.c_str());
    const auto found = path.empty() ? std::nullopt : device.FindRecord(info);
    if (!found) {
        return false;
    }
    const FramePainter painter = RecordPainter(device, *found);
    // A channel without an analysis script has a null pointer here, and its file then holds the
    // recorded frames alone.
    const std::shared_ptr<const AnalysisScript> analysis = device.Analysis(found->channel);
    bytes.clear();
    for (int64_t second = 0; second < found->end - found->start; ++second) {
        const auto frame = RecordFrame(painter, *found, second);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        if (analysis) {
            const auto sequence = static_cast<uint32_t>(second);
            // The extra frames get the same number and timestamp as the picture frame they follow,
            // which ties them to that second.
            for (const auto& extra : analysis->Frames(found->channel, sequence, static_cast<uint64_t>(second * 1000), true)) {
                bytes.insert(bytes.end(), extra.begin(), extra.end());
            }
        }
    }
    return true;
}

// Returns 1 rather than the handle, which goes into result->handle for StopJob. The files
// themselves are written by a worker after the call.
int32_t Simulator::DownloadFiles(int32_t loginHandle, const WirelinkApi::MultiFileRequest* request,
                                 WirelinkApi::MultiFileResult* result) {
    auto device = AnsweringDevice(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    // A request larger than the known struct is accepted and a smaller one refused. A count of 0
    // may come with null entries and starts a job that makes no callbacks.
    if (request == nullptr || result == nullptr || request->size < static_cast<int32_t>(sizeof(*request)) ||
        request->count < 0 || (request->count > 0 && request->entries == nullptr)) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // The caller may free its entries once this returns.
    std::vector<WirelinkApi::MultiFileEntry> entries(request->entries, request->entries + request->count);
    const auto callback = request->callback;
    void* const user = request->user;
    auto worker = std::make_shared<SimWorker>();
    const int32_t handle = NextHandle();
    worker->Start([worker, device, entries, callback, user, handle] {
        for (const WirelinkApi::MultiFileEntry& entry : entries) {
            // A stalled device sends nothing until it is let go.
            while (device->Stalled()) {
                // The stall is polled every 5 ms through the worker's own wait, so stopping the
                // job also works while the device is stalled. It is checked only ahead of a
                // picture, not during one.
                if (worker->WaitFor(std::chrono::milliseconds(5))) {
                    return;
                }
            }
            // A name may fill its fixed field without a terminator, so the length is bounded by
            // the field's size.
            const std::string remote(entry.remoteName, strnlen(entry.remoteName, sizeof(entry.remoteName)));
            const std::string local(entry.localPath, strnlen(entry.localPath, sizeof(entry.localPath)));
            const auto bytes = PictureFor(*device, remote, entry.index);
            // A picture the disk does not take whole leaves no file.
            const bool written = platform::WriteWholeFile(local, bytes.data(), bytes.size());
            // Unlike a record download, a failed write does not end the job. The error goes out
            // with this entry's two reports and the next entry is tried.
            if (!written) {
                SetLastError(WirelinkApi::kErrorWriteFile);
            }
            const int32_t size = static_cast<int32_t>(bytes.size());
            const int32_t error = written ? 0 : static_cast<int32_t>(WirelinkApi::kErrorWriteFile);
            if (callback != nullptr) {
                // Each entry is reported twice. A picture of 5000 bytes gives 5000 and then -1,
                // and one that could not be written gives 0 and then -1. Both reports carry the
                // same error value.
                callback(handle, entry.index, size, written ? size : 0, error, user, 0);
                callback(handle, entry.index, size, -1, error, user, 0);
            }
            if (worker->WaitFor(std::chrono::milliseconds(1))) {
                return;
            }
        }
    });
    result->handle = handle;
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_[handle] = {loginHandle, worker};
    return 1;
}

int32_t Simulator::StopJob(int32_t handle) {
    return StopAndErase(jobs_, handle);
}

// Uses DeviceOfLogin instead of AnsweringDevice, so a command does not wait out the device's slow
// time. An unknown login or an offline device is still refused.
int32_t Simulator::Ptz(int32_t loginHandle, int32_t channel, int32_t command, int32_t param1, int32_t param2,
                       int32_t param3, int32_t stop) {
    auto device = DeviceOfLogin(loginHandle);
    if (device == nullptr) {
        return 0;
    }
    if (channel < 0 || channel >= device->Channels()) {
        SetLastError(WirelinkApi::kErrorNoSuchChannel);
        return 0;
    }
    if (!IsPtzCommand(command)) {
        SetLastError(WirelinkApi::kErrorNotSupported);
        return 0;
    }
    device->PtzCommand(channel, command, param1, param2, param3, stop);
    return 1;
}

int32_t Simulator::StartTalk(int32_t loginHandle, WirelinkApi::TalkCallback callback, void* user) {
    if (AnsweringDevice(loginHandle) == nullptr) {
        return 0;
    }
    const int32_t handle = NextHandle();
    auto talk = std::make_shared<TalkSession>(handle, loginHandle, callback, user, capturing_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        talks_[handle] = talk;
    }
    // The session starts once it is in the table and the lock is released, so a callback that
    // comes early can already use the handle in TalkSend.
    talk->Start();
    return handle;
}

int32_t Simulator::StopTalk(int32_t talkHandle) {
    return StopAndErase(talks_, talkHandle);
}

// Returns the length passed in. A length of 0 is handed on as well and returns 0, the value used
// for errors too, so only the last error tells them apart.
int32_t Simulator::TalkSend(int32_t talkHandle, const uint8_t* data, int32_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = talks_.find(talkHandle);
    if (found == talks_.end() || length < 0) {
        SetLastError(found == talks_.end() ? WirelinkApi::kErrorInvalidHandle
                                           : WirelinkApi::kErrorBadArgument);
        return 0;
    }
    found->second->Send(data, length);
    return length;
}

// Decodes nothing: it adds the length to a running count and keeps the block for LastDecoded. Each
// call replaces the block before it, and an empty block clears it.
int32_t Simulator::AudioDecode(const uint8_t* data, int32_t length) {
    if (length < 0 || (length > 0 && data == nullptr)) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // The count is atomic and is changed outside decodedMutex_, which guards only the kept block.
    // TalkCounters can therefore read it without taking that mutex.
    decodedBytes_ += length;
    std::lock_guard<std::mutex> lock(decodedMutex_);
    lastDecoded_.assign(data, data + length);
    return 1;
}

std::vector<uint8_t> Simulator::LastDecoded() {
    std::lock_guard<std::mutex> lock(decodedMutex_);
    return lastDecoded_;
}

int32_t Simulator::SetCapture(bool on) {
    capturing_ = on;
    return 1;
}

// The sent count belongs to the given session, but the decoded count covers every AudioDecode call
// of the process, since that call takes no handle. Either pointer may be null when the value is
// not wanted.
int32_t Simulator::TalkCounters(int32_t talkHandle, int64_t* sent, int64_t* decoded) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = talks_.find(talkHandle);
    if (found == talks_.end()) {
        return 0;
    }
    if (sent != nullptr) {
        *sent = found->second->Sent();
    }
    if (decoded != nullptr) {
        *decoded = decodedBytes_.load();
    }
    return 1;
}

int32_t Simulator::CreateSerial(int32_t loginHandle, int32_t portType, WirelinkApi::SerialCallback callback,
                                void* user) {
    if (AnsweringDevice(loginHandle) == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const int32_t handle = NextHandle();
    serials_[handle] = SerialChannel{handle, loginHandle, portType, callback, user};
    return handle;
}

// With the channel erased first, deliveries still queued find no entry and do nothing. The wait
// then covers one already running, so after the return the callback is no longer called for this
// channel and the caller may free its user data.
int32_t Simulator::DestroySerial(int32_t channelHandle) {
    return EraseAndDrain(serials_, channelHandle, SerialDispatchKey(channelHandle));
}

// Whatever is sent comes back to the same channel's callback, like a looped line. It arrives
// through the dispatcher and not within this call.
int32_t Simulator::SendSerial(int32_t channelHandle, const uint8_t* data, int32_t length) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (serials_.count(channelHandle) == 0) {
            SetLastError(WirelinkApi::kErrorInvalidHandle);
            return 0;
        }
    }
    if (data == nullptr || length <= 0) {
        SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // The delivery happens later, when the caller's buffer may be gone, so the bytes are copied
    // now.
    std::vector<uint8_t> bytes(data, data + length);
    // Only the handle is queued, not the callback, so a channel destroyed in the meantime is
    // noticed at delivery. The key is the one DestroySerial waits for, so every post for a channel
    // must use it.
    dispatcher_.Post(SerialDispatchKey(channelHandle),
                     [this, channelHandle, bytes] { DeliverSerial(channelHandle, bytes); });
    return 1;
}

// Hands the data to every channel whose login belongs to a matching device. Returns the number of
// channels it was queued for, which may be 0, and does not wait for the callbacks.
int32_t Simulator::SerialInput(const std::string& ip, int32_t port, const std::vector<uint8_t>& data) {
    std::vector<int32_t> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [handle, channel] : serials_) {
            auto login = logins_.find(channel.loginHandle);
            if (login != logins_.end() && login->second.device->Matches(ip, port)) {
                targets.push_back(handle);
            }
        }
    }
    // The posts are made after the lock is released, from the handles gathered under it. A channel
    // destroyed in between is dropped by DeliverSerial.
    for (int32_t handle : targets) {
        dispatcher_.Post(SerialDispatchKey(handle), [this, handle, data] { DeliverSerial(handle, data); });
    }
    return static_cast<int32_t>(targets.size());
}

// Copies the callback and its user pointer under the lock and calls it with the lock released. The
// callback can then call back into the simulator, for example SendSerial, without locking mutex_
// twice.
void Simulator::DeliverSerial(int32_t channelHandle, const std::vector<uint8_t>& data) {
    WirelinkApi::SerialCallback callback = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = serials_.find(channelHandle);
        if (found == serials_.end()) {
            return;
        }
        callback = found->second.callback;
        user = found->second.user;
    }
    if (callback != nullptr) {
        // The channel handle fills both of the first two arguments. The data pointer is valid only
        // during the callback, so a receiver that needs the bytes later must copy them.
        callback(channelHandle, channelHandle, data.data(), static_cast<int32_t>(data.size()), user);
    }
}

}  // namespace Wirelink
