// Records a transmitted service as a dump file, paced like a real
// transmission: one record per field, stamps kFieldMilliseconds apart.
#pragma once

#include <cstdint>

#include "DumpFile.h"
#include "ServiceTransmitter.h"

namespace ttx::gen {

// Writes the file header, then `fields` fields of `transmitter`, stamped
// from `firstStamp` on (wrapping through zero like a tick count).  false,
// with writer.Fault() saying why, when writing fails.
bool RecordFields(CServiceTransmitter& transmitter, int64_t fields, uint32_t firstStamp, CDumpWriter& writer);

}  // namespace ttx::gen
