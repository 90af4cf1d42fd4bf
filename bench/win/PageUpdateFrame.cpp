// The page-update frame of the measurements (see PageUpdateFrame.h).
#include "PageUpdateFrame.h"

#include <cstdio>
#include <cstring>

#include "PacketBuilder.h"

// The 41-byte buffer holds up to 40 characters plus the terminator snprintf writes.
std::vector<BYTE> PageUpdateFrame(int serial) {
  using namespace ttx::gen;
  char text[41];
  std::snprintf(text, sizeof(text), "UPDATE %d", serial);
  const Packet packets[kPageUpdateRows] = {HeaderPacket({1, 0x00, 0, 0, 0}, "NOTIFY"), DisplayRowPacket(1, 1, text),
                                           HeaderPacket({1, kTimeFillingPage, 0, 0, 0}, "NOTIFY")};
  // sizeof(packets) is three Packet objects: 126 bytes if each is the 42-byte packet the header
  // describes.
  std::vector<BYTE> frame(sizeof(packets));
  std::memcpy(frame.data(), packets, sizeof(packets));
  return frame;
}
