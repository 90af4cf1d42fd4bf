// A packet source and tuner in one object, as StartCache is given them and
// as the OEM library is.  It keeps the notify interfaces it is given, so a
// test can deliver frames as a source does and report station changes as a
// tuner does, and it counts what the server asks of it.  Lives in the test.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "StackObject.h"
#include "TvTuner.h"
#include "lumivbi.h"

namespace ttxtest {

class CTestSourceTuner final : public CStackObject<IWorldStandardTeletext, ITvTuner> {
 public:
  explicit CTestSourceTuner(std::vector<std::wstring> stationNames = {L"TEST"}, short currentStation = 0)
      : names(std::move(stationNames)), current(currentStation) {}

  // IWorldStandardTeletext
  STDMETHODIMP Advise(IWorldStandardTeletextNotify* pNotify) noexcept override {
    ++sourceAdvises;
    notify = pNotify;
    return S_OK;
  }
  STDMETHODIMP Unadvise() noexcept override {
    ++sourceUnadvises;
    notify.Release();
    return S_OK;
  }

  // ITvTuner.  SetStation records the request; an obliging tuner also
  // tunes at once and reports the change, as a real one would.
  STDMETHODIMP GetStation(short* station) noexcept override {
    *station = current;
    return S_OK;
  }
  STDMETHODIMP SetStation(short station) noexcept override {
    requested = station;
    requestThread = GetCurrentThreadId();
    ComPtr<ITvTunerNotify> tuned = tunerNotify;
    if (obliging && tuned) {
      tuned->StationChanging(0, 0);
      current = station;
      tuned->StationChanged(0, station);
    }
    return S_OK;
  }
  STDMETHODIMP GetNumStations(short* count) noexcept override {
    *count = static_cast<short>(names.size());
    return S_OK;
  }
  STDMETHODIMP GetStationName(short station, BSTR* name) noexcept override {
    *name = SysAllocString(names.at(static_cast<size_t>(station)).c_str());
    return S_OK;
  }
  STDMETHODIMP GetStationValue(short, LONG* value) noexcept override {
    *value = 1;
    return S_OK;
  }
  STDMETHODIMP Advise(ITvTunerNotify* pNotify, DWORD* cookie) noexcept override {
    tunerNotify = pNotify;
    *cookie = kTunerCookie;
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD cookie) noexcept override {
    ++tunerUnadvises;
    unadvisedCookie = cookie;
    tunerNotify.Release();
    return S_OK;
  }

  // Hands `packets` to the advised notify interface in one frame.
  HRESULT Deliver(const std::vector<Packet>& packets, WstStatus status = ST_OK) {
    if (!notify) return E_UNEXPECTED;
    std::vector<BYTE> frame(packets.size() * 42 + 1);
    for (size_t i = 0; i < packets.size(); ++i) std::memcpy(&frame[i * 42], packets[i].data(), 42);
    return notify->TeletextData(static_cast<short>(packets.size()), reinterpret_cast<BYTE(*)[42]>(frame.data()),
                                status);
  }

  static constexpr DWORD kTunerCookie = 77;

  std::vector<std::wstring> names;
  std::atomic<short> current;
  std::atomic<bool> obliging{false};
  std::atomic<short> requested{-100};
  std::atomic<DWORD> requestThread{0};
  ComPtr<IWorldStandardTeletextNotify> notify;
  ComPtr<ITvTunerNotify> tunerNotify;
  std::atomic<int> sourceAdvises{0}, sourceUnadvises{0}, tunerUnadvises{0};
  DWORD unadvisedCookie = 0;
};

}  // namespace ttxtest
