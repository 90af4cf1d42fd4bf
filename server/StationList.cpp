// The station list.
#include "StationList.h"

void CStationList::Replace(short count, std::vector<std::string> names) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_count = count;
  m_names = std::move(names);
}

short CStationList::Count() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_count;
}

std::string CStationList::NarrowName(short station) const {
  if (station == -1) station = 0;
  std::lock_guard<std::mutex> guard(m_lock);
  if (station < 0 || station >= m_count || static_cast<size_t>(station) >= m_names.size()) return {};
  return m_names[station];
}

BSTR CStationList::Name(short station) const {
  const std::wstring wide = FromCodePage(NarrowName(station));
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string ToCodePage(const wchar_t* text) {
  if (!text || !*text) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}

std::wstring FromCodePage(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}
