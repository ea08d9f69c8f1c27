#pragma once
// The HID device module under the card reader manager: plain functions over process-wide state (the
// table of HID devices that look like card readers, the handle of the one open device and the
// records of its overlapped read and write). The only code that calls platform/hid.
#include <cstdint>

namespace CardIssuer {

// The longest a report read or write waits for the device.
constexpr std::uint32_t kReportWaitMs = 500;
// Entries the device table holds at most.
constexpr int kMaxReaderEntries = 10;

// Rebuilds the table from the present HID devices whose top-level collection has usage page 0xFF00
// and usage 1 (at most 10); the entry count.
int EnumerateReaders();
// The low bytes of the first `count` UTF-16 units of entry `index`'s product string.
bool GetProductName(int index, char* buffer, int count);
// The three report lengths of entry `index`; false for no such entry.
bool GetEntryLengths(int index, int* inputLength, int* outputLength, int* featureLength);
// Opens entry `index` for overlapped reading and writing.
bool OpenReader(int index);
// Forgets the open entry, cancels the device's I/O and closes its handle.
void CloseReader();
// One input report into `buffer`. A read that stays pending is waited for up to 500 ms; one that
// does not end in that time counts as done with no bytes (`*error` 0) and is cancelled, so nothing
// completes into the buffer later. False with `*error` set for any other failure.
bool ReadReport(std::uint8_t* buffer, int length, int* bytesRead, int* error);
// One output report; a write still pending after 500 ms counts as done (and is cancelled).
bool WriteReport(const std::uint8_t* buffer, int length, int* bytesWritten);
// The 8-bit sum of the first `length` bytes.
std::uint8_t FrameChecksum(const std::uint8_t* data, int length);

}  // namespace CardIssuer
