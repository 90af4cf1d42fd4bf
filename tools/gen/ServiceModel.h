// The teletext service the generator puts on air, described so that tests
// can ask what was sent: every page with its header fields and the packets
// of each subpage exactly as transmitted after the header.
//
// The service has pages in all eight magazines, an index page X00 in each,
// pages with rotating subpages, FastText links (X/27/0) with a coloured
// prompt row 24, X/26 enhancement characters, a newsflash page (C5), a
// subtitle page (C6), an engineering page with a hexadecimal number (1A5),
// and magazines in different national option subsets
// (C12-C14).  It is built deterministically from a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PacketBuilder.h"

namespace ttx::gen {

enum class PageKind : uint8_t {
  Normal,     // in its magazine's rotation
  Newsflash,  // C5; in the rotation, ended at once by a time-filling header
  Subtitle,   // C6; out of the rotation, one caption per caption interval
  Engineering,  // the broadcaster's own, numbered so no one types it; in the rotation, no links
};

struct SubPage {
  uint16_t subcode = 0;
  // Every packet sent after the header, in order: X/27/0, X/26, then the
  // display rows that are not blank.
  std::vector<Packet> packets;
};

struct Page {
  int magazine = 0;  // 0-7 (0 is magazine 8)
  int page = 0;      // page number byte
  PageKind kind = PageKind::Normal;
  int nationalOption = 0;   // C12-C14 of every header of the page
  ControlSet controls = 0;  // header controls besides C11 and C12-C14
  // Normal and newsflash pages send their subpages in turn, one per
  // transmission; a subtitle page sends these captions in turn, all with
  // the same subcode, so a receiver keeps only the latest.
  std::vector<SubPage> subpages;
};

inline constexpr size_t kMaxStationLength = 7;  // room for it in the header row

struct ServiceOptions {
  uint64_t seed = 1;
  std::string station = "QORTEL";  // see IsValidStationName
};

struct Service {
  std::string station;
  std::vector<Page> pages;  // by magazine 1-7, then 8, and by page number
  PageLink initialPage;     // announced in 8/30
  uint16_t networkId = 0;
};

// The station names the header row can carry: 1-kMaxStationLength letters,
// digits, spaces, '.' and '-', characters every national subset shares.
bool IsValidStationName(const std::string& name);

// Builds the service; options.station MUST be valid.
Service BuildService(const ServiceOptions& options);

}  // namespace ttx::gen
