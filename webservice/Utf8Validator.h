#pragma once
// Checks UTF-8 as it arrives in pieces: a sequence may be split between pieces. Overlong forms,
// surrogates and code points above U+10FFFF are invalid, as RFC 3629 says.
#include <cstddef>
#include <cstdint>

namespace HttpServer {

class Utf8Validator {
  public:
    // False as soon as the bytes so far cannot begin valid UTF-8; stays false until Reset.
    bool Feed(const uint8_t* data, size_t size);
    // True when the bytes so far are valid and no sequence is left open.
    bool Complete() const { return valid_ && pending_ == 0; }
    void Reset();

  private:
    bool valid_ = true;
    int pending_ = 0;     // continuation bytes still due
    uint8_t low_ = 0x80;  // bounds of the next continuation byte (narrower after some lead bytes)
    uint8_t high_ = 0xBF;
};

}  // namespace HttpServer
