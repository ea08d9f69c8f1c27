#pragma once
// The card reader as the pages of one launcher share it: the reader and its operator are
// process-wide, so the pages that opened it hold it together (it closes with the last of them, and a
// page that opens it while another holds it joins without a new scan or open), and one poll thread
// reads it for every page that reads, each of which is given every number read while it reads.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cardreader/CCardReadThread.h"
#include "cardreader/ICardReaderOP.h"

namespace CardIssuer {

class CSharedCardReader {
  public:
    using Page = const void*;

    static CSharedCardReader& Instance();

    // The reader another page holds open, which `page` now holds too; null when none is open.
    ICardReaderOP* Join(Page page);
    // `page` opened `reader` and holds it.
    void Hold(Page page, ICardReaderOP& reader);
    // `page` lets the reader go and stops its reading; the last holder's leave closes the reader
    // (after the poll in progress).
    void Leave(Page page);

    // `page` reads from now on. Alone, it starts the polls anew (a card left on the reader is
    // announced again); beside other readers, it hears the polls that run.
    void StartReading(Page page, ICardReaderOP& reader, std::chrono::milliseconds interval);
    void StopReading(Page page);
    // The numbers read since `page` last took them.
    std::vector<std::string> TakeNumbers(Page page);
    // Waits for stopped polls still finishing one, before the reader is opened anew.
    void EndStoppedPolls();

  private:
    CSharedCardReader() = default;
    // Ends the polls; with closeReader the reader closes after them. Under mutex_.
    void StopPollsLocked(bool closeReader);
    void ShareNumbersLocked();
    // Drops the stopped polls that have ended. Under mutex_.
    void ForgetFinishedPollsLocked();

    std::mutex mutex_;  // the tables below; the reader's own calls hold CCardReadThread::ReaderLock()
    ICardReaderOP* reader_ = nullptr;
    std::set<Page> holders_;
    std::map<Page, std::vector<std::string>> readers_;  // numbers not yet taken, by reading page
    std::unique_ptr<CCardReadThread> polls_;
    std::vector<std::unique_ptr<CCardReadThread>> stopping_;
};

}  // namespace CardIssuer
