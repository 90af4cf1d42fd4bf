// Owners of GDI handles: each deletes or releases what it holds when it ends,
// and a selection puts the DC's previous object back.  Declare a selection
// after the object it selects, so that the object is deselected before it is
// deleted.  Also the solid fill that needs no brush object at all, and the
// metrics of a face on the screen.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace ttx::com {

// A font, brush or bitmap, deleted at the end unless detached.
template <class Handle>
class CGdiObject {
 public:
  CGdiObject() = default;
  explicit CGdiObject(Handle handle) : m_handle(handle) {}
  CGdiObject(CGdiObject&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  CGdiObject& operator=(CGdiObject&& other) noexcept {
    std::swap(m_handle, other.m_handle);
    return *this;
  }
  ~CGdiObject() {
    if (m_handle) DeleteObject(m_handle);
  }

  Handle Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  // Hands the handle to the caller, who then owns it.
  Handle Detach() { return std::exchange(m_handle, nullptr); }

 private:
  Handle m_handle = nullptr;
};

using CFont = CGdiObject<HFONT>;
using CBitmap = CGdiObject<HBITMAP>;

// A device context made with CreateDC or CreateCompatibleDC, deleted at the end.
class CCreatedDc {
 public:
  explicit CCreatedDc(HDC dc) : m_dc(dc) {}
  CCreatedDc(const CCreatedDc&) = delete;
  CCreatedDc& operator=(const CCreatedDc&) = delete;
  ~CCreatedDc() {
    if (m_dc) DeleteDC(m_dc);
  }

  HDC Get() const { return m_dc; }
  explicit operator bool() const { return m_dc != nullptr; }

 private:
  HDC m_dc;
};

// The DC of a window (its client area), released at the end.
class CWindowDc {
 public:
  explicit CWindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  CWindowDc(const CWindowDc&) = delete;
  CWindowDc& operator=(const CWindowDc&) = delete;
  ~CWindowDc() {
    if (m_dc) ReleaseDC(m_window, m_dc);
  }

  HDC Get() const { return m_dc; }
  explicit operator bool() const { return m_dc != nullptr; }

 private:
  HWND m_window;
  HDC m_dc;
};

// Selects `object` into `dc` for the lifetime of the selection.
class CSelection {
 public:
  CSelection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
  CSelection(const CSelection&) = delete;
  CSelection& operator=(const CSelection&) = delete;
  ~CSelection() {
    if (m_previous && m_previous != HGDI_ERROR) SelectObject(m_dc, m_previous);
  }

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

// Fills `rect` with `colour` through the DC's own brush colour, so that
// filling many small rectangles creates and deletes no brush.
inline void FillSolidRect(HDC dc, const RECT& rect, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// The metrics of `faceName` at `pointSize` points on the screen (the face
// GDI matches when the name is not installed).
inline TEXTMETRICW ScreenFontMetrics(const std::wstring& faceName, int pointSize) {
  CWindowDc screen(nullptr);
  LOGFONTW face{};
  face.lfHeight = -MulDiv(pointSize, GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
  faceName.copy(face.lfFaceName, LF_FACESIZE - 1);
  CFont font(CreateFontIndirectW(&face));
  CSelection selection(screen.Get(), font.Get());
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen.Get(), &metrics);
  return metrics;
}

}  // namespace ttx::com
