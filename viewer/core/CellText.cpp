// CellRangeText and SpellOutFractions.
//
// The attribute walk is the renderer's (ApplyAttribute), so mosaic mode and
// concealment follow exactly what the screen shows.  Blast-through capitals
// in mosaic mode are drawn as letters but copied as spaces: the line is
// the text of the page, and a mosaic picture with letters in it is not.
#include "CellText.h"

#include <utility>

#include "CharacterSets.h"
#include "SpacingAttributes.h"

namespace ttx {
namespace {

constexpr int kFirstDisplayByte = 2;
constexpr int kColumns = 40;
constexpr int kBarCode = 0x60;

bool IsValidRange(CellRange range) {
  return range.FirstRow <= range.LastRow && range.LastRow < kDisplayRows && range.FirstColumn >= kFirstDisplayByte &&
         range.FirstColumn <= range.LastColumn && range.LastColumn < kPacketSize;
}

// One row of the range as text, its attributes walked from byte 2 (byte 10
// on the header).
class RowText {
 public:
  RowText(const PageRecord& page, int row, const RenderSettings& settings, const EnhancementTable& enhancements)
      : m_bytes(RecordRow(page, row)),
        m_row(row),
        m_settings(settings),
        m_enhancements(enhancements),
        m_nationalOption(HeaderNationalOption(page.Header)),
        m_state(RowStartAttributes(settings)) {}

  void AppendTo(std::u16string& text, CellRange range) {
    const int first = m_row == 0 ? kFirstHeaderTextByte : kFirstDisplayByte;
    for (int p = first; p < range.FirstColumn; ++p) {
      if (Code(p) < kFirstCharacterCode) ApplyAttribute(m_state, Code(p), m_settings);
    }
    for (int p = range.FirstColumn; p <= range.LastColumn; ++p) text += Character(p);
    text += u"\r\n";
  }

 private:
  int Code(int p) const { return m_bytes[p] & 0x7F; }

  char16_t Character(int p) {
    if (m_row == 0 && p < kFirstHeaderTextByte) return u' ';
    const int code = Code(p);
    if (code < kFirstCharacterCode) {
      ApplyAttribute(m_state, code, m_settings);
      return u' ';
    }
    if (m_state.mosaic || m_state.concealed || code == kBarCode) return u' ';
    const char16_t replacement = m_enhancements[static_cast<size_t>(m_row * kColumns + p - kFirstDisplayByte)];
    if (replacement > u' ') return replacement;
    return MapCharacter(m_nationalOption, code, m_settings.alternateCharacterSet);
  }

  const uint8_t* const m_bytes;
  const int m_row;
  const RenderSettings& m_settings;
  const EnhancementTable& m_enhancements;
  const int m_nationalOption;
  AttributeState m_state;
};

}  // namespace

std::u16string CellRangeText(const PageRecord& page, CellRange range, const RenderSettings& settings) {
  std::u16string text;
  if (!IsValidRange(range)) return text;
  const EnhancementTable enhancements = BuildEnhancementTable(page, settings.alternateCharacterSet);
  bool covered = false;  // the row above was a double-height row
  for (int row = range.FirstRow; row <= range.LastRow; ++row) {
    if (std::exchange(covered, false) || IsRowSuppressed(page, row)) continue;
    covered = HasDoubleHeightCode(page, row);
    RowText(page, row, settings, enhancements).AppendTo(text, range);
  }
  return text;
}

std::string SpellOutFractions(std::string_view ansi) {
  std::string text;
  text.reserve(ansi.size());
  for (const char c : ansi) {
    switch (static_cast<unsigned char>(c)) {
      case 0xBC: text += ".25"; break;
      case 0xBD: text += ".50"; break;
      case 0xBE: text += ".75"; break;
      default: text += c; break;
    }
  }
  return text;
}

}  // namespace ttx
