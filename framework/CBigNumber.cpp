/*
 * Does signed decimal arithmetic on vectors of digits, where the scale says how many of them lie
 * after the point. Add and Subtract settle the signs and leave the unsigned work to AddMagnitude
 * or SubtractMagnitude, which both store through TakeDigitsFrom and so cut the result to this
 * number's own scale. The arithmetic reads digits by decimal position through DigitAt, so operands
 * of different scales line up without conversion. Zero may have no digits and may carry either
 * sign; the comparisons treat these forms as equal.
 */
#include "framework/CBigNumber.h"

#include <algorithm>
#include <climits>

namespace Foundation {

namespace {

void DropHighZeros(std::vector<uint16_t>& digits) {
    while (digits.size() > 1 && digits.back() == 0) {
        digits.pop_back();
    }
}

}  // namespace

CBigNumber::CBigNumber(int value) {
    nonNegative_ = value >= 0 ? 1 : 0;
    if (value == INT_MIN) {
        return;  // its magnitude has no int: a negative zero
    }
    int magnitude = value < 0 ? -value : value;
    // Zero never enters the loop and stays without digits; 405 is stored as 5, 0, 4.
    while (magnitude > 0) {
        digits_.push_back(static_cast<uint16_t>(magnitude % 10));
        magnitude /= 10;
    }
}

CBigNumber& CBigNumber::operator=(const CBigNumber& other) {
    if (this == &other) {
        return *this;
    }
    // Saved before the fields are overwritten: a number of scale 2 assigned 1.234 first takes on
    // scale 3, then Rescale cuts it to 1.23.
    const int32_t ownScale = scale_;
    nonNegative_ = other.nonNegative_;
    scale_ = other.scale_;
    digits_ = other.digits_;
    return Rescale(ownScale);
}

CBigNumber CBigNumber::FromParts(bool nonNegative, int32_t scale, std::vector<uint16_t> digits) {
    CBigNumber number;
    number.nonNegative_ = nonNegative ? 1 : 0;
    number.scale_ = scale;
    number.digits_ = std::move(digits);
    return number;
}

CBigNumber CBigNumber::Negate() const {
    CBigNumber copy(*this);
    copy.nonNegative_ = nonNegative_ != 0 ? 0 : 1;
    return copy;
}

bool CBigNumber::IsZero() const {
    return std::all_of(digits_.begin(), digits_.end(), [](uint16_t d) { return d == 0; });
}

int CBigNumber::DigitAt(int position) const {
    // With scale 2 the digits 5, 2, 4 mean 4.25: position 0 gives index 2, the digit 4, and
    // position -1 gives index 1, the digit 2.
    const int index = position + scale_;
    if (index < 0 || index >= static_cast<int>(digits_.size())) {
        return 0;
    }
    return digits_[static_cast<size_t>(index)];
}

int CBigNumber::CompareMagnitude(const CBigNumber& other) const {
    const int high = std::max(HighestPosition(), other.HighestPosition());
    const int low = std::min(LowestPosition(), other.LowestPosition());
    for (int position = high; position >= low; --position) {
        const int mine = DigitAt(position);
        const int theirs = other.DigitAt(position);
        if (mine != theirs) {
            return mine > theirs ? 1 : -1;
        }
    }
    return 0;
}

void CBigNumber::TakeDigitsFrom(std::vector<uint16_t>& result, int low) {
    DropHighZeros(result);
    // Both callers pass a low at or below this number's lowest position, so the offset counts
    // surplus low digits. At scale 1, 1.5 plus 0.25 gives 5, 7, 1 from position -2; the offset is
    // 1 and 1.7 remains, cut and not rounded.
    const int offset = LowestPosition() - low;
    digits_.clear();
    if (offset < 0 || offset >= static_cast<int>(result.size())) {
        return;
    }
    digits_.assign(result.begin() + offset, result.end());
}

void CBigNumber::AddMagnitude(const CBigNumber& other) {
    const int low = std::min(LowestPosition(), other.LowestPosition());
    const int high = std::max(HighestPosition(), other.HighestPosition());
    std::vector<uint16_t> result;
    int carry = 0;
    for (int position = low; position <= high; ++position) {
        const int sum = DigitAt(position) + other.DigitAt(position) + carry;
        result.push_back(static_cast<uint16_t>(sum % 10));
        carry = sum / 10;
    }
    // Two digits and a carry make at most 9 + 9 + 1 = 19, so a carry left over can only be 1.
    if (carry != 0) {
        result.push_back(1);
    }
    TakeDigitsFrom(result, low);
}

// The minuend's magnitude must not be the smaller one, because a borrow left after the highest
// digit is ignored. For 12 - 5, 2 - 5 gives 7 with a borrow, then 1 - 0 - 1 gives 0, a high zero
// that TakeDigitsFrom trims.
void CBigNumber::SubtractMagnitude(const CBigNumber& minuend, const CBigNumber& subtrahend,
                                   bool resultNonNegative) {
    const int low = std::min(minuend.LowestPosition(), subtrahend.LowestPosition());
    const int high = std::max(minuend.HighestPosition(), subtrahend.HighestPosition());
    std::vector<uint16_t> result;
    int borrow = 0;
    for (int position = low; position <= high; ++position) {
        int difference = minuend.DigitAt(position) - subtrahend.DigitAt(position) - borrow;
        borrow = 0;
        if (difference < 0) {
            difference += 10;
            borrow = 1;
        }
        result.push_back(static_cast<uint16_t>(difference));
    }
    TakeDigitsFrom(result, low);
    nonNegative_ = resultNonNegative ? 1 : 0;
}

CBigNumber& CBigNumber::Add(const CBigNumber& other) {
    if (nonNegative_ != other.nonNegative_) {
        // 5 + (-3) becomes 5 - 3. Negating makes the signs match, so Subtract does not send the
        // work back here.
        return Subtract(other.Negate());
    }
    AddMagnitude(other);
    return *this;
}

CBigNumber& CBigNumber::Subtract(const CBigNumber& other) {
    // Only the digits go: -3 minus -3 leaves a zero still marked negative.
    if (Equals(other)) {
        digits_.clear();
        return *this;
    }
    if (nonNegative_ != other.nonNegative_) {
        return Add(other.Negate());
    }
    // Both of one sign: the larger magnitude is the minuend.
    const bool bothNonNegative = nonNegative_ != 0;
    // Of two negatives the lesser has the larger magnitude: -7 - (-3) works out 7 - 3 and stays
    // negative, -4. For 3 - 7 the operands swap and the sign flips, also giving -4.
    const bool thisIsMinuend = bothNonNegative ? Greater(other) : Less(other);
    const CBigNumber self(*this);
    if (thisIsMinuend) {
        SubtractMagnitude(self, other, bothNonNegative);
    } else {
        SubtractMagnitude(other, self, !bothNonNegative);
    }
    return *this;
}

CBigNumber& CBigNumber::Increment() {
    return Add(CBigNumber(1));
}

CBigNumber CBigNumber::PostIncrement() {
    CBigNumber old(*this);
    Increment();
    return old;
}

bool CBigNumber::Equals(const CBigNumber& other) const {
    if (nonNegative_ != other.nonNegative_) {
        return IsZero() && other.IsZero();
    }
    return CompareMagnitude(other) == 0;
}

bool CBigNumber::Greater(const CBigNumber& other) const {
    if (nonNegative_ != other.nonNegative_) {
        if (!IsZero()) {
            return nonNegative_ != 0;
        }
        return !other.IsZero() && nonNegative_ != 0;
    }
    const int magnitude = CompareMagnitude(other);
    return nonNegative_ != 0 ? magnitude > 0 : magnitude < 0;
}

bool CBigNumber::Less(const CBigNumber& other) const {
    return !Greater(other) && !Equals(other);
}

CBigNumber& CBigNumber::Rescale(int32_t scale) {
    if (scale > scale_) {
        digits_.insert(digits_.begin(), static_cast<size_t>(scale - scale_), 0);
    } else if (scale < scale_) {
        const size_t drop = std::min(digits_.size(), static_cast<size_t>(scale_ - scale));
        digits_.erase(digits_.begin(), digits_.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    scale_ = scale;
    return *this;
}

std::string CBigNumber::ToString() const {
    std::string text;
    const int high = std::max(HighestPosition(), 0);
    const int low = std::min(LowestPosition(), 0);
    for (int position = high; position >= low; --position) {
        if (position == -1) {
            text.push_back('.');
        }
        text.push_back(static_cast<char>('0' + DigitAt(position)));
    }
    // Leading zeros above the units are not written.
    size_t first = text.find_first_not_of('0');
    // Reached only when no fraction was written: in "0.00" the search stops at the point, so a
    // zero of scale 2 prints as 0.00.
    if (first == std::string::npos) {
        return "0";
    }
    if (text[first] == '.') {
        first -= 1;
    }
    const bool negative = nonNegative_ == 0 && !IsZero();
    return std::string(negative ? "-" : "") + text.substr(first);
}

}  // namespace Foundation
