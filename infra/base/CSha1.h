#pragma once
// SHA-1 (FIPS 180-1) with a raw 20-byte digest.
#include <memory>

namespace General::Utils {

class CSha1 {
  public:
    static constexpr unsigned kDigestLength = 20;

    CSha1();
    ~CSha1();
    CSha1(const CSha1&) = delete;
    CSha1& operator=(const CSha1&) = delete;

    // Ignored for null data or length 0; after final() the hash starts over.
    void update(const char* data, int length);
    // Writes the 20 digest bytes; nothing for a null buffer or one shorter than 20 bytes.
    void final(unsigned char* out, unsigned length);

    struct State;

  private:
    std::unique_ptr<State> m_state;
};

}  // namespace General::Utils
