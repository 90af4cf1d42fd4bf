// Registration of the WM_TT_* message names.
#include "TtMessages.h"

namespace {

// Registers every WM_TT_* name in this process; the system hands each process the same number for
// the same name, and 0 when a registration fails.
TtMessages Register() {
  TtMessages m;
  m.PageChanged = RegisterWindowMessageW(L"WM_TT_PAGECHANGED");
  m.SubPageChanged = RegisterWindowMessageW(L"WM_TT_SUBPAGECHANGED");
  m.NumSubPagesChanged = RegisterWindowMessageW(L"WM_TT_NUMSUBPAGESCHANGED");
  m.HeaderChanged = RegisterWindowMessageW(L"WM_TT_HEADERCHANGED");
  m.ServiceDataChanged = RegisterWindowMessageW(L"WM_TT_SERVICEDATACHANGED");
  m.SpecialAdvise = RegisterWindowMessageW(L"WM_TT_SPECIALADVISE");
  m.AsyncChannelChange = RegisterWindowMessageW(L"WM_TT_ASYNCCHANNELCHANGE");
  m.GotoPage = RegisterWindowMessageW(L"WM_TT_GOTOPAGE");
  m.FindHit = RegisterWindowMessageW(L"WM_TT_FINDHIT");
  m.FindProgress = RegisterWindowMessageW(L"WM_TT_FINDPROGRESS");
  m.FindFinished = RegisterWindowMessageW(L"WM_TT_FINDFINISHED");
  m.ChangeChannel = RegisterWindowMessageW(L"WM_TT_CHANGECHANNEL");
  return m;
}

}  // namespace

const TtMessages& TtMessages::Get() {
  // A function-local static, so the names are registered once, on the first call from any thread,
  // and every later call returns the same numbers.
  static const TtMessages messages = Register();
  return messages;
}

UINT TtMessages::For(ttx::EngineEvent event) const {
  switch (event) {
    case ttx::EngineEvent::PageChanged: return PageChanged;
    case ttx::EngineEvent::SubPageChanged: return SubPageChanged;
    case ttx::EngineEvent::NumSubPagesChanged: return NumSubPagesChanged;
    case ttx::EngineEvent::HeaderChanged: return HeaderChanged;
    case ttx::EngineEvent::ServiceDataChanged: return ServiceDataChanged;
    case ttx::EngineEvent::SpecialAdvise: return SpecialAdvise;
    case ttx::EngineEvent::AsyncChannelChange: return AsyncChannelChange;
  }
  // Reached only for a value outside the enumeration; 0 is never a registered message number.
  return 0;
}

bool TtMessages::EventOf(UINT message, ttx::EngineEvent& event) const {
  // Must list every event that For maps, or EventOf will never recognise the missing one's
  // message.
  static constexpr ttx::EngineEvent kEvents[] = {
      ttx::EngineEvent::PageChanged,        ttx::EngineEvent::SubPageChanged,
      ttx::EngineEvent::NumSubPagesChanged, ttx::EngineEvent::HeaderChanged,
      ttx::EngineEvent::ServiceDataChanged, ttx::EngineEvent::SpecialAdvise,
      ttx::EngineEvent::AsyncChannelChange};
  for (ttx::EngineEvent candidate : kEvents) {
    // The zero test keeps a message 0 from matching an event whose registration failed; GotoPage
    // and the find messages match nothing here.
    if (message != 0 && For(candidate) == message) {
      event = candidate;
      return true;
    }
  }
  return false;
}
