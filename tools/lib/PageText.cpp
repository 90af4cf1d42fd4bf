// A page record as readable text.
#include "PageText.h"

#include <array>

namespace ttx::tools {
namespace {

// The 13 codes a national option subset replaces in the G0 Latin set.
constexpr std::array<uint8_t, 13> kSubsetCodes = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E,
                                                  0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

enum Subset : int8_t {
  kNoSubset = -1,
  kEnglish,
  kGerman,
  kSwedish,  // Swedish/Finnish/Hungarian
  kItalian,
  kFrench,
  kSpanish,  // Portuguese/Spanish
  kTurkish,
  kSerbian,  // Serbian/Croatian/Slovenian
  kCzech,    // Czech/Slovak
  kRumanian,
};

// Characters of each subset, in the order of kSubsetCodes.
constexpr char32_t kSubsets[][13] = {
    /* English */ {0x00A3, 0x0024, 0x0040, 0x2190, 0x00BD, 0x2192, 0x2191, 0x0023, 0x2014, 0x00BC, 0x2551, 0x00BE,
                   0x00F7},
    /* German */ {0x0023, 0x0024, 0x00A7, 0x00C4, 0x00D6, 0x00DC, 0x005E, 0x005F, 0x00B0, 0x00E4, 0x00F6, 0x00FC,
                  0x00DF},
    /* Swedish */ {0x0023, 0x00A4, 0x00C9, 0x00C4, 0x00D6, 0x00C5, 0x00DC, 0x005F, 0x00E9, 0x00E4, 0x00F6, 0x00E5,
                   0x00FC},
    /* Italian */ {0x00A3, 0x0024, 0x00E9, 0x00B0, 0x00E7, 0x2192, 0x2191, 0x0023, 0x00F9, 0x00E0, 0x00F2, 0x00E8,
                   0x00EC},
    /* French */ {0x00E9, 0x00EF, 0x00E0, 0x00EB, 0x00EA, 0x00F9, 0x00EE, 0x0023, 0x00E8, 0x00E2, 0x00F4, 0x00FB,
                  0x00E7},
    /* Spanish */ {0x00E7, 0x0024, 0x00A1, 0x00E1, 0x00E9, 0x00ED, 0x00F3, 0x00FA, 0x00BF, 0x00FC, 0x00F1, 0x00E8,
                   0x00E0},
    /* Turkish */ {0x20A4, 0x011F, 0x0130, 0x015E, 0x00D6, 0x00C7, 0x00DC, 0x011E, 0x0131, 0x015F, 0x00F6, 0x00E7,
                   0x00FC},
    /* Serbian */ {0x0023, 0x0024, 0x010C, 0x0106, 0x017D, 0x0110, 0x0160, 0x00EB, 0x010D, 0x0107, 0x017E, 0x0111,
                   0x0161},
    /* Czech */ {0x0023, 0x016F, 0x010D, 0x0165, 0x017E, 0x00FD, 0x00ED, 0x0159, 0x00E9, 0x00E1, 0x011B, 0x00FA,
                 0x0161},
    /* Rumanian */ {0x0023, 0x00A4, 0x0162, 0x00C2, 0x015E, 0x0102, 0x00CE, 0x0131, 0x0163, 0x00E2, 0x015F, 0x0103,
                    0x00EE},
};

struct CharacterSet {
  Subset subset;
  bool greek;  // G0 Greek instead of G0 Latin
};

// By national option, for the normal and the alternate column.
constexpr CharacterSet kNormalSets[8] = {{kEnglish, false}, {kGerman, false},  {kSwedish, false}, {kItalian, false},
                                         {kFrench, false},  {kSpanish, false}, {kTurkish, false}, {kNoSubset, true}};
constexpr CharacterSet kAlternateSets[8] = {{kEnglish, false}, {kGerman, false}, {kSwedish, false}, {kItalian, false},
                                            {kFrench, false},  {kSerbian, false}, {kCzech, false},  {kRumanian, false}};

char32_t LatinCharacter(int code) { return code == 0x24 ? U'\u00A4' : static_cast<char32_t>(code); }

char32_t GreekCharacter(int code) {
  switch (code) {
    case 0x3C: return U'\u00AB';
    case 0x3E: return U'\u00BB';
    case 0x3F: return U'\u037E';
    case 0x7F: return 0x7F;
    default: break;
  }
  return code < 0x40 ? static_cast<char32_t>(code) : static_cast<char32_t>(0x0390 + (code - 0x40));
}

// Code 0x7F of the G0 sets is a solid block in teletext fonts; as text it
// would be DEL, a control character, so it is written as a black square.
constexpr char32_t kSolidBlock = U'\u25A0';

bool IsMosaicCode(int code) { return code < 0x40 || code > 0x5F; }  // 0x40-0x5F stay letters

// Cells first .. first+count-1 of a row: attributes followed from the start
// of the cells, as on a row of its own.
void AppendCells(std::string& out, const uint8_t* row, int first, int count, int option,
                 const PageTextOptions& options) {
  bool mosaicMode = false;
  bool concealed = false;
  for (int p = first; p < first + count; ++p) {
    const int c = row[p] & 0x7F;
    if (c < 0x20) {
      if (c <= 0x07) mosaicMode = false;                          // alpha colour
      else if (c >= 0x11 && c <= 0x17) mosaicMode = true;         // mosaic colour
      else if (c == 0x18 && !options.reveal) concealed = true;    // conceal, to the end of the row
      out += ' ';
    } else if (concealed) {
      out += ' ';
    } else if (mosaicMode && IsMosaicCode(c)) {
      if (c == 0x20) out += ' ';  // the one mosaic without a sixel set
      else AppendUtf8(out, options.mosaic);
    } else {
      const char32_t character = TextCharacter(option, options.alternateSet, c);
      AppendUtf8(out, character == 0x7F ? kSolidBlock : character);
    }
  }
}

void TrimRight(std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

void AppendLine(std::string& out, int rowNumber, std::string text, const PageTextOptions& options) {
  if (options.rowNumbers) {
    const char prefix[] = {static_cast<char>('0' + rowNumber / 10), static_cast<char>('0' + rowNumber % 10), ' ',
                           0};
    text.insert(0, prefix);
  }
  TrimRight(text);
  out += text;
  out += '\n';
}

}  // namespace

int NationalOption(const uint8_t* header) {
  const int bits = HeaderControl(header, 9);
  return (bits >> 1 & 1) << 2 | (bits >> 2 & 1) << 1 | (bits >> 3 & 1);
}

char32_t TextCharacter(int option, bool alternateSet, int code) {
  if (code < 0x20 || code > 0x7F) return U' ';
  const CharacterSet& set = (alternateSet ? kAlternateSets : kNormalSets)[option & 7];
  if (set.subset != kNoSubset) {
    for (size_t i = 0; i < kSubsetCodes.size(); ++i) {
      if (kSubsetCodes[i] == code) return kSubsets[set.subset][i];
    }
  }
  return set.greek ? GreekCharacter(code) : LatinCharacter(code);
}

std::string DisplayRowText(const uint8_t* row, int nationalOption, const PageTextOptions& options) {
  std::string text;
  if (IsRowEmpty(row)) return text;
  AppendCells(text, row, 2, kPacketSize - 2, nationalOption, options);
  TrimRight(text);
  return text;
}

std::string HeaderRowText(const uint8_t* header, const PageTextOptions& options) {
  if (IsRowEmpty(header)) return {};
  // Built by inserting the 'P': GCC 12 at -O3 warns falsely (-Wrestrict)
  // on assigning or prepending a literal here.
  std::string text = PageName(PacketMagazine(header), HeaderPageNumber(header));
  text.insert(text.begin(), 'P');
  text.resize(8, ' ');  // the eight cells of header bytes 2-9
  AppendCells(text, header, 10, kPacketSize - 10, NationalOption(header), options);
  TrimRight(text);
  return text;
}

std::string PageText(const PageRecord& page, const PageTextOptions& options) {
  constexpr int kShownRows = 24;  // rows 1-24; row 25 is not displayed
  const int option = NationalOption(page.Header);
  std::string out;
  AppendLine(out, 0, HeaderRowText(page.Header, options), options);
  for (int row = 1; row <= kShownRows; ++row) {
    AppendLine(out, row, DisplayRowText(page.Display[row - 1], option, options), options);
  }
  return out;
}

bool ParsePageNumber(std::string_view text, int* magazine, int* page) {
  const auto hexDigit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (text.size() != 3 || text[0] < '1' || text[0] > '8') return false;
  const int tens = hexDigit(text[1]);
  const int units = hexDigit(text[2]);
  if (tens < 0 || units < 0) return false;
  *magazine = (text[0] - '0') & 7;
  *page = tens << 4 | units;
  return true;
}

std::string PageName(int magazine, int page) {
  static const char kHex[] = "0123456789ABCDEF";
  const int shown = (magazine & 7) == 0 ? 8 : magazine & 7;
  return {static_cast<char>('0' + shown), kHex[page >> 4 & 0xF], kHex[page & 0xF]};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace ttx::tools
