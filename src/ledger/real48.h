// The 6-byte real: 40 significant bits, a sign and an 8-bit exponent biased by 129.  The running
// values of a recalculation pass are held in it.
#pragma once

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

// The six bytes of the 6-byte real holding `x` (which must be representable, as narrowToReal48
// returns it): exponent byte first, then the fraction from its low byte, sign in the top bit of
// the last byte.
void encodeReal48(long double x, unsigned char out[6]);
long double decodeReal48(const unsigned char in[6]);

}  // namespace kova
