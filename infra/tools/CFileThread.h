#pragma once
// The file threads: they run file-stream jobs and I/O messages from one process-wide job list.
// Without file threads nothing is queued.
#include <cstdint>

namespace General {
namespace NetFramework {

class CFileStream;

class CFileThread {
  public:
    enum JobKind : int { kJobWrite = 0, kJobRead = 1, kJobClose = 3, kJobIoMessage = 4 };

    // Starts 2 x processors threads; a thread that does not start is logged. Always 0.
    static int CreateFileThread(unsigned processors);
    static int Submit(CFileStream* target, int kind, int argument1, int argument2);
    static void Destroy();
    static bool Running();
    static int ThreadCount();
    // Jobs of a target still queued or running.
    static int JobCount(CFileStream* target);
};

}  // namespace NetFramework
}  // namespace General
