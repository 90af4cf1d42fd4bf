/*
 * Turns pixels read back from a GDI bitmap or a PNG file into a PixelImage of COLORREF values,
 * with rows from the top, and counts colours in its rectangles. Both readers first obtain 32-bit
 * BGRX data, one through GetDIBits and the other through a WIC format converter, and then share
 * PixelsFromBgrx to reorder the bytes. Count and AllOf walk a half-open rectangle through At.
 */
#include "PixelImage.h"

#include <wincodec.h>

#include "ComPtr.h"

namespace ttxtest {

PixelImage PixelsFromBgrx(int width, int height, const uint32_t* bgrx) {
  PixelImage image;
  image.width = width;
  image.height = height;
  const size_t count = static_cast<size_t>(width) * height;
  image.pixels.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Red sits in bits 16-23 of a BGRX value, and RGB puts it in the low byte: 0x00112233 becomes
    // COLORREF 0x00332211.
    image.pixels.push_back(RGB((bgrx[i] >> 16) & 0xFF, (bgrx[i] >> 8) & 0xFF, bgrx[i] & 0xFF));
  }
  return image;
}

bool PixelImage::AllOf(int left, int top, int right, int bottom, COLORREF colour) const {
  // True when the matching count equals the rectangle's area; an empty rectangle has area 0 and so
  // always passes.
  return Count(left, top, right, bottom, colour) == (right - left) * (bottom - top);
}

int PixelImage::Count(int left, int top, int right, int bottom, COLORREF colour) const {
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) count += At(x, y) == colour;
  }
  return count;
}

PixelImage BitmapPixels(HBITMAP bitmap) {
  BITMAP info{};
  // GetObjectW supplies only the size here; the pixels come from GetDIBits below.
  if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return {};
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = info.bmWidth;
  request.bmiHeader.biHeight = -info.bmHeight;  // top-down rows
  request.bmiHeader.biPlanes = 1;
  // 32 bits with BI_RGB asks GetDIBits to convert whatever format the bitmap stores into BGRX.
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> bgrx(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  // GetDIBits needs a device context for the conversion; the screen's is borrowed and released
  // right after.
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, info.bmHeight, bgrx.data(), &request, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // If fewer rows are copied than the bitmap has, it counts as unreadable and gives an empty
  // image.
  if (rows != info.bmHeight) return {};
  return PixelsFromBgrx(info.bmWidth, info.bmHeight, bgrx.data());
}

PixelImage ReadPngPixels(const std::wstring& path) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr = factory.CreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER);
  ComPtr<IWICBitmapDecoder> decoder;
  // Each step runs only while hr still shows success, so the first failure skips the rest and ends
  // in the empty image below.
  if (SUCCEEDED(hr)) {
    hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            decoder.Receive());
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  // Only the first frame of the file is read.
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Receive());
  ComPtr<IWICFormatConverter> converter;
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(converter.Receive());
  if (SUCCEEDED(hr)) {
    hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                               WICBitmapPaletteTypeCustom);
  }
  UINT width = 0, height = 0;
  if (SUCCEEDED(hr)) hr = converter->GetSize(&width, &height);
  if (FAILED(hr) || width == 0 || height == 0) return {};
  std::vector<uint32_t> bgrx(static_cast<size_t>(width) * height);
  // Rows are tightly packed at 4 bytes per pixel, so the stride is width * 4 and the buffer holds
  // width * height pixels.
  hr = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(bgrx.size() * 4),
                             reinterpret_cast<BYTE*>(bgrx.data()));
  if (FAILED(hr)) return {};
  return PixelsFromBgrx(static_cast<int>(width), static_cast<int>(height), bgrx.data());
}

}  // namespace ttxtest
