/*
 * Draws a page into a fresh display-compatible bitmap. RenderToBitmap creates a display DC, a
 * bitmap and a memory DC, selects the bitmap and runs a temporary CPageRenderer carrying this
 * object's font and reveal settings. It then hands the bitmap out in an STGMEDIUM. Render takes
 * the same path and then blits the finished bitmap to the target DC in one copy.
 */
#include "PageBitmapRenderer.h"

#include "GdiHandles.h"
#include "GdiPageRenderer.h"

namespace ttx::display {

namespace {

HRESULT LastGdiError() {
  const DWORD error = GetLastError();
  // Falls back to E_FAIL when GDI left no last error, since HRESULT_FROM_WIN32(0) would be S_OK
  // and a failure would read as success.
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT CPageBitmapRenderer::RenderToBitmap(const PageRecord& page, CellRange range, int32_t width,
                                            int32_t height, FlashList* flashes, PageLinkSink* links,
                                            STGMEDIUM* medium) const {
  // As the core does for a render it refuses: no cell of an earlier page
  // may flash on after a failure here either.
  if (flashes) flashes->Clear();
  if (!medium) return E_POINTER;
  *medium = STGMEDIUM{};
  medium->tymed = TYMED_NULL;
  if (width <= 0 || height <= 0) return E_INVALIDARG;

  com::CCreatedDc display(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
  if (!display) return LastGdiError();
  com::CBitmap bitmap(CreateCompatibleBitmap(display.Get(), width, height));
  com::CCreatedDc memory(CreateCompatibleDC(display.Get()));
  if (!bitmap || !memory) return LastGdiError();

  CPageRenderer renderer;
  renderer.FontName = FontName;
  renderer.Reveal = Reveal;
  renderer.ShowUnboxed = ShowUnboxed;
  bool drawn = false;
  {
    com::CSelection selection(memory.Get(), bitmap.Get());
    drawn = renderer.Render(memory.Get(), page, range, width, height, flashes, links);
  }
  if (!drawn) return E_INVALIDARG;

  medium->tymed = TYMED_GDI;
  // Detach stops the local wrapper from deleting the bitmap, so ownership passes to the caller
  // through the medium.
  medium->hBitmap = bitmap.Detach();
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT CPageBitmapRenderer::RenderToBitmap(const PageRecord& page, CellRange range, int32_t width,
                                            int32_t height, STGMEDIUM* medium) const {
  return RenderToBitmap(page, range, width, height, nullptr, nullptr, medium);
}

bool CPageBitmapRenderer::Render(HDC dc, const PageRecord& page, CellRange range, int32_t width, int32_t height,
                                 FlashList* flashes, PageLinkSink* links) {
  if (!dc) return false;
  STGMEDIUM medium;
  if (FAILED(RenderToBitmap(page, range, width, height, flashes, links, &medium))) return false;
  // Wrapping the handed-out bitmap deletes it when Render returns, on the failure paths as well.
  com::CBitmap bitmap(medium.hBitmap);
  com::CCreatedDc source(CreateCompatibleDC(dc));
  if (!source) return false;
  // The bitmap is selected into a temporary source DC so BitBlt can copy it to the origin of dc.
  com::CSelection selection(source.Get(), bitmap.Get());
  return BitBlt(dc, 0, 0, width, height, source.Get(), 0, 0, SRCCOPY) != FALSE;
}

}  // namespace ttx::display
