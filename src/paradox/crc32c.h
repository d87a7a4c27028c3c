// CRC-32C (Castagnoli), used to recognise torn journal entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

uint32_t crc32c(uint32_t crc, const void* data, size_t n);

}  // namespace px
