/*
 * Drives the registrar through a raw interface pointer that is created once per session. When
 * creation fails, the pointer stays null and every call returns the creation HRESULT instead.
 */
#include "Registrar.h"

namespace ttx::com {

const CLSID CLSID_Registrar = {0x44EC053A, 0x400F, 0x11D0, {0x9D, 0xCD, 0x00, 0xA0, 0xC9, 0x03, 0x91, 0xD3}};

CRegistryScript::CRegistryScript()
    : m_created(CoCreateInstance(CLSID_Registrar, nullptr, CLSCTX_ALL, __uuidof(IRegistrar),
                                 reinterpret_cast<void**>(&m_registrar))) {}

CRegistryScript::~CRegistryScript() {
  if (m_registrar) m_registrar->Release();
}

HRESULT CRegistryScript::AddReplacement(const wchar_t* name, const std::wstring& value) {
  if (!m_registrar) return m_created;
  return m_registrar->AddReplacement(name, value.c_str());
}

HRESULT CRegistryScript::Run(const std::wstring& modulePath, UINT id, bool doRegister) {
  if (!m_registrar) return m_created;
  // Scripts are looked up as numbered resources of type REGISTRY in the file at modulePath.
  return doRegister ? m_registrar->ResourceRegister(modulePath.c_str(), id, L"REGISTRY")
                    : m_registrar->ResourceUnregister(modulePath.c_str(), id, L"REGISTRY");
}

std::wstring QuoteForScript(const std::wstring& text) {
  std::wstring quoted;
  quoted.reserve(text.size());
  // Each quote is doubled as it is copied, so it's becomes it''s.
  for (wchar_t c : text) {
    quoted += c;
    if (c == L'\'') quoted += L'\'';
  }
  return quoted;
}

}  // namespace ttx::com
