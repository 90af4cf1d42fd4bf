// The link base class: hit test, drawing, focus and reference count.
#include "LinkItem.h"

#include "SpacingAttributes.h"

namespace ttx {

namespace {

constexpr int32_t kUnderlineRise = 2;   // the underline's top, above the bottom edge
constexpr int32_t kFocusMargin = 1;     // the focus rectangle around the link
constexpr int32_t kInvalidMargin = 2;   // what SetFocus repaints around it

// Moves every edge outward by `by` pixels.
PixelRect Grow(const PixelRect& rect, int32_t by) {
  return {rect.left - by, rect.top - by, rect.right + by, rect.bottom + by};
}

}  // namespace

PixelRect OffsetRect(const PixelRect& rect, int32_t dx, int32_t dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Left and top are inclusive, right and bottom exclusive.
bool CLinkItem::HitTest(int32_t x, int32_t y) const {
  return x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom;
}

void CLinkItem::SetPosition(const PixelRect& rect, int colour) {
  m_rect = rect;
  m_colour = colour;
}

bool CLinkItem::Activate(LinkWindow&) { return false; }

LinkMatch CLinkItem::Detect(const uint8_t*, int) { return {}; }

void CLinkItem::Draw(LinkPainter& painter, int32_t dx, int32_t dy) const {
  if (!m_hover && !m_focused) return;
  const PixelRect moved = OffsetRect(m_rect, dx, dy);
  // A colour index outside the table is drawn with entry 7.
  const auto index = static_cast<size_t>(m_colour);
  const ttx::Colour colour = index < kTeletextColours.size() ? kTeletextColours[index] : kTeletextColours[7];
  // The underline is one pixel high, two pixels above the bottom edge: with bottom 30 it covers y
  // = 28 only.
  painter.FillRect({moved.left, moved.bottom - kUnderlineRise, moved.right, moved.bottom - kUnderlineRise + 1}, colour);
  if (m_focused) painter.DrawFocusRect(Grow(moved, kFocusMargin));
}

void CLinkItem::Offset(int32_t dx, int32_t dy) { m_rect = OffsetRect(m_rect, dx, dy); }

std::optional<LinkMenuEntry> CLinkItem::MenuEntry() const { return std::nullopt; }

void CLinkItem::SetFocus(LinkWindow& window, int32_t dx, int32_t dy, bool focused) {
  m_focused = focused;
  // The repainted area is 2 pixels larger than the rectangle, so it covers the focus rectangle,
  // which lies 1 pixel out.
  window.Invalidate(Grow(OffsetRect(m_rect, dx, dy), kInvalidMargin));
}

// fetch_add returns the old count, so 1 is added to report the new one.
uint32_t CLinkItem::AddRef() { return m_refCount.fetch_add(1) + 1; }

uint32_t CLinkItem::Release() {
  // The new count is kept locally, because after `delete this` no member may be read.
  const uint32_t count = m_refCount.fetch_sub(1) - 1;
  if (count == 0) delete this;
  return count;
}

}  // namespace ttx
