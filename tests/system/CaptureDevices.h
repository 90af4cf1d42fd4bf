// The video capture devices the system lists, as tests find them: by friendly
// name through DirectShow's device enumerator, the way the surrogate host
// finds the device it is told to use; and the source a test capture device
// plays.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ComPtr.h"
#include "HResultAssertions.h"
#include "TestPaths.h"
#include "TextConversion.h"
#include "VbiCaptureSettings.h"

namespace ttxtest {

// The friendly name a device's moniker carries; "" when it has none.
inline std::wstring FriendlyName(IMoniker* moniker) {
  ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(bag.Receive())))) {
    return L"";
  }
  VARIANT name;
  VariantInit(&name);
  std::wstring text;
  if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && V_VT(&name) == VT_BSTR) text = V_BSTR(&name);
  VariantClear(&name);
  return text;
}

// The monikers of the devices or filters in `category`, in the enumerator's
// order.
inline std::vector<ComPtr<IMoniker>> MonikersIn(REFCLSID category) {
  std::vector<ComPtr<IMoniker>> listed;
  ComPtr<ICreateDevEnum> devices;
  EXPECT_HR(devices.CreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  ComPtr<IEnumMoniker> monikers;
  if (!devices || devices->CreateClassEnumerator(category, monikers.Receive(), 0) != S_OK) return listed;
  ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.Receive(), nullptr) == S_OK) listed.push_back(std::move(moniker));
  return listed;
}

// The friendly names of the devices or filters in `category`, in order.
inline std::vector<std::wstring> FriendlyNamesIn(REFCLSID category) {
  std::vector<std::wstring> names;
  for (const ComPtr<IMoniker>& moniker : MonikersIn(category)) names.push_back(FriendlyName(moniker.Get()));
  return names;
}

// The filter of the video input device named `device`, created through its
// moniker; null when there is none.
inline ComPtr<IBaseFilter> BindCaptureDevice(const std::wstring& device) {
  for (const ComPtr<IMoniker>& moniker : MonikersIn(CLSID_VideoInputDeviceCategory)) {
    if (FriendlyName(moniker.Get()) != device) continue;
    ComPtr<IBaseFilter> filter;
    EXPECT_HR(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.Receive())),
              S_OK);
    return filter;
  }
  return {};
}

// Makes the test capture device named `device` play the file at `path`.
inline void SetCaptureSource(const std::wstring& device, const std::string& path) {
  const std::wstring key = std::wstring(kVbiCaptureKey) + L"\\" + device;
  const std::wstring value = ttx::Widen(path);
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), kVbiCaptureSourceFileValue, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

}  // namespace ttxtest
