// The platform's registry script engine (the "registrar",
// {44EC053A-400F-11D0-9DCD-00A0C90391D3}): runs the "REGISTRY" resources of
// a module with named replacements.  mingw's headers do not declare its
// interface, so it is declared here from its documented slot order.
#pragma once

#include <unknwn.h>

#include <string>

namespace ttx::com {

// clang-format off
MIDL_INTERFACE("44EC053B-400F-11D0-9DCD-00A0C90391D3")
IRegistrar : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE AddReplacement(LPCOLESTR key, LPCOLESTR item) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearReplacements() = 0;
  virtual HRESULT STDMETHODCALLTYPE ResourceRegisterSz(LPCOLESTR resourceFile, LPCOLESTR id, LPCOLESTR type) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResourceUnregisterSz(LPCOLESTR resourceFile, LPCOLESTR id, LPCOLESTR type) = 0;
  virtual HRESULT STDMETHODCALLTYPE FileRegister(LPCOLESTR fileName) = 0;
  virtual HRESULT STDMETHODCALLTYPE FileUnregister(LPCOLESTR fileName) = 0;
  virtual HRESULT STDMETHODCALLTYPE StringRegister(LPCOLESTR data) = 0;
  virtual HRESULT STDMETHODCALLTYPE StringUnregister(LPCOLESTR data) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResourceRegister(LPCOLESTR resourceFile, UINT id, LPCOLESTR type) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResourceUnregister(LPCOLESTR resourceFile, UINT id, LPCOLESTR type) = 0;
};
// clang-format on

extern const CLSID CLSID_Registrar;

// One registrar session: replacements added, then scripts run in
// registration or removal mode.
class CRegistryScript {
 public:
  // Creates the registrar; Created() tells whether that worked.
  CRegistryScript();
  ~CRegistryScript();
  CRegistryScript(const CRegistryScript&) = delete;
  CRegistryScript& operator=(const CRegistryScript&) = delete;

  HRESULT Created() const { return m_created; }
  HRESULT AddReplacement(const wchar_t* name, const std::wstring& value);
  // Runs script `id` ("REGISTRY" resource) of the file at `modulePath`.
  HRESULT Run(const std::wstring& modulePath, UINT id, bool doRegister);

 private:
  IRegistrar* m_registrar = nullptr;
  HRESULT m_created;
};

// `text` with every single quote doubled, as a value inside a script's
// quoted string must be.
std::wstring QuoteForScript(const std::wstring& text);

}  // namespace ttx::com

__CRT_UUID_DECL(ttx::com::IRegistrar, 0x44EC053B, 0x400F, 0x11D0, 0x9D, 0xCD, 0x00, 0xA0, 0xC9, 0x03, 0x91, 0xD3)
