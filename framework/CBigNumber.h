#pragma once
// Foundation::CBigNumber: a signed decimal number of one digit per 16-bit cell with a scale (digits
// after the point). Signals number their connections with it, so the counter never wraps.
#include <cstdint>
#include <string>
#include <vector>

namespace Foundation {

class CBigNumber {
  public:
    CBigNumber(int value = 0);  // NOLINT: converting from int is the natural spelling
    CBigNumber(const CBigNumber& other) = default;
    // Copies the other value, then keeps this number's own scale.
    CBigNumber& operator=(const CBigNumber& other);

    // A value given by its parts: digits least significant first.
    static CBigNumber FromParts(bool nonNegative, int32_t scale, std::vector<uint16_t> digits);

    CBigNumber Negate() const;
    CBigNumber& Add(const CBigNumber& other);       // this += other, keeping this scale
    CBigNumber& Subtract(const CBigNumber& other);  // this -= other, keeping this scale
    CBigNumber& Increment();
    CBigNumber PostIncrement();
    bool Equals(const CBigNumber& other) const;
    bool Greater(const CBigNumber& other) const;
    bool Less(const CBigNumber& other) const;
    CBigNumber& Rescale(int32_t scale);

    bool IsNonNegative() const { return nonNegative_ != 0; }
    bool IsZero() const;
    int32_t Scale() const { return scale_; }
    const std::vector<uint16_t>& Digits() const { return digits_; }
    // Plain decimal text such as "-4.25" (for logs and tests).
    std::string ToString() const;

  private:
    // Digit at the decimal position p (value digit x 10^p); 0 outside the stored digits.
    int DigitAt(int position) const;
    int LowestPosition() const { return -scale_; }
    int HighestPosition() const { return static_cast<int>(digits_.size()) - 1 - scale_; }
    // Compares magnitudes: -1, 0 or 1.
    int CompareMagnitude(const CBigNumber& other) const;
    // Stores result digits (lowest at position `low`) from this number's lowest position upward.
    void TakeDigitsFrom(std::vector<uint16_t>& result, int low);
    void AddMagnitude(const CBigNumber& other);
    void SubtractMagnitude(const CBigNumber& minuend, const CBigNumber& subtrahend, bool resultNonNegative);

    int32_t nonNegative_ = 1;
    int32_t scale_ = 0;
    std::vector<uint16_t> digits_;
};

}  // namespace Foundation
