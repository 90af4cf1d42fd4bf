// Page assembly: turns the packet stream into completed pages, one page under
// assembly per magazine, and keeps the rolling header row of each magazine.
//
// Hot path: ProcessPacket runs once per received packet.  It allocates
// nothing, takes no lock and does a constant amount of work (a commit is
// handed to the output and costs what the output costs; clearing the buffer
// after it costs the rows the page used).  Not thread-safe: the owner
// serialises every call.
#pragma once

#include <cstdint>

#include "PacketCoding.h"
#include "PageRecord.h"

namespace ttx {

// Where the assembler hands what it produces.  Called from inside
// ProcessPacket, in packet order.
class IAssemblyOutput {
 public:
  // A page has ended and has at least one of display rows 1-24; its buffer is
  // cleared when this returns.
  virtual void CommitPage(const PageRecord& page) = 0;
  // The rolling header row of magazine `slot` (0-7), or of the serial slot
  // when `slot` is kSerialSlot, was rewritten.
  virtual void HeaderChanged(int slot) = 0;
  // A packet 30 or 31 with a good address and designation code, not yet
  // checked any further.
  virtual void ServiceData(int magazine, int packetNumber, int designationCode,
                           const uint8_t* packet) = 0;

 protected:
  ~IAssemblyOutput() = default;
};

// The page under assembly in one magazine.  A page is in progress while the
// header row is not empty.  `serial`: the page was started by a header with
// C11 set (or while every page is taken as serial), so any header ends it.
// The written masks say which rows were copied in since the buffer was last
// cleared (bit r - 1 for display row r, bit n for data slot n); every other
// display and data row holds its cleared contents, so clearing the buffer
// clears the header and those rows only.
struct PageBuffer {
  PageRecord page;
  bool serial;
  uint32_t displayWritten;
  uint64_t dataWritten;
};

class CPageAssembler {
 public:
  static constexpr int kSerialSlot = -1;

  // Starts cleared.
  CPageAssembler();

  // Every page buffer and rolling header row cleared; pages in progress are
  // lost.
  void Reset();

  // "Force Serial": every page is taken as serially transmitted.
  void SetForceSerial(bool on) { m_forceSerial = on; }

  // Files one 42-byte packet.  Packets beyond correction where it matters are
  // dropped; nothing here reads outside the packet.
  void ProcessPacket(const uint8_t* packet, IAssemblyOutput& out);

  // Copies the rolling header row of `magazine` (MUST be 0-7), or of the
  // serial slot when the last header stored was serial, to `row` (42 bytes).
  void CopyHeaderRow(int magazine, uint8_t* row) const;

 private:
  void OnHeader(int magazine, const uint8_t* packet, IAssemblyOutput& out);
  void UpdateRollingHeader(int magazine, const uint8_t* packet, IAssemblyOutput& out);
  void OnDisplayRow(int magazine, int row, const uint8_t* packet);
  void OnDataPacket(int magazine, int packetNumber, int designationCode, const uint8_t* packet);
  void Commit(PageBuffer& buffer, IAssemblyOutput& out);

  PageBuffer m_buffers[8];
  // Rolling header rows by magazine; serial headers go to slot 0.  Bytes
  // 0-9 as received, 10-41 parity-stripped with mosaic colours as spaces.
  uint8_t m_headerRows[8][kPacketSize];
  bool m_serialHeader = false;  // the last header stored was serial
  bool m_forceSerial = false;
};

}  // namespace ttx
