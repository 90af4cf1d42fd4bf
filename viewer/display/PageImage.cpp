// The page window's pictures.
#include "PageImage.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "GdiCanvas.h"
#include "PageBitmapRenderer.h"
#include "ResourceString.h"
#include "ViewerIds.h"

namespace ttx::display {

namespace {

constexpr COLORREF kFieldHighlight = RGB(0x00, 0xFF, 0x00);
constexpr COLORREF kFieldNormal = RGB(0xFF, 0xFF, 0xFF);

// Takes the bitmap out of a medium filled by RenderToBitmap.
com::CBitmap TakeBitmap(STGMEDIUM& medium) {
  // The handle is moved out and the medium's cleared, so the medium no longer refers to it. Any
  // other medium type gives an empty bitmap.
  if (medium.tymed != TYMED_GDI) return com::CBitmap();
  return com::CBitmap(std::exchange(medium.hBitmap, nullptr));
}

// Copies width x height pixels from the bitmap's top left through a memory DC compatible with
// `dc`. Nothing is drawn when no DC can be made.
void Blit(HDC dc, int x, int y, HBITMAP bitmap, int width, int height) {
  com::CCreatedDc source(CreateCompatibleDC(dc));
  if (!source) return;
  com::CSelection selection(source.Get(), bitmap);
  BitBlt(dc, x, y, width, height, source.Get(), 0, 0, SRCCOPY);
}

std::wstring FieldText(const PageNumberField& field) {
  // OneDigit and TwoDigits show the digits typed so far. Address, and any other form, shows the
  // magazine and page.
  switch (field.form) {
    case PageNumberField::Form::OneDigit:
      return ui::FormatResourceString(IDS_ENTRY_ONE, field.digits.c_str());
    case PageNumberField::Form::TwoDigits:
      return ui::FormatResourceString(IDS_ENTRY_TWO, field.digits.c_str());
    case PageNumberField::Form::Address:
      break;
  }
  return ui::FormatResourceString(IDS_ENTRY_NONE, field.magazine, field.page);
}

}  // namespace

bool CPageImage::Render(const PageRecord& page, int32_t width, int32_t height, const std::wstring& fontName,
                        bool reveal, CFlashList& flashes, PageLinkSink* links) {
  // The old bitmap goes first, so a failed render leaves the image empty.
  Drop();
  CPageBitmapRenderer renderer;
  renderer.FontName = fontName;
  renderer.Reveal = reveal;
  STGMEDIUM medium{};
  if (FAILED(renderer.RenderToBitmap(page, kPageCells, width, height, &flashes, links, &medium))) {
    // On failure the flash list is cleared, so no cells of the old image flash.
    flashes.Clear();
    return false;
  }
  m_bitmap = TakeBitmap(medium);
  // The size is kept even if the medium held no bitmap; Empty then reports it.
  m_size = {width, height};
  return !Empty();
}

void CPageImage::DrawPage(HDC dc, int x, int y) const {
  if (!Empty()) Blit(dc, x, y, m_bitmap.Get(), m_size.cx, m_size.cy);
}

void CPageImage::DrawPageNumberField(HDC dc, int x, int y, int32_t width, int32_t height,
                                     const PageNumberField& field, const std::wstring& fontName) {
  const PixelRect box = PageNumberFieldRect(width, height);
  if (box.Width() <= 0 || box.Height() <= 0) return;
  // A quarter of the box width per character: a box 80 pixels wide gives 20-pixel columns.
  const int32_t columnWidth = box.Width() / 4;
  LOGFONTW logFont = CGdiCanvas::CellLogFont(fontName, box.Height(), columnWidth, box.Height());
  com::CFont font(CreateFontIndirectW(&logFont));
  if (!font) return;
  com::CSelection selection(dc, font.Get());
  const RECT rect{x + box.left, y + box.top, x + box.right, y + box.bottom};
  // Black fill first; the text is then drawn with a transparent background on it.
  com::FillSolidRect(dc, rect, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, field.highlighted ? kFieldHighlight : kFieldNormal);
  const std::wstring text = FieldText(field);
  // ETO_CLIPPED keeps the text inside the box.
  ExtTextOutW(dc, rect.left, rect.top, ETO_CLIPPED, &rect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

void CPageImage::DrawRollingHeader(HDC dc, int x, int y, int32_t width, int32_t height, const uint8_t* header,
                                   const std::wstring& fontName) {
  // Full width, and the height of one of the kDisplayRows rows.
  DrawHeaderCells(dc, x, y, PixelRect{0, 0, width, height / kDisplayRows}, header, kHeaderCells, fontName);
}

void CPageImage::DrawLiveClock(HDC dc, int x, int y, int32_t width, int32_t height, const uint8_t* header,
                               const std::wstring& fontName) {
  DrawHeaderCells(dc, x, y, LiveClockRect(width, height), header, kClockCells, fontName);
}

void CPageImage::DrawHeaderCells(HDC dc, int x, int y, const PixelRect& box, const uint8_t* header,
                                 CellRange range, const std::wstring& fontName) {
  if (box.Width() <= 0 || box.Height() <= 0) return;
  // A cleared record with only the header row filled, so nothing but the header's cells is drawn.
  // `header` must hold kPacketSize bytes.
  auto page = std::make_unique<PageRecord>();
  ClearPageRecord(*page);
  std::copy(header, header + kPacketSize, page->Header);
  CPageBitmapRenderer renderer;
  renderer.FontName = fontName;
  renderer.ShowUnboxed = true;  // the header and the clock ignore boxing
  STGMEDIUM medium{};
  if (FAILED(renderer.RenderToBitmap(*page, range, box.Width(), box.Height(), &medium))) return;
  const com::CBitmap bitmap = TakeBitmap(medium);
  // The bitmap lands at the box's offset within the image at (x, y).
  if (bitmap) Blit(dc, x + box.left, y + box.top, bitmap.Get(), box.Width(), box.Height());
}

}  // namespace ttx::display
