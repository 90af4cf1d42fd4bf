// Link Source and Link Source Descriptor.
#include "LinkSourceFormats.h"

#include <cstring>
#include <string>

#include "ComPtr.h"

namespace ttx::display {

namespace {

// RegisterClipboardFormatW returns the existing id for a name already registered, so each lookup
// gives the same format.
CLIPFORMAT RegisteredFormat(const wchar_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }

// The moniker and then the class identifier, in a stream on global memory
// positioned at its start.
HRESULT MakeLinkSourceStream(IMoniker& moniker, const CLSID& clsid, IStream** stream) {
  ComPtr<IStream> made;
  // A null handle makes the stream allocate its own memory, and TRUE frees that memory when the
  // stream is finally released.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, made.Receive());
  if (FAILED(hr)) return hr;
  ComPtr<IPersistStream> persist;
  // The moniker saves itself with its class through OleSaveToStream, and the object's class
  // identifier follows; the first failure skips the remaining steps and is returned.
  hr = moniker.QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(persist.Receive()));
  if (SUCCEEDED(hr)) hr = OleSaveToStream(persist, made);
  if (SUCCEEDED(hr)) hr = WriteClassStm(made, clsid);
  if (FAILED(hr)) return hr;
  const LARGE_INTEGER start{};
  // Rewinds the stream so a reader starts at the moniker rather than past the class identifier.
  hr = made->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  *stream = made.Detach();
  return S_OK;
}

// The moniker's display name, or empty when it has none.
std::wstring DisplayNameOf(IMoniker& moniker) {
  ComPtr<IBindCtx> context;
  if (FAILED(CreateBindCtx(0, context.Receive()))) return {};
  LPOLESTR name = nullptr;
  // The display name is allocated with the task allocator, hence the copy followed by
  // CoTaskMemFree.
  if (FAILED(moniker.GetDisplayName(context, nullptr, &name)) || !name) return {};
  std::wstring text(name);
  CoTaskMemFree(name);
  return text;
}

// An OBJECTDESCRIPTOR for the content aspect, followed by the full user
// type name and the source of the copy (the moniker's display name).
HRESULT MakeObjectDescriptor(IOleObject& object, IMoniker& moniker, HGLOBAL* descriptor) {
  OBJECTDESCRIPTOR head{};
  object.GetUserClassID(&head.clsid);
  head.dwDrawAspect = DVASPECT_CONTENT;
  object.GetMiscStatus(DVASPECT_CONTENT, &head.dwStatus);
  std::wstring typeName;
  LPOLESTR userType = nullptr;
  if (SUCCEEDED(object.GetUserType(USERCLASSTYPE_FULL, &userType)) && userType) {
    typeName = userType;
    CoTaskMemFree(userType);
  }
  const std::wstring source = DisplayNameOf(moniker);
  // Layout is the header, then the type name, then the source, each with its terminator, with
  // offsets counted from the block's start. For example, a 5-character type name and a
  // 10-character source give typeBytes 12 and sourceBytes 22, so the source sits at sizeof(head) +
  // 12 and cbSize is sizeof(head) + 34.
  const size_t typeBytes = (typeName.size() + 1) * sizeof(wchar_t);
  const size_t sourceBytes = (source.size() + 1) * sizeof(wchar_t);
  head.cbSize = static_cast<ULONG>(sizeof(head) + typeBytes + sourceBytes);
  head.dwFullUserTypeName = sizeof(head);
  head.dwSrcOfCopy = static_cast<DWORD>(sizeof(head) + typeBytes);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, head.cbSize);
  if (!memory) return E_OUTOFMEMORY;
  // Moveable memory must be locked to get a pointer; it is unlocked again before the handle goes
  // into a medium, and freed here if locking fails.
  auto* bytes = static_cast<BYTE*>(GlobalLock(memory));
  if (!bytes) {
    GlobalFree(memory);
    return E_OUTOFMEMORY;
  }
  std::memcpy(bytes, &head, sizeof(head));
  std::memcpy(bytes + head.dwFullUserTypeName, typeName.c_str(), typeBytes);
  std::memcpy(bytes + head.dwSrcOfCopy, source.c_str(), sourceBytes);
  GlobalUnlock(memory);
  *descriptor = memory;
  return S_OK;
}

}  // namespace

HRESULT AddLinkSource(IDataObject& data, IMoniker& moniker, IOleObject& object) {
  CLSID clsid{};
  HRESULT hr = object.GetUserClassID(&clsid);
  // The class id, the stream and the descriptor are all made before any SetData, so a failure up
  // to here adds neither format.
  if (FAILED(hr)) return hr;
  ComPtr<IStream> stream;
  hr = MakeLinkSourceStream(moniker, clsid, stream.Receive());
  if (FAILED(hr)) return hr;
  HGLOBAL descriptor = nullptr;
  hr = MakeObjectDescriptor(object, moniker, &descriptor);
  if (FAILED(hr)) return hr;

  FORMATETC linkSource{RegisteredFormat(L"Link Source"), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  STGMEDIUM streamMedium{};
  streamMedium.tymed = TYMED_ISTREAM;
  // Detach hands the stream's reference to the medium. With fRelease TRUE the data object keeps
  // the medium on success; on failure the medium is released here together with the unused
  // descriptor.
  streamMedium.pstm = stream.Detach();
  hr = data.SetData(&linkSource, &streamMedium, TRUE);
  if (FAILED(hr)) {
    ReleaseStgMedium(&streamMedium);
    GlobalFree(descriptor);
    return hr;
  }
  FORMATETC linkDescriptor{RegisteredFormat(L"Link Source Descriptor"), nullptr, DVASPECT_CONTENT, -1,
                           TYMED_HGLOBAL};
  STGMEDIUM descriptorMedium{};
  descriptorMedium.tymed = TYMED_HGLOBAL;
  descriptorMedium.hGlobal = descriptor;
  hr = data.SetData(&linkDescriptor, &descriptorMedium, TRUE);
  // If this second SetData fails, the Link Source format already added stays in the data object,
  // and only the descriptor's medium is released.
  if (FAILED(hr)) ReleaseStgMedium(&descriptorMedium);
  return hr;
}

}  // namespace ttx::display
