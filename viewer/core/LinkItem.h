// CLinkItem: one link of a shown page - its hot rectangle, underline colour,
// keyboard focus and mouse-over flags - and the two small interfaces through
// which a link reaches the window that shows it.  Portable: the page window
// implements LinkWindow and LinkPainter over its HWND and device context.
//
// Links are reference counted (interlocked) and delete themselves on the
// last Release; a new link starts at a count of 1.  Rectangles are in page
// coordinates (origin at the top-left corner of the drawn page, before the
// window's margins); left and top are inclusive, right and bottom not.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "PageCanvas.h"
#include "PageRecord.h"

namespace ttx {

// What activating or focusing a link does to the window showing it.
class LinkWindow {
 public:
  virtual ~LinkWindow() = default;
  // Posts WM_TT_GOTOPAGE with `packedAddress` (PackPageAddress) to the window.
  virtual void PostGotoPage(uint32_t packedAddress) = 0;
  // Opens the user's mail program on a message to `address`.
  virtual void OpenMail(const std::string& address) = 0;
  // Opens the user's browser at `url`.
  virtual void OpenWebAddress(const std::string& url) = 0;
  // Offers to dial `number`; MAY run a modal loop, during which the page
  // and its links can change.
  virtual void Dial(const std::string& number) = 0;
  // Invalidates `rect` (client coordinates) without erasing.
  virtual void Invalidate(const PixelRect& rect) = 0;
};

// Where a link draws its underline and focus rectangle (client coordinates).
class LinkPainter {
 public:
  virtual ~LinkPainter() = default;
  virtual void FillRect(const PixelRect& rect, Colour colour) = 0;
  virtual void DrawFocusRect(const PixelRect& rect) = 0;
};

// The context-menu item of a link: the caption's verb and what it names.
enum class LinkMenuVerb { GoToPage, SendEmail, Visit, Dial };
struct LinkMenuEntry {
  LinkMenuVerb verb;
  std::string subject;   // the address, URL or number; empty for a page
  uint8_t magazine = 0;  // GoToPage: 0-7, 0 = magazine 8
  uint8_t page = 0;      // GoToPage: two BCD digits
};

// A link found by a detector in a text row: it starts at byte `start` and is
// `length` bytes long (0 = nothing found).
struct LinkMatch {
  int start = 0;
  int length = 0;
};

class CLinkItem {
 public:
  CLinkItem(const CLinkItem&) = delete;
  CLinkItem& operator=(const CLinkItem&) = delete;

  const PixelRect& Rect() const { return m_rect; }
  int Colour() const { return m_colour; }
  bool Focused() const { return m_focused; }
  bool Hover() const { return m_hover; }
  void SetHover(bool hover) { m_hover = hover; }

  // True when the point lies in Rect.
  virtual bool HitTest(int32_t x, int32_t y) const;
  // `colour` is a teletext colour index 0-7 (others draw as white).
  virtual void SetPosition(const PixelRect& rect, int colour);
  // Performs the link; true when the link is one that acts.
  virtual bool Activate(LinkWindow& window);
  // The detector: looks for a link of this class at byte `position` of
  // `row` (kPacketSize decoded bytes) and keeps what it found.  The match
  // MAY start before `position`; it never reaches past the row.
  virtual LinkMatch Detect(const uint8_t* row, int position);
  // The underline while hovered or focused, and the focus rectangle, with
  // Rect moved by (dx, dy).
  virtual void Draw(LinkPainter& painter, int32_t dx, int32_t dy) const;
  virtual void Offset(int32_t dx, int32_t dy);
  // The item the link adds to the context menu; none for the base.
  virtual std::optional<LinkMenuEntry> MenuEntry() const;
  // Stores the focus and invalidates Rect moved by (dx, dy) and grown by 2
  // pixels, for the focus rectangle.
  virtual void SetFocus(LinkWindow& window, int32_t dx, int32_t dy, bool focused);

  uint32_t AddRef();
  // Deletes the link when the count reaches 0; returns the new count.
  uint32_t Release();

 protected:
  CLinkItem() = default;
  virtual ~CLinkItem() = default;

 private:
  PixelRect m_rect;
  int m_colour = 7;
  bool m_focused = false;
  std::atomic<uint32_t> m_refCount{1};
  bool m_hover = false;
};

// Rect moved by (dx, dy).
PixelRect OffsetRect(const PixelRect& rect, int32_t dx, int32_t dy);

}  // namespace ttx
