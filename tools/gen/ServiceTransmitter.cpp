// Puts a generated service on air, field by field.
#include "ServiceTransmitter.h"

#include "BroadcastTime.h"
#include "Pacing.h"

namespace ttx::gen {

// In serial mode every page shares key 0, so one stream carries all magazines; otherwise each
// magazine gets a stream, in the order its first page appears. The subtitle page stays out of the
// rotations and is served by Refill on its own schedule.
CServiceTransmitter::CServiceTransmitter(const Service& service, const TransmitterOptions& options)
    : m_service(service), m_options(options) {
  // Streams in the order of the service's magazines; a page without
  // subpages has nothing to send.
  std::map<int, size_t> streamOfMagazine;
  for (const Page& page : service.pages) {
    if (page.subpages.empty()) continue;
    const int key = options.serial ? 0 : page.magazine;
    if (!streamOfMagazine.contains(key)) {
      streamOfMagazine[key] = m_streams.size();
      m_streams.emplace_back().magazine = page.magazine;
    }
    Stream& stream = m_streams[streamOfMagazine[key]];
    if (page.kind == PageKind::Subtitle) {
      m_subtitles = &page;
      m_subtitleStream = streamOfMagazine[key];
    } else {
      stream.rotation.push_back(&page);
    }
  }
  // With nothing to send, time-filling headers fill the fields.
  if (m_streams.empty()) m_streams.emplace_back();
}

void CServiceTransmitter::NextField(std::vector<Packet>& packets) {
  packets.clear();
  // Once per second of fields, starting at field 0, the 8/30 packet leads the field.
  if (m_field % tools::kFieldsPerSecond == 0) {
    const std::string status = m_service.station + " Teletext";
    packets.push_back(ServiceDataPacket({m_service.initialPage, m_service.networkId, Now(), status}));
  }
  // Streams take turns, one packet each: with two streams and 10 packets a field, an 8/30 field
  // carries 5 from the stream whose turn it is and 4 from the other, and the turn carries over to
  // the next field.
  while (packets.size() < static_cast<size_t>(m_options.packetsPerField)) {
    Stream& stream = m_streams[m_nextStream];
    m_nextStream = (m_nextStream + 1) % m_streams.size();
    // Every path of Refill queues at least one header, so front() below always has an item.
    if (stream.queue.empty()) Refill(stream);
    packets.push_back(Emit(stream, stream.queue.front()));
    stream.queue.pop_front();
  }
  ++m_field;
}

void CServiceTransmitter::Refill(Stream& stream) {
  // A due caption takes the subtitle stream's turn, followed by a filler header that ends it at
  // once; the next one is due kCaptionFields fields later, and meanwhile the rotation runs.
  if (m_subtitles != nullptr && &stream == &m_streams[m_subtitleStream] && m_field >= m_nextCaptionField) {
    Queue(stream, *m_subtitles, m_subtitles->subpages[m_nextCaption]);
    QueueFiller(stream, m_subtitles->magazine);
    m_nextCaption = (m_nextCaption + 1) % m_subtitles->subpages.size();
    m_nextCaptionField = m_field + kCaptionFields;
    return;
  }
  if (stream.rotation.empty()) {
    QueueFiller(stream, stream.magazine);
    return;
  }
  const Page& page = *stream.rotation[stream.next];
  // Each page's subpage position starts at 0 when its map entry is first made.
  size_t& position = m_nextSubPage[&page];
  Queue(stream, page, page.subpages[position]);
  position = (position + 1) % page.subpages.size();
  if (page.kind == PageKind::Newsflash) QueueFiller(stream, page.magazine);
  stream.next = (stream.next + 1) % stream.rotation.size();
  // After the rotation's last page, a filler header ends that page before the first page comes
  // round again.
  if (stream.next == 0) QueueFiller(stream, page.magazine);
}

void CServiceTransmitter::Queue(Stream& stream, const Page& page, const SubPage& subpage) {
  QueueHeader(stream, {page.magazine, page.page, subpage.subcode, page.controls, page.nationalOption});
  for (const Packet& packet : subpage.packets) stream.queue.push_back(Item{std::nullopt, packet});
}

void CServiceTransmitter::QueueFiller(Stream& stream, int magazine) {
  QueueHeader(stream, {magazine, kTimeFillingPage, kNoSubcode, 0, 0});
}

void CServiceTransmitter::QueueHeader(Stream& stream, HeaderFields fields) {
  if (m_options.serial) fields.controls |= ControlBit(Control::C11);
  stream.queue.push_back(Item{fields, {}});
}

Packet CServiceTransmitter::Emit(Stream& stream, const Item& item) {
  if (!item.header) {
    // Packets sent after a real page header are also kept as that subpage's sent copy.
    if (stream.openKey) stream.open.packets.push_back(item.packet);
    return item.packet;
  }
  const HeaderFields& fields = *item.header;
  // Station in yellow, page number, date, clock in yellow: 32 columns.
  const CivilTime now = CivilFromUnix(Now());
  std::string station = m_service.station;
  station.resize(kMaxStationLength, ' ');
  const std::string text = '\x03' + station + '\x07' + PageName(fields.magazine, fields.page) + ' ' +
                           HeaderDate(now) + '\x03' + HeaderClock(now);
  const Packet header = HeaderPacket(fields, text);

  // A header ends the page in progress of its stream: the page of its own
  // magazine in parallel transmission, whatever page it is in serial.
  if (stream.openKey) {
    // The delivered record keeps the latest copy of the subpage and counts how often it was sent.
    SentSubPage& sent = m_delivered[*stream.openKey];
    sent.header = stream.open.header;
    sent.packets = std::move(stream.open.packets);
    ++sent.transmissions;
    stream.openKey.reset();
  }
  // Time-filling headers only close a page; they open none.
  if (fields.page != kTimeFillingPage) {
    stream.openKey = SubPageKey{fields.magazine, fields.page, HeaderSubPageIndex(header.data())};
    stream.open = SentSubPage{header, {}, 0};
  }
  return header;
}

// Whole seconds since startTime: fields 0 to kFieldsPerSecond - 1 all give startTime.
int64_t CServiceTransmitter::Now() const { return m_options.startTime + m_field / tools::kFieldsPerSecond; }

}  // namespace ttx::gen
