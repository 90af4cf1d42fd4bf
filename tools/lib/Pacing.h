// How the tools pace the dump files they write: as a 625-line transmission,
// 50 fields a second, one record per field, stamps 20 ms apart.  A real
// inserter fills about 20 teletext lines per field.
#pragma once

#include <cstdint>

namespace ttx::tools {

inline constexpr int kFieldsPerSecond = 50;
inline constexpr uint32_t kFieldMilliseconds = 1000 / kFieldsPerSecond;
inline constexpr int kDefaultPacketsPerField = 20;

}  // namespace ttx::tools
