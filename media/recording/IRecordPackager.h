#pragma once
// A writer of one local file from a stream of bytes that a download pushes to it. Made by format
// name through CRecordPackagerFactory; opened once, written any number of times, closed once with
// the caller's verdict on the file.
namespace Avcore {

class IRecordPackager {
  public:
    virtual ~IRecordPackager() = default;
    // Opens `fileName` in `directory`; false when it cannot.
    virtual bool Open(const char* directory, const char* fileName) = 0;
    // Ends the file; `keep` false asks to remove what was written. False when the file could not be
    // completed (its last bytes did not reach the disk): what stays of it is not the whole file.
    virtual bool Close(bool keep) = 0;
    // The count the writer took (packagers that convert answer 1 for accepted data).
    virtual int Write(const unsigned char* data, int length) = 0;
    // Whether Write's answer for a block of `length` bytes means the whole block was taken.
    virtual bool IsWholeWrite(int answer, int length) const { return answer == length; }
};

}  // namespace Avcore
