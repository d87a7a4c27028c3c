// CRC-32C (Castagnoli), used to recognise torn journal entries and to tell which bytes a file
// region holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

uint32_t crc32c(uint32_t crc, const void* data, size_t n);

// The CRC-32C (from 0) of each of `count` consecutive pieces of `length` bytes starting at data,
// into out[0..count).  Faster than one call per piece: the pieces are computed side by side.
void crc32cPieces(const void* data, size_t length, size_t count, uint32_t* out);

}  // namespace px
