#pragma once
// MD5 (RFC 1321) with its digest written as lower-case hexadecimal.
#include <memory>

namespace General::Utils {

class CMd5 {
  public:
    CMd5();
    ~CMd5();
    CMd5(const CMd5&) = delete;
    CMd5& operator=(const CMd5&) = delete;

    // Ignored for null data or length 0; after hex() the hash starts over.
    void update(const char* data, int length);
    // Writes 32 hexadecimal characters, no terminator.
    void hex(char* out);

    struct State;

  private:
    std::unique_ptr<State> m_state;
};

}  // namespace General::Utils
