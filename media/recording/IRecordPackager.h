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
    // Ends the file; `keep` false asks to remove what was written. Always true.
    virtual bool Close(bool keep) = 0;
    // The count the writer took (packagers that convert answer 1 for accepted data).
    virtual int Write(const unsigned char* data, int length) = 0;
};

}  // namespace Avcore
