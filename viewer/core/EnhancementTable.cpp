// The X/26 replacement characters of a page (BuildEnhancementTable): the
// column triplets that place a G0 or G2 character, at the row the last row
// triplet set.  Only the characters are taken: full-row colours, diacritical
// marks and every other enhancement of the packets are left alone, and the
// designation codes are not examined, so the packets are read in record
// order with the current row carried from one to the next.
#include "CharacterSets.h"
#include "PacketCoding.h"
#include "PageRenderer.h"

namespace ttx {
namespace {

constexpr int kColumns = 40;
constexpr int kFirstRowAddress = 40;  // address 40 names row 24, 41-63 name rows 1-23
constexpr int kLastRow = 24;

enum RowMode : int { kFullRowColour = 0x01, kSetActivePosition = 0x04, kTermination = 0x1F };
enum ColumnMode : int { kG0Character = 0x09, kG2Character = 0x0F, kFirstDiacritical = 0x10 };

// The character a column triplet places, or 0 for none.
char16_t PlacedCharacter(int mode, int data, const CharacterSelection& sets) {
  if (data < 0x20) return 0;
  if (mode == kG2Character) return G2Character(sets.g2, data);
  if (mode == kG0Character || mode >= kFirstDiacritical) return G0Character(sets.g0, data);
  return 0;
}

// Reads one packet's triplets into `table`; `row` is the current row.
void ReadPacket(const uint8_t* packet, const CharacterSelection& sets, EnhancementTable& table, int& row) {
  for (int t = 0; t < kTripletsPerPacket; ++t) {
    const int32_t triplet = Hamming2418Decode(packet, 3 + 3 * t);  // uncorrectable: 0, ignored
    const int address = TripletAddress(triplet), mode = TripletModeBits(triplet);
    if (address >= kFirstRowAddress) {
      if (mode == kTermination) return;
      if (mode == kFullRowColour || mode == kSetActivePosition) {
        row = address == kFirstRowAddress ? kLastRow : address - kFirstRowAddress;
      }
      continue;
    }
    if (const char16_t c = PlacedCharacter(mode, TripletData(triplet), sets)) {
      table[static_cast<size_t>(row * kColumns + address)] = c;
    }
  }
}

}  // namespace

EnhancementTable BuildEnhancementTable(const PageRecord& page, bool alternateCharacterSet) {
  EnhancementTable table{};
  const CharacterSelection sets = SelectCharacterSet(HeaderNationalOption(page.Header), alternateCharacterSet);
  int row = 0;
  for (const auto& packet : page.Data1) {
    if (IsRowEmpty(packet)) break;
    ReadPacket(packet, sets, table, row);
  }
  return table;
}

}  // namespace ttx
