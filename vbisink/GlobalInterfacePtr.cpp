// The process-wide global interface table of lumivbi (see GlobalInterfacePtr.h).
#include "GlobalInterfacePtr.h"

#include <mutex>

namespace {

std::mutex g_tableLock;                   // guards g_table
IGlobalInterfaceTable* g_table = nullptr;  // one counted reference, or none

}  // namespace

HRESULT AcquireGlobalInterfaceTable(IGlobalInterfaceTable** table) noexcept {
  std::lock_guard<std::mutex> guard(g_tableLock);
  if (!g_table) {
    const HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&g_table));
    if (FAILED(hr)) {
      g_table = nullptr;
      *table = nullptr;
      return hr;
    }
  }
  *table = g_table;
  return S_OK;
}

void ReleaseGlobalInterfaceTable() noexcept {
  std::lock_guard<std::mutex> guard(g_tableLock);
  if (g_table) g_table->Release();
  g_table = nullptr;
}
