// The caller's buffers of one call (see CommandBuffers.h).
#include "CommandBuffers.h"

#include <cstring>

namespace ttx::driver {

CCommandBuffers::CCommandBuffers(const DIOCParams& params)
    : m_in(static_cast<const uint8_t*>(params.lpvInBuffer)),
      m_inSize(params.lpvInBuffer ? params.cbInBuffer : 0),
      m_out(static_cast<uint8_t*>(params.lpvOutBuffer)),
      m_outSize(params.lpvOutBuffer ? params.cbOutBuffer : 0) {}

bool CCommandBuffers::ReadInput(uint32_t count, uint32_t* words) const {
  // Widening to 64 bits keeps count * 4 from wrapping before it is compared with the input size.
  if (count > kInputWords || uint64_t{count} * 4 > m_inSize) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = m_in + 4 * i;
    // Bytes are read little-endian: 01 02 03 04 gives 0x04030201.
    words[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  return true;
}

bool CCommandBuffers::PutWord(uint64_t offset, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return PutBytes(offset, bytes, sizeof bytes);
}

bool CCommandBuffers::PutBytes(uint64_t offset, const uint8_t* data, uint32_t size) {
  // An offset past the end fails even when size is 0, because offset + size is still checked.
  if (!OutputHolds(offset + size)) return false;
  // A zero-length write returns before memcpy, so a null output pointer never reaches it.
  if (size == 0) return true;
  std::memcpy(m_out + offset, data, size);
  return true;
}

}  // namespace ttx::driver
