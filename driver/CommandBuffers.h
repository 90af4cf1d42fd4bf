// The caller's input and output buffers of one DeviceIoControl call.  Every
// read and write is checked against the sizes the caller gave, so no command
// reads or writes beyond them, whatever the caller claims.  Words are
// little-endian, as on the original platform.
#pragma once

#include <cstdint>

#include "LumiDrvCommands.h"

namespace ttx::driver {

// What a command answers: its result and the byte count the caller is told.
struct CommandAnswer {
  uint32_t result = kResultSuccess;
  uint32_t bytes = 0;  // 0 unless result is kResultSuccess
};

inline CommandAnswer Failed(uint32_t result) { return {result, 0}; }
inline CommandAnswer Answered(uint32_t bytes) { return {kResultSuccess, bytes}; }

class CCommandBuffers {
 public:
  explicit CCommandBuffers(const DIOCParams& params);

  // Reads the first `count` (at most kInputWords) words of the input block
  // into `words`; false, reading nothing, when the input is shorter.
  bool ReadInput(uint32_t count, uint32_t* words) const;

  // true when the output buffer holds `bytes`.
  bool OutputHolds(uint64_t bytes) const { return bytes <= m_outSize; }
  // Stores `value` at `offset` of the output; false, storing nothing, when
  // the word does not fit.
  bool PutWord(uint64_t offset, uint32_t value);
  bool PutBytes(uint64_t offset, const uint8_t* data, uint32_t size);

 private:
  const uint8_t* m_in;
  uint32_t m_inSize;
  uint8_t* m_out;
  uint32_t m_outSize;
};

}  // namespace ttx::driver
