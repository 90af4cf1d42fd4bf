// The registered WM_QOR_* and WM_RC_* messages of the family of sibling
// applications.  The names are the contract: each process registers them
// with RegisterWindowMessage and uses the numbers the system returns, the
// same in every process of the session.  They are registered when the
// program's statics are initialised, before any family window exists.
#pragma once

#include <windows.h>

namespace ttx::shell {

struct FamilyMessages {
  UINT FamilyAppStarting;
  UINT FamilyAppDying;
  UINT QueryIdent;
  UINT CancelMode;
  UINT SetMode;
  UINT SetArmchairMode;
  UINT GetArmchairMode;
  UINT GetArmchairApplication;
  UINT SetArmchairApplication;
  UINT NoQuitArmchairModeOnDeactivate;
  UINT GetArmchairModeRes;
  UINT FinishedStarting;
  UINT KillYourself;
  UINT PreDisplayChange;
  UINT PostDisplayChange;
  // The remote control's messages: registered, not handled by the viewer.
  UINT RcKeyDown;
  UINT RcRepeatKeyDown;
  UINT RcKeyUp;
  UINT RcQueryNoVolumeOsg;

  static const FamilyMessages& Get();
};

// Every family window bears this title.
inline constexpr wchar_t kFamilyWindowTitle[] = L"QorFamily";

// Every send of the family protocol: a peer that hangs costs at most this.
inline constexpr UINT kFamilySendTimeoutMs = 5000;

}  // namespace ttx::shell
