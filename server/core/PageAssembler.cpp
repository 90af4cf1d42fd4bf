// Page assembly.
//
// Implementation notes.  A header first ends pages: every page started in
// serial mode (in magazine order), then the page of its own magazine.  So
// in parallel transmission a header ends only its own magazine's page, and
// any header ends a serial page.  A header with bad page-address bytes ends
// pages but starts none; a time-filling header (page 0xFF) only updates the
// rolling header.  Rows keep the first copy received after the header.  A
// data packet whose slot is filled is a repeat: when the slot after it is
// filled too, the transmission has restarted without a header and the page
// is abandoned; otherwise the repeat is dropped.
#include "PageAssembler.h"

#include <bit>
#include <cstring>

namespace ttx {
namespace {

constexpr int kDisplayRowsCounted = 24;  // row 25 alone does not make a page
constexpr int kHeaderTextStart = 10;

bool InProgress(const PageBuffer& buffer) { return !IsRowEmpty(buffer.page.Header); }

// Every row of the buffer to its cleared contents.
void ClearAll(PageBuffer& buffer) {
  ClearPageRecord(buffer.page);
  buffer.serial = false;
  buffer.displayWritten = 0;
  buffer.dataWritten = 0;
}

// The same, writing only the rows the masks name: hot, once per page.
void Clear(PageBuffer& buffer) {
  PageRecord& page = buffer.page;
  ClearHeaderRow(page.Header);
  for (uint32_t rows = buffer.displayWritten; rows != 0; rows &= rows - 1) {
    ClearDisplayRow(page.Display[std::countr_zero(rows)]);
  }
  for (uint64_t slots = buffer.dataWritten; slots != 0; slots &= slots - 1) {
    std::memset(DataSlot(page, std::countr_zero(slots)), 0, kPacketSize);
  }
  buffer.serial = false;
  buffer.displayWritten = 0;
  buffer.dataWritten = 0;
}

bool HasDisplayRows(const PageRecord& page) {
  for (int r = 0; r < kDisplayRowsCounted; ++r) {
    if (!IsRowEmpty(page.Display[r])) return true;
  }
  return false;
}

// X/26 codes 0-15 are slots 0-15; X/27 codes 0-15 slots 16-31 (FastText, then
// Data2); X/28 codes 0-15 slots 32-47.
int DataSlotOf(int packetNumber, int designationCode) {
  return (packetNumber - 26) * 16 + designationCode;
}

bool IsDataPacketValid(int packetNumber, int designationCode, const uint8_t* packet) {
  if (packetNumber == 27 && designationCode < kFastTextRows) return IsLinkPacketValid(packet);
  return IsTripletPacketValid(packet);
}

}  // namespace

CPageAssembler::CPageAssembler() { Reset(); }

void CPageAssembler::Reset() {
  for (PageBuffer& buffer : m_buffers) ClearAll(buffer);
  for (auto& row : m_headerRows) ClearHeaderRow(row);
}

void CPageAssembler::ProcessPacket(const uint8_t* packet, IAssemblyOutput& out) {
  if (!IsAddressValid(packet)) return;
  const int magazine = PacketMagazine(packet);
  const int number = PacketNumber(packet);
  if (number == 0) {
    OnHeader(magazine, packet, out);
  } else if (number <= kDisplayRows) {
    OnDisplayRow(magazine, number, packet);
  } else {
    int error = 0;
    const int code = DesignationCode(packet, &error);
    if (error) return;
    if (number <= 28) {
      OnDataPacket(magazine, number, code, packet);
    } else if (number >= 30) {
      out.ServiceData(magazine, number, code, packet);
    }
    // X/29 (magazine-related data) is not used.
  }
}

void CPageAssembler::OnHeader(int magazine, const uint8_t* packet, IAssemblyOutput& out) {
  for (PageBuffer& buffer : m_buffers) {
    if (buffer.serial) Commit(buffer, out);
  }
  PageBuffer& own = m_buffers[magazine];
  Commit(own, out);

  if (!IsHeaderValid(packet)) return;
  UpdateRollingHeader(magazine, packet, out);
  if (HeaderPageNumber(packet) == 0xFF) return;

  // The buffer is clear: Commit cleared it, or it held no page.
  std::memcpy(own.page.Header, packet, kPacketSize);
  own.serial = m_forceSerial || HeaderHasControl(packet, Control::C11);
}

void CPageAssembler::UpdateRollingHeader(int magazine, const uint8_t* packet,
                                         IAssemblyOutput& out) {
  if (HeaderHasControl(packet, Control::C9) || HeaderHasControl(packet, Control::C7)) return;
  const bool serial = m_forceSerial || HeaderHasControl(packet, Control::C11);
  m_serialHeader = serial;
  uint8_t* row = m_headerRows[serial ? 0 : magazine];
  std::memcpy(row, packet, kHeaderTextStart);
  // Hot, once per header: each parity-good text byte, as HeaderTextByte
  // gives it, replaces the stored one; eight bytes at a time.
  static_assert((kPacketSize - kHeaderTextStart) % 8 == 0);
  for (int i = kHeaderTextStart; i < kPacketSize; i += 8) {
    uint64_t received, stored;
    std::memcpy(&received, packet + i, sizeof received);
    std::memcpy(&stored, row + i, sizeof stored);
    const uint64_t good = OddParityMask(received);
    stored = (stored & ~good) | (HeaderTextBytes(received) & good);
    std::memcpy(row + i, &stored, sizeof stored);
  }
  out.HeaderChanged(serial ? kSerialSlot : magazine);
}

void CPageAssembler::OnDisplayRow(int magazine, int row, const uint8_t* packet) {
  PageBuffer& buffer = m_buffers[magazine];
  if (!InProgress(buffer)) return;
  uint8_t* slot = buffer.page.Display[row - 1];
  if (IsRowEmpty(slot)) {
    std::memcpy(slot, packet, kPacketSize);
    buffer.displayWritten |= 1u << (row - 1);
  }
}

void CPageAssembler::OnDataPacket(int magazine, int packetNumber, int designationCode,
                                  const uint8_t* packet) {
  PageBuffer& buffer = m_buffers[magazine];
  if (!InProgress(buffer)) return;
  if (!IsDataPacketValid(packetNumber, designationCode, packet)) return;
  const int index = DataSlotOf(packetNumber, designationCode);
  uint8_t* slot = DataSlot(buffer.page, index);
  if (IsRowEmpty(slot)) {
    std::memcpy(slot, packet, kPacketSize);
    buffer.dataWritten |= uint64_t{1} << index;
  } else if (index + 1 < kDataSlots && !IsRowEmpty(DataSlot(buffer.page, index + 1))) {
    Clear(buffer);
  }
}

void CPageAssembler::Commit(PageBuffer& buffer, IAssemblyOutput& out) {
  if (!InProgress(buffer)) return;
  if (HasDisplayRows(buffer.page)) out.CommitPage(buffer.page);
  Clear(buffer);
}

void CPageAssembler::CopyHeaderRow(int magazine, uint8_t* row) const {
  std::memcpy(row, m_headerRows[m_serialHeader ? 0 : magazine], kPacketSize);
}

}  // namespace ttx
