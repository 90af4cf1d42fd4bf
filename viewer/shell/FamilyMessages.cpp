/*
 * Builds the per-process table of family message numbers by registering each protocol name with
 * the system. `Get` returns that one table. A function-local static creates the table on first
 * use, so statics of other units that run earlier still receive a filled table. The unnamed
 * reference forces the registration during static initialisation even if nothing else calls `Get`
 * by then.
 */
#include "FamilyMessages.h"

namespace ttx::shell {

namespace {

// Each name must match the peers' spelling exactly. A failed registration leaves 0 in that field,
// which `OnFamilyMessage` never matches.
FamilyMessages Register() {
  FamilyMessages m;
  m.FamilyAppStarting = RegisterWindowMessageW(L"WM_QOR_FAMILYAPPSTARTING");
  m.FamilyAppDying = RegisterWindowMessageW(L"WM_QOR_FAMILYAPPDYING");
  m.QueryIdent = RegisterWindowMessageW(L"WM_QOR_QUERYIDENT");
  m.CancelMode = RegisterWindowMessageW(L"WM_QOR_CANCELMODE");
  m.SetMode = RegisterWindowMessageW(L"WM_QOR_SETMODE");
  m.SetArmchairMode = RegisterWindowMessageW(L"WM_QOR_SETARMCHAIRMODE");
  m.GetArmchairMode = RegisterWindowMessageW(L"WM_QOR_GETARMCHAIRMODE");
  m.GetArmchairApplication = RegisterWindowMessageW(L"WM_QOR_GETARMCHAIRAPPLICATION");
  m.SetArmchairApplication = RegisterWindowMessageW(L"WM_QOR_SETARMCHAIRAPPLICATION");
  m.NoQuitArmchairModeOnDeactivate = RegisterWindowMessageW(L"WM_QOR_NOQUITARMCHAIRMODEONDEACTIVATE");
  m.GetArmchairModeRes = RegisterWindowMessageW(L"WM_QOR_GETARMCHAIRMODERES");
  m.FinishedStarting = RegisterWindowMessageW(L"WM_QOR_FINISHEDSTARTING");
  m.KillYourself = RegisterWindowMessageW(L"WM_QOR_KILLYOURSELF");
  m.PreDisplayChange = RegisterWindowMessageW(L"WM_QOR_PREDISPLAYCHANGE");
  m.PostDisplayChange = RegisterWindowMessageW(L"WM_QOR_POSTDISPLAYCHANGE");
  m.RcKeyDown = RegisterWindowMessageW(L"WM_RC_KEYDOWN");
  m.RcRepeatKeyDown = RegisterWindowMessageW(L"WM_RC_REPEATKEYDOWN");
  m.RcKeyUp = RegisterWindowMessageW(L"WM_RC_KEYUP");
  m.RcQueryNoVolumeOsg = RegisterWindowMessageW(L"WM_RC_QUERYNOVOLUMEOSG");
  return m;
}

// Registers the names while the program's statics are initialised; Get()
// also serves statics of other units that run first.
[[maybe_unused]] const FamilyMessages& registeredAtStart = FamilyMessages::Get();

}  // namespace

const FamilyMessages& FamilyMessages::Get() {
  // Initialised on the first call, once and thread-safely under C++11. Every later call returns
  // the same object.
  static const FamilyMessages messages = Register();
  return messages;
}

}  // namespace ttx::shell
