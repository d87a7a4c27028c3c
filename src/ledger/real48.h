// The 6-byte real: 40 significant bits, a sign and an 8-bit exponent biased by 129.  The running
// values of a recalculation pass are held in it.
#pragma once

#include <bit>
#include <cstdint>
#include <stdexcept>

namespace kova {

// A floating point fault of the recalculation; the message is the fault's own text.
class FloatError : public std::runtime_error {
 public:
  enum class Kind { InvalidOperation, DivisionByZero, Overflow };
  explicit FloatError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Narrows `x` to the 6-byte real and widens it back (exact).  Zero stays zero; otherwise the 40
// most significant bits are kept and one unit is added when the next bit is 1 (halfway rounds
// away from zero).  A result below 2^-128 in magnitude becomes +0; a magnitude of 2^127 or more,
// before or after rounding, throws FloatError(Overflow).  A NaN is an invalid operation.
long double narrowToReal48(long double x);

namespace detail {
[[noreturn]] void throwNotFinite(double x);  // NaN: invalid operation; infinity: overflow
[[noreturn]] void throwOverflow();
}  // namespace detail

// The same for a double, done on its bits: the pass narrows every carried value, and the
// long-double route costs a store-forwarding stall.  Adding half a unit of the 40th bit to the
// magnitude rounds half away from zero, and a carry out of the significand moves into the exponent.
inline double narrowToReal48(double x) {
  constexpr uint64_t kSign = uint64_t{1} << 63, kInfinity = uint64_t{0x7FF} << 52;
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  uint64_t magnitude = bits & ~kSign;
  if (magnitude >= kInfinity) detail::throwNotFinite(x);
  magnitude = (magnitude + (uint64_t{1} << 12)) & ~((uint64_t{1} << 13) - 1);  // 53 bits to 40
  const int unbiased = static_cast<int>(magnitude >> 52) - 1023;
  if (unbiased >= 127) detail::throwOverflow();
  if (unbiased < -128) return 0.0;  // zeros and subnormals too
  return std::bit_cast<double>((bits & kSign) | magnitude);
}

// The six bytes of the 6-byte real holding `x` (which must be representable, as narrowToReal48
// returns it): exponent byte first, then the fraction from its low byte, sign in the top bit of
// the last byte.
void encodeReal48(long double x, unsigned char out[6]);
long double decodeReal48(const unsigned char in[6]);

}  // namespace kova
