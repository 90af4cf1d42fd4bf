// A minimal owning COM interface pointer.
//
// Holds one counted reference; copying AddRefs, destruction Releases.
// Attach takes over a reference the caller already owns; Detach hands it
// back without releasing.  Receive() is for out parameters: it releases the
// current pointer and returns the address to be filled.  Like a raw pointer
// it converts to T* where an interface pointer is passed on.
#pragma once

#include <objbase.h>
#include <unknwn.h>

#include <utility>

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* p) : m_p(p) {  // NOLINT: implicit like a raw pointer, takes a new reference
    if (m_p) m_p->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
  ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~ComPtr() { Release(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }

  void Attach(T* p) {
    Release();
    m_p = p;
  }
  T* Detach() { return std::exchange(m_p, nullptr); }
  void Release() {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }
  T** Receive() {
    Release();
    return &m_p;
  }

  // QueryInterface into another smart pointer.
  template <class U>
  HRESULT As(ComPtr<U>& out) const {
    if (!m_p) return E_POINTER;
    return m_p->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out.Receive()));
  }

  // Creates an instance of `clsid` for T's interface into this pointer.
  HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
    return CoCreateInstance(clsid, outer, context, __uuidof(T), reinterpret_cast<void**>(Receive()));
  }

  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  operator T*() const { return m_p; }  // NOLINT: passes on like a raw pointer

 private:
  T* m_p = nullptr;
};
