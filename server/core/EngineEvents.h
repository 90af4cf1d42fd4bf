// The events the engine hands to the server's notification thread, and the
// 32-bit parameters they travel with.
//
// The engine never calls a client: it posts an event and the notification
// thread finds the sinks and calls them.  The COM layer implements
// ITeletextEvents with PostThreadMessage of the matching registered WM_TT_*
// message, so wParam and lParam are packed here exactly as those messages
// carry them.
#pragma once

#include <cstdint>

namespace ttx {

enum class EngineEvent : uint8_t {
  PageChanged,         // wParam packed page key (subpage index), lParam 0
  SubPageChanged,      // wParam packed page key (subpage index), lParam 0
  NumSubPagesChanged,  // wParam packed page key (subpage index), lParam 0
  HeaderChanged,       // wParam station (16 bits), lParam magazine 0-7 or -1 (serial)
  ServiceDataChanged,  // wParam packed service-data key, lParam 0
  SpecialAdvise,       // wParam packed page key (subpage NUMBER), lParam packed special
  AsyncChannelChange,  // wParam requested station (sign-extended), lParam 0
};

// Where the engine posts events.  Post is called on the packet thread and on
// client threads, often with the engine's cache lock held: it MUST NOT block,
// call back into the engine or call a client.  A post that fails is lost.
class ITeletextEvents {
 public:
  virtual void Post(EngineEvent event, uint32_t wParam, int32_t lParam) = 0;

 protected:
  ~ITeletextEvents() = default;
};

// ---- Packed parameters -------------------------------------------------------

// A page key as the page messages carry it.  Only the station's low byte
// travels, so notifications identify stations 0-255.
struct PackedPageKey {
  uint8_t station;
  uint8_t magazine;
  uint8_t page;
  uint8_t subPage;  // index for the page messages, number for SpecialAdvise
};

inline constexpr uint32_t PackPageKey(int station, int magazine, int page, int subPage) {
  return (static_cast<uint32_t>(station) & 0xFF) | (static_cast<uint32_t>(magazine) & 0xFF) << 8 |
         (static_cast<uint32_t>(page) & 0xFF) << 16 | (static_cast<uint32_t>(subPage) & 0xFF) << 24;
}

inline constexpr PackedPageKey UnpackPageKey(uint32_t wParam) {
  return {static_cast<uint8_t>(wParam), static_cast<uint8_t>(wParam >> 8),
          static_cast<uint8_t>(wParam >> 16), static_cast<uint8_t>(wParam >> 24)};
}

// Service data: station low byte | magazine << 8 | packet << 16 | designation code << 24.
struct PackedServiceDataKey {
  uint8_t station;
  uint8_t magazine;
  uint8_t packet;
  uint8_t designationCode;
};

inline constexpr uint32_t PackServiceDataKey(int station, int magazine, int packet,
                                             int designationCode) {
  return PackPageKey(station, magazine, packet, designationCode);
}

inline constexpr PackedServiceDataKey UnpackServiceDataKey(uint32_t wParam) {
  const PackedPageKey k = UnpackPageKey(wParam);
  return {k.station, k.magazine, k.page, k.subPage};
}

// Header: the station travels as 16 bits; lParam is the magazine, or -1 for a
// header of a serially transmitted page.
inline constexpr int32_t kSerialHeader = -1;

inline constexpr uint32_t PackHeaderStation(int16_t station) { return static_cast<uint16_t>(station); }
inline constexpr int16_t UnpackHeaderStation(uint32_t wParam) {
  return static_cast<int16_t>(static_cast<uint16_t>(wParam));
}

// Station request: the station sign-extended to 32 bits.
inline constexpr uint32_t PackRequestedStation(int16_t station) {
  return static_cast<uint32_t>(static_cast<int32_t>(station));
}
inline constexpr int16_t UnpackRequestedStation(uint32_t wParam) {
  return static_cast<int16_t>(static_cast<uint16_t>(wParam));
}

// Special pages: lParam = A | B << 8 | kind << 16.  The kinds are the bits of
// the type library's _SpecialAdvise flags.
enum class SpecialKind : uint8_t { None = 0, Epg = 1, Subtitle = 2, Newsflash = 4 };

struct SpecialPage {
  SpecialKind kind = SpecialKind::None;
  uint8_t a = 0;  // PDC row triplet: address field 40-63, or 0
  uint8_t b = 0;  // PDC row triplet: 7-bit data field, or 0
};

inline constexpr int32_t PackSpecial(const SpecialPage& special) {
  return static_cast<int32_t>(special.a | special.b << 8 | static_cast<int>(special.kind) << 16);
}

inline constexpr SpecialPage UnpackSpecial(int32_t lParam) {
  return {static_cast<SpecialKind>((lParam >> 16) & 0xFF), static_cast<uint8_t>(lParam & 0xFF),
          static_cast<uint8_t>((lParam >> 8) & 0xFF)};
}

}  // namespace ttx
