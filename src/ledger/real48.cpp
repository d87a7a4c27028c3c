/*
 * Converts values to and from the 6-byte real. narrowToReal48 rounds a long double to 40
 * significant bits within the format's range, and encodeReal48 and decodeReal48 move an already
 * narrowed value to and from its six bytes. FloatError records which floating point fault stopped
 * the work.
 */
#include "ledger/real48.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kova {

FloatError::FloatError(Kind kind)
    : std::runtime_error(kind == Kind::InvalidOperation ? "Invalid floating point operation"
                         : kind == Kind::DivisionByZero ? "Floating point division by zero"
                                                        : "Floating point overflow"),
      kind_(kind) {}

namespace detail {
void throwNotFinite(double x) {
  // Any non-finite value that is not NaN is an infinity, which is reported as overflow.
  throw FloatError(std::isnan(x) ? FloatError::Kind::InvalidOperation : FloatError::Kind::Overflow);
}

void throwOverflow() { throw FloatError(FloatError::Kind::Overflow); }
}  // namespace detail

namespace {
// The smallest magnitude kept (2^-128) and the first magnitude refused (2^127); only the portable
// narrowing reads these.
const long double kMin = std::ldexp(1.0L, -128);
const long double kLimit = std::ldexp(1.0L, 127);
}  // namespace

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
// x87 extended precision: a 64-bit significand with an explicit leading bit, then a 15-bit
// exponent biased by 16383 and the sign.  Narrowing works on those bits directly.
long double narrowToReal48(long double x) {
  uint64_t significand;
  uint16_t signExponent;
  std::memcpy(&significand, &x, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
  int exponent = signExponent & 0x7FFF;
  if (exponent == 0x7FFF) {
    // The x87 significand has an explicit leading bit, so after shifting that bit out, any bit
    // still set marks a NaN; an infinity has only the top bit.
    if (significand << 1) throw FloatError(FloatError::Kind::InvalidOperation);  // NaN
    throw FloatError(FloatError::Kind::Overflow);                                 // infinity
  }
  if (significand == 0 || exponent == 0) return 0.0L;  // zero, or far below 2^-128
  // Keeps the top 40 of the 64 significand bits and adds bit 23, the first dropped bit. The sign
  // is held apart, so a halfway value rounds away from zero.
  uint64_t kept = (significand >> 24) + ((significand >> 23) & 1);
  // Forty one-bits plus 1 give 2^40. Shifting right leaves 2^39 as the new leading bit, and the
  // exponent grows by one.
  if (kept >> 40) {  // the rounding carried out of the top
    kept >>= 1;
    ++exponent;
  }
  const int unbiased = exponent - 16383;
  if (unbiased >= 127) throw FloatError(FloatError::Kind::Overflow);
  // Values below 2^-128 become +0, with the sign dropped.
  if (unbiased < -128) return 0.0L;
  significand = kept << 24;
  signExponent = static_cast<uint16_t>((signExponent & 0x8000) | exponent);
  long double r = 0;
  std::memcpy(&r, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&r) + 8, &signExponent, 2);
  return r;
}
#else
long double narrowToReal48(long double x) {
  if (std::isnan(x)) throw FloatError(FloatError::Kind::InvalidOperation);
  if (x == 0) return 0.0L;
  const long double magnitude = std::fabs(x);
  if (magnitude >= kLimit) throw FloatError(FloatError::Kind::Overflow);
  int e = 0;
  const long double m = std::frexp(magnitude, &e);  // magnitude = m × 2^e, m in [0.5, 1)
  const long double scaled = std::ldexp(m, 40);     // in [2^39, 2^40)
  long double kept = std::floor(scaled);
  // Rounding is done on the magnitude, so a half rounds away from zero.
  if (scaled - kept >= 0.5L) kept += 1;  // the next bit is 1
  const long double r = std::ldexp(kept, e - 40);
  // Checked again because rounding can carry up: a magnitude just under 2^127 can round to kept =
  // 2^40, which is exactly 2^127.
  if (r >= kLimit) throw FloatError(FloatError::Kind::Overflow);
  if (r < kMin) return 0.0L;
  return std::signbit(x) ? -r : r;
}
#endif

void encodeReal48(long double x, unsigned char out[6]) {
  // Zero is stored as six zero bytes, which decodeReal48 recognises by the zero exponent byte.
  for (int i = 0; i < 6; ++i) out[i] = 0;
  if (x == 0) return;
  int e = 0;
  const long double m = std::frexp(std::fabs(x), &e);  // m in [0.5, 1): value = 1.f × 2^(e-1)
  // ldexp(m, 40) lies in [2^39, 2^40). It is exact only if x already has at most 40 significant
  // bits.
  const uint64_t bits = static_cast<uint64_t>(std::ldexp(m, 40));  // 40 bits, top one implied
  const uint64_t fraction = bits & ((uint64_t{1} << 39) - 1);
  // For 1.0, frexp gives m = 0.5 and e = 1, so the exponent byte is 129, bits is 2^39 and the
  // fraction is 0.
  out[0] = static_cast<unsigned char>(e - 1 + 129);
  // The fraction is stored low byte first. Its top bit is clear, so bit 7 of byte 5 is left free
  // for the sign.
  for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<unsigned char>(fraction >> (8 * i));
  if (std::signbit(x)) out[5] |= 0x80;
}

long double decodeReal48(const unsigned char in[6]) {
  if (in[0] == 0) return 0.0L;
  uint64_t fraction = 0;
  for (int i = 0; i < 5; ++i) fraction |= static_cast<uint64_t>(in[1 + i]) << (8 * i);
  const bool negative = (fraction >> 39) & 1;
  fraction &= (uint64_t{1} << 39) - 1;
  // Restores the implied bit. For bytes 129,0,0,0,0,0 this gives 2^39 × 2^(129-129-39) = 1.
  const long double v = std::ldexp(static_cast<long double>(fraction | (uint64_t{1} << 39)), in[0] - 129 - 39);
  return negative ? -v : v;
}

}  // namespace kova
