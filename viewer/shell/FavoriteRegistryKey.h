// CFavoriteRegistryKey: IFavoriteKey over an open registry key, for the
// favourites tree.  Names and data are read whole, whatever their length
// (the registry allows value names of 16383 characters), so that nothing the
// tree keeps is cut.
#pragma once

#include <windows.h>

#include <memory>

#include "FavoriteKey.h"

namespace ttx::shell {

class CFavoriteRegistryKey final : public IFavoriteKey {
 public:
  // Opens or creates `path` under `parent` to read and write; null when it
  // cannot be.
  static std::unique_ptr<CFavoriteRegistryKey> Open(HKEY parent, const std::wstring& path);
  static std::unique_ptr<CFavoriteRegistryKey> Create(HKEY parent, const std::wstring& path);

  explicit CFavoriteRegistryKey(HKEY key) : m_key(key) {}
  CFavoriteRegistryKey(const CFavoriteRegistryKey&) = delete;
  CFavoriteRegistryKey& operator=(const CFavoriteRegistryKey&) = delete;
  ~CFavoriteRegistryKey() override { RegCloseKey(m_key); }

  std::vector<std::wstring> ValueNames() override;
  std::vector<std::wstring> SubkeyNames() override;
  std::optional<FavoriteValue> ReadValue(const std::wstring& name) override;
  bool WriteValue(const FavoriteValue& value) override;
  std::unique_ptr<IFavoriteKey> OpenSubkey(const std::wstring& name) override;
  std::unique_ptr<IFavoriteKey> CreateSubkey(const std::wstring& name) override;

 private:
  HKEY m_key;
};

}  // namespace ttx::shell
