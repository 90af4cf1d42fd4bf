// Registration of the WM_TT_* message names.
#include "TtMessages.h"

namespace {

// Registers each name and keeps the number the system returns; the same name gives the same number
// in every process of the session, and a failed registration leaves 0 in that field.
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
  // A function-local static is initialised once, on the first Get from any thread; every later
  // call returns the same numbers without registering again.
  static const TtMessages messages = Register();
  return messages;
}
