// The link collection: scanning a render, FastText, focus and hover.
#include "LinkCollection.h"

#include <algorithm>
#include <numeric>

#include "FastTextLinks.h"
#include "PacketCoding.h"

namespace ttx {

namespace {

// Row 24 is the prompt row: only FastText data is placed there, and rows below it are never
// scanned.
constexpr int kFastTextRow = 24;
// A link's colour starts as index 7 until a byte from 0x00 to 0x07 is seen in the row; that byte's
// value becomes the colour index.
constexpr int kWhiteIndex = 7;
constexpr uint8_t kLastColourCode = 0x07;
constexpr uint8_t kSpace = 0x20;
// Bytes before position 2 are neither scanned for links nor read for colour.
constexpr int kFirstRowByte = 2;

// A detector waiting for a match; a match keeps the link it made, and a
// fresh one of the class takes its place.
struct Probe {
  LinkFactory create;
  CLinkItem* link;
};

// Only links that no match took are released here; each matched link has already gone to m_links
// with its reference, and its probe holds a fresh link.
void ReleaseAll(std::vector<Probe>& probes) {
  for (Probe& probe : probes) probe.link->Release();
  probes.clear();
}

}  // namespace

CLinkCollection::CLinkCollection(std::vector<LinkFactory> detectors) : m_detectors(std::move(detectors)) {}

CLinkCollection::~CLinkCollection() { Clear(); }

// m_fastTextLinks holds no references of its own, so it is only emptied; m_indexLink is left as it
// is.
void CLinkCollection::Clear() {
  for (CLinkItem* link : m_links) link->Release();
  m_links.clear();
  m_fastTextLinks.clear();
  m_focusIndex = -1;
}

void CLinkCollection::PageRendered(const PageRecord& page, const PageRecord& decodedText, const EnhancementTable&,
                                   CellRange range, const CellGrid& grid) {
  Scan(page, decodedText, range, grid);
}

void CLinkCollection::Scan(const PageRecord& page, const PageRecord& decodedText, CellRange range,
                           const CellGrid& grid) {
  // Clearing first means that every early return below leaves no links.
  Clear();
  // Newsflash and subtitle pages carry no links.
  if (HeaderHasControl(page.Header, Control::C5) || HeaderHasControl(page.Header, Control::C6)) return;
  if (range.FirstRow >= kFastTextRow) return;
  const int lastRow = std::min<int>(range.LastRow, kFastTextRow);
  // y starts at the top of row FirstRow + 1, the sum of the heights of rows 0 to FirstRow; for
  // example, FirstRow 0 with rowHeights[0] = 20 gives y = 20.
  int32_t y = std::accumulate(grid.rowHeights.begin(), grid.rowHeights.begin() + range.FirstRow + 1, int32_t{0});
  // The header row is never scanned.
  for (int row = range.FirstRow + 1; row <= lastRow; ++row) {
    const int32_t height = grid.rowHeights[static_cast<size_t>(row)];
    if (row == kFastTextRow) {
      // The prompt row gets FastText links only when the packet row has content.
      if (!IsRowEmpty(page.FastText[0]))
        ParseFastText(decodedText.Display[row - 1], page.FastText[0], y, grid.columnWidths, height);
    } else {
      ScanText(decodedText.Display[row - 1], range, y, height, grid.columnWidths);
    }
    y += height;
  }
}

void CLinkCollection::ScanText(const uint8_t* row, CellRange range, int32_t y, int32_t height,
                               const std::array<int32_t, kPacketSize>& columnWidths) {
  if (m_detectors.empty()) return;
  // left[p]: the x of byte position p; positions outside the range are 0 wide.
  std::array<int32_t, kPacketSize + 1> left{};
  // Prefix sums of the column widths: with every width 12, left[3] = 36, so a match at byte 3 of
  // length 3 spans x from 36 to 72.
  for (size_t p = 0; p < kPacketSize; ++p) left[p + 1] = left[p] + columnWidths[p];
  const int firstColumn = std::max<int>(range.FirstColumn, kFirstRowByte);
  const int lastColumn = std::min<int>(range.LastColumn, kPacketSize - 1);

  // The colour in force at the first column comes from the bytes that lie before it, so a range
  // that starts mid-row still finds its colour.
  int colour = kWhiteIndex;
  for (int p = kFirstRowByte; p < firstColumn; ++p)
    if (row[p] <= kLastColourCode) colour = row[p];

  std::vector<Probe> probes;
  // Detectors are offered each byte in list order, and the first one that gives a valid match wins
  // that byte.
  for (LinkFactory create : m_detectors) probes.push_back({create, create()});
  for (int p = firstColumn; p <= lastColumn; ++p) {
    if (row[p] <= kLastColourCode) colour = row[p];
    // A space is passed over for detection, but only after it has been checked as a colour code.
    if (row[p] == kSpace) continue;
    for (Probe& probe : probes) {
      // A match that does not cover p, starts before the row, or runs past lastColumn is
      // discarded, and the next detector is tried.
      const LinkMatch match = probe.link->Detect(row, p);
      // A match covers p and lies in the range.
      if (match.length < 1 || match.start < 0 || match.start > p || match.start + match.length <= p ||
          match.start + match.length > lastColumn + 1)
        continue;
      const auto start = static_cast<size_t>(match.start);
      probe.link->SetPosition({left[start], y, left[start + static_cast<size_t>(match.length)], y + height}, colour);
      m_links.push_back(probe.link);
      probe.link = probe.create();
      // The column right after a match is passed over.
      p = match.start + match.length;
      break;
    }
  }
  ReleaseAll(probes);
}

void CLinkCollection::ParseFastText(const uint8_t* rowText, const uint8_t* packet, int32_t y,
                                    const std::array<int32_t, kPacketSize>& columnWidths, int32_t height) {
  const std::array<PageAddress, kLinkDescriptors> descriptors = DecodeLinkDescriptors(packet);
  const auto present = static_cast<size_t>(std::count_if(
      descriptors.begin(), descriptors.end(), [](const PageAddress& d) { return d.Page != kNoPart; }));
  if (present == 0) return;
  // The index link is replaced only by a packet with at least one descriptor, so pages without one
  // keep the previous index link.
  m_indexLink = descriptors[kIndexDescriptor];
  // The links take the descriptors by position, an empty one included.
  const std::vector<FastTextLabel> labels = CutFastTextLabels(rowText, present, y, columnWidths, height);
  for (size_t j = 0; j < labels.size(); ++j) {
    // The link's initial reference belongs to m_links; m_fastTextLinks shares the same pointer
    // without AddRef.
    CLinkFastText* link = CLinkFastText::Create(descriptors[j].Magazine, descriptors[j].Page, labels[j].label);
    link->SetPosition(labels[j].rect, labels[j].colour);
    m_links.push_back(link);
    m_fastTextLinks.push_back(link);
  }
}

// Links are checked in the order they were added (text rows top to bottom, then FastText), so
// where links overlap the earliest one wins.
int CLinkCollection::HitTest(int32_t x, int32_t y) const {
  for (size_t index = 0; index < m_links.size(); ++index)
    if (m_links[index]->HitTest(x, y)) return static_cast<int>(index);
  return -1;
}

bool CLinkCollection::Activate(LinkWindow& window, int index) {
  return Contains(index) && m_links[static_cast<size_t>(index)]->Activate(window);
}

bool CLinkCollection::ActivateFastText(LinkWindow& window, size_t index) {
  // The coloured keys reach here whatever the page: a link that is not
  // there does nothing.
  return index < m_fastTextLinks.size() && m_fastTextLinks[index]->Activate(window);
}

void CLinkCollection::DrawAll(LinkPainter& painter, int32_t dx, int32_t dy) const {
  for (const CLinkItem* link : m_links) link->Draw(painter, dx, dy);
}

std::optional<LinkMenuEntry> CLinkCollection::MenuEntry(int index) const {
  if (!Contains(index)) return std::nullopt;
  return m_links[static_cast<size_t>(index)]->MenuEntry();
}

void CLinkCollection::SetFocusIndex(LinkWindow& window, int32_t dx, int32_t dy, int index) {
  // The old focus is cleared before the new one is set, even when no links remain.
  if (Contains(m_focusIndex)) m_links[static_cast<size_t>(m_focusIndex)]->SetFocus(window, dx, dy, false);
  if (m_links.empty()) return;
  const int count = static_cast<int>(m_links.size());
  // The index wraps: with 3 links, 5 gives 2, and any negative index gives 2 (the last link).
  m_focusIndex = index < 0 ? count - 1 : index % count;
  m_links[static_cast<size_t>(m_focusIndex)]->SetFocus(window, dx, dy, true);
}

void CLinkCollection::SetHover(int index, bool hover) {
  if (Contains(index)) m_links[static_cast<size_t>(index)]->SetHover(hover);
}

void CLinkCollection::InvalidateLink(LinkWindow& window, int index, int32_t dx, int32_t dy) const {
  if (Contains(index)) window.Invalidate(OffsetRect(m_links[static_cast<size_t>(index)]->Rect(), dx, dy));
}

}  // namespace ttx
