// PNG files through WIC: the bitmap is wrapped as a WIC source and handed to
// the PNG encoder's single frame, which converts it to 24-bit RGB.
#include "PngFile.h"

#include <wincodec.h>

#include "ComPtr.h"

namespace ttx::com {

namespace {

HRESULT EncodePng(IWICImagingFactory& factory, IWICBitmapSource& source, IStream& stream) {
  ComPtr<IWICBitmapEncoder> encoder;
  HRESULT hr = factory.CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Receive());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(&stream, WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.Receive(), nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  UINT width = 0, height = 0;
  if (SUCCEEDED(hr)) hr = source.GetSize(&width, &height);
  if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr)) hr = frame->WriteSource(&source, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  return hr;
}

}  // namespace

HRESULT WritePngFile(HBITMAP bitmap, const wchar_t* path) {
  if (!bitmap || !path) return E_INVALIDARG;
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr = factory.CreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER);
  ComPtr<IWICBitmap> source;
  if (SUCCEEDED(hr)) hr = factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, source.Receive());
  if (FAILED(hr)) return hr;
  ComPtr<IWICStream> stream;
  hr = factory->CreateStream(stream.Receive());
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path, GENERIC_WRITE);
  if (FAILED(hr)) return hr;  // nothing was written
  hr = EncodePng(*factory, *source, *stream);
  stream.Release();  // closes the file
  if (FAILED(hr)) DeleteFileW(path);
  return hr;
}

}  // namespace ttx::com
