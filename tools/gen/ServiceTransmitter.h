// Puts a generated service on air, field by field, as an inserter does, and
// keeps a log of what a receiver can have received whole.
//
// Parallel transmission (the default): each magazine sends its own pages in
// turn and the magazines' packets are interleaved, so a page ends at the
// next header of its own magazine.  Serial transmission (C11 set in every
// header): one page at a time across all magazines, so every header ends
// the page before it.  A magazine's cycle ends with a time-filling header
// (page 0xFF), and so does every newsflash and subtitle page, so that they
// end at once instead of at the next page.  A subtitle caption is inserted
// every kCaptionFields fields, in its magazine between two pages.  Packet
// 8/30 format 1 goes out in the first field of every second.
//
// Known simplification: rows may follow their header within the same field.
// A real inserter leaves a field after a header so that decoders can clear
// the page; no receiver of ours needs that pause.
#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "Pacing.h"
#include "ServiceModel.h"

namespace ttx::gen {

inline constexpr int kCaptionFields = 150;  // 3 s at 50 fields a second

struct TransmitterOptions {
  bool serial = false;
  int packetsPerField = tools::kDefaultPacketsPerField;  // 1 or more
  int64_t startTime = 0;                                 // UTC seconds at the first field
};

// A subpage as the cache files it: magazine 0-7, page number, subpage index
// (subpage number - 1, but 0 for numbers 0 and 1).
struct SubPageKey {
  int magazine = 0;
  int page = 0;
  int subPageIndex = 0;
  auto operator<=>(const SubPageKey&) const = default;
};

// The latest whole transmission of a subpage: its header was followed by
// all its packets and then by a header that ended it.
struct SentSubPage {
  Packet header{};
  std::vector<Packet> packets;  // its packets between the two headers, in order
  int transmissions = 0;        // whole transmissions so far
};

class CServiceTransmitter {
 public:
  // `service` MUST outlive the transmitter.  Pages without subpages are
  // not sent.
  CServiceTransmitter(const Service& service, const TransmitterOptions& options);

  // Replaces `packets` with the next field: options.packetsPerField packets.
  void NextField(std::vector<Packet>& packets);

  int64_t FieldsSent() const { return m_field; }

  // Every subpage sent whole so far, with its latest whole transmission.
  const std::map<SubPageKey, SentSubPage>& Delivered() const { return m_delivered; }

 private:
  // What a stream sends next: a header, built when it goes out so that its
  // clock shows the time of its field, or a packet of the page before it.
  struct Item {
    std::optional<HeaderFields> header;
    Packet packet{};
  };
  // One magazine in parallel transmission; every magazine in serial.
  struct Stream {
    int magazine = 0;                   // whose time-filling headers it sends when idle
    std::vector<const Page*> rotation;  // pages in the order they are sent
    size_t next = 0;                    // position in the rotation
    std::deque<Item> queue;
    std::optional<SubPageKey> openKey;  // the page a later header will end
    SentSubPage open;
  };

  void Refill(Stream& stream);
  void Queue(Stream& stream, const Page& page, const SubPage& subpage);
  void QueueFiller(Stream& stream, int magazine);
  void QueueHeader(Stream& stream, HeaderFields fields);  // adds C11 in serial transmission
  Packet Emit(Stream& stream, const Item& item);
  int64_t Now() const;

  const Service& m_service;
  TransmitterOptions m_options;
  std::vector<Stream> m_streams;
  size_t m_nextStream = 0;
  std::map<const Page*, size_t> m_nextSubPage;  // rotation position per page
  const Page* m_subtitles = nullptr;
  size_t m_subtitleStream = 0;
  size_t m_nextCaption = 0;
  int64_t m_nextCaptionField = 0;
  int64_t m_field = 0;
  std::map<SubPageKey, SentSubPage> m_delivered;
};

}  // namespace ttx::gen
