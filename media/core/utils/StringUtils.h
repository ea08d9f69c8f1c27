#pragma once
// URL encoding, splitting, HTTP header scanning and a date conversion.
#include <cstdint>
#include <string>
#include <vector>

// Letters, digits and "-_.~" stay; a space becomes '+'; every other byte "%XX" (upper case).
std::string UrlEncode(const std::string& text);
// True when the text holds a control character (below 0x20, or DEL): such page input never goes
// into a request line or header.
bool HasControlCharacter(const std::string& text);
// A file path as a request target: letters, digits, "-_.~" and '/' stay, every other byte "%XX".
std::string PercentEncodePath(const std::string& path);
// A URL's path and query as a request target: what may stand in one stays (its '%' escapes too);
// blanks, '"', '<', '>', '\', '^', '`', '{', '|', '}' and bytes above 0x7F become "%XX".
std::string EncodeRequestTarget(const std::string& target);
// Removes every occurrence of c; always true.
bool EraseChar(std::string& text, char c);
// Appends the pieces between delimiters; empty pieces count except after a final delimiter.
// False, and nothing appended, for an empty text.
bool SplitString(std::vector<std::string>& parts, const std::string& text, char delimiter);

// The decimal value after the first ':' behind the first occurrence of name, once the buffer holds a
// complete header block ("\r\n\r\n"). 0 for a null buffer or length 0; -1 when incomplete or absent.
int GetHttpHeaderInt(const char* name, const char* buffer, int length);
// The same as 64 bits: null buffer or length 0 gives 0 and true; otherwise false when incomplete or absent.
bool GetHttpHeaderInt64(int64_t& out, const char* name, const char* buffer, int length);
// The body length a reply head announces, read strictly: every "Content-Length" line of the head
// (the name in any letter case) holds the same plain decimal number, blanks around it allowed. -1
// when the buffer holds no whole head, the head has no such line, a value holds anything else or
// does not fit in 63 bits, or two lines differ.
int64_t GetStrictContentLength(const char* buffer, int length);
// The offset just behind the first "\r\n\r\n"; 0 when there is none.
int GetHttpHeaderLength(const char* buffer);

// A date as the event records hold it.
struct DateTimeRecord {
    int32_t year;
    int32_t month;  // 1-12
    int32_t day;
    int32_t unused;
    int32_t hour;
    int32_t minute;
    int32_t second;
};
static_assert(sizeof(DateTimeRecord) == 28);

// Seconds since 1970 of the record read as local time (daylight saving as the system decides); 0 for
// a result before 1970.
int64_t DateTimeToTime(const DateTimeRecord& date);
