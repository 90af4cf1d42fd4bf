// A favourite page and its value in the registry.
#include "FavoriteItem.h"

#include <cstdio>

#include "FavoriteFolder.h"

namespace ttx {

namespace {

constexpr size_t kPackedSize = 4;

// Byte 0 is the lowest, the order LittleEndianBytes writes. The caller must pass at least four
// bytes, as Load does.
uint32_t ReadLittleEndian(const std::vector<uint8_t>& bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

std::vector<uint8_t> LittleEndianBytes(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

}  // namespace

CFavoriteItem::CFavoriteItem(std::wstring name, const PageAddress& address)
    : m_name(std::move(name)), m_address(address) {
  // A favourite never keeps a page file's name, even when the given address has one.
  m_address.FileName.clear();
}

bool CFavoriteItem::Load(IFavoriteKey& key, const std::wstring& name) {
  m_name = name;
  const std::optional<FavoriteValue> value = key.ReadValue(name);
  // On failure the name is already changed, but the address and value type keep their earlier
  // values.
  if (!value || value->Data.size() != kPackedSize) return false;
  m_address = UnpackPageAddress(ReadLittleEndian(value->Data));
  m_valueType = value->Type;
  return true;
}

void CFavoriteItem::Save(IFavoriteKey& key) const {
  key.WriteValue({m_name, m_valueType, LittleEndianBytes(PackedAddress())});
}

bool CFavoriteItem::Contains(const CFavoriteItem& node) const {
  // Walks up the parent links from `node`; a root's null parent ends the walk.
  for (const CFavoriteItem* step = &node; step; step = step->Parent()) {
    if (step == this) return true;
  }
  return false;
}

std::wstring FavoritePageText(const PageAddress& address) {
  wchar_t text[16] = {};
  // The magazine from DisplayMagazine, then the page as two hex digits: magazine 1, page 0x00
  // gives "100".
  std::swprintf(text, sizeof text / sizeof text[0], L"%d%02x", DisplayMagazine(address.Magazine),
                unsigned{address.Page});
  return text;
}

PageAddress FavoriteAddress(const PageAddress& shown, int16_t currentStation) {
  PageAddress address = shown;
  // Only a channel equal to `currentStation` is replaced; any other station is stored as it is.
  if (address.Channel == currentStation) address.Channel = kCurrentStation;
  address.SubPage = 0;
  address.FileName.clear();
  return address;
}

}  // namespace ttx
