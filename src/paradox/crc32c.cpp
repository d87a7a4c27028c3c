/*
 * Computes CRC-32C with the SSE4.2 CRC instruction on x86-64 when the processor has it, and with a
 * table one byte at a time otherwise; each entry point checks for the instruction once and keeps
 * the answer. crc32c() inverts the value before and after the core loops, so a CRC can be
 * continued across calls. crc32cPieces() starts each piece's CRC from 0.
 */
#include "paradox/crc32c.h"

#include <cstring>

namespace px {
namespace {

struct Table {
  uint32_t t[256];
  Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Each entry is the byte's remainder after eight shift-and-xor steps taken least significant
      // bit first, so the loop below can consume one byte per step.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      t[i] = c;
    }
  }
};

uint32_t crcPortable(uint32_t crc, const unsigned char* p, size_t n) {
  static const Table table;
  while (n--) crc = table.t[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t crcHardware(uint32_t crc, const unsigned char* p, size_t n) {
  uint64_t c = crc;
  while (n >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    c = __builtin_ia32_crc32di(c, v);
    p += 8;
    n -= 8;
  }
  // The 64-bit instruction leaves the CRC in the low 32 bits, so dropping the top half loses
  // nothing; the last 0-7 bytes go one at a time.
  uint32_t c32 = static_cast<uint32_t>(c);
  while (n--) c32 = __builtin_ia32_crc32qi(c32, *p++);
  return c32;
}

// Four pieces at a time: the CRC instruction takes several cycles to deliver its result but can
// start a new one every cycle, so independent pieces run side by side.
__attribute__((target("sse4.2"))) void crcPiecesHardware(const unsigned char* p, size_t length, size_t count,
                                                          uint32_t* out) {
  size_t i = 0;
  // Groups of four run only when the length is a multiple of eight; otherwise, and for the last
  // count % 4 pieces, crcHardware handles each piece. With count 10 and length 4096, pieces 0-7
  // run in two groups and pieces 8 and 9 singly.
  for (; i + 4 <= count && length % 8 == 0; i += 4) {
    const unsigned char* a = p + i * length;
    const unsigned char* b = a + length;
    const unsigned char* c = b + length;
    const unsigned char* d = c + length;
    uint64_t ca = 0xFFFFFFFFu, cb = 0xFFFFFFFFu, cc = 0xFFFFFFFFu, cd = 0xFFFFFFFFu;
    for (size_t at = 0; at < length; at += 8) {
      uint64_t va, vb, vc, vd;
      std::memcpy(&va, a + at, 8);
      std::memcpy(&vb, b + at, 8);
      std::memcpy(&vc, c + at, 8);
      std::memcpy(&vd, d + at, 8);
      ca = __builtin_ia32_crc32di(ca, va);
      cb = __builtin_ia32_crc32di(cb, vb);
      cc = __builtin_ia32_crc32di(cc, vc);
      cd = __builtin_ia32_crc32di(cd, vd);
    }
    // Starting from all ones and inverting at the end gives the same value as crc32c(0, piece).
    out[i] = ~static_cast<uint32_t>(ca);
    out[i + 1] = ~static_cast<uint32_t>(cb);
    out[i + 2] = ~static_cast<uint32_t>(cc);
    out[i + 3] = ~static_cast<uint32_t>(cd);
  }
  for (; i < count; ++i) out[i] = ~crcHardware(0xFFFFFFFFu, p + i * length, length);
}
#endif

}  // namespace

void crc32cPieces(const void* data, size_t length, size_t count, uint32_t* out) {
  auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  static const bool hw = __builtin_cpu_supports("sse4.2");
  if (hw) {
    crcPiecesHardware(p, length, count, out);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) out[i] = ~crcPortable(0xFFFFFFFFu, p + i * length, length);
}

uint32_t crc32c(uint32_t crc, const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  crc = ~crc;
#if defined(__x86_64__)
  static const bool hw = __builtin_cpu_supports("sse4.2");
  crc = hw ? crcHardware(crc, p, n) : crcPortable(crc, p, n);
#else
  crc = crcPortable(crc, p, n);
#endif
  return ~crc;
}

}  // namespace px
