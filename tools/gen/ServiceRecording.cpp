// Records a transmitted service as a dump file.
#include "ServiceRecording.h"

#include "Pacing.h"

namespace ttx::gen {

static_assert(sizeof(Packet) == kPacketSize, "a vector of packets is a frame of rows");

bool RecordFields(CServiceTransmitter& transmitter, int64_t fields, uint32_t firstStamp, CDumpWriter& writer) {
  if (!writer.WriteHeader()) return false;
  std::vector<Packet> packets;
  uint32_t stamp = firstStamp;
  for (int64_t field = 0; field < fields; ++field) {
    transmitter.NextField(packets);
    // Packet is a plain array of kPacketSize bytes, as asserted above, so the vector's storage
    // reads as consecutive rows for WriteRecord.
    const auto* rows = reinterpret_cast<const uint8_t(*)[kPacketSize]>(packets.data());
    if (!writer.WriteRecord(stamp, static_cast<int>(packets.size()), rows)) return false;
    // uint32_t arithmetic wraps through zero, as the header promises.
    stamp += tools::kFieldMilliseconds;
  }
  return true;
}

}  // namespace ttx::gen
