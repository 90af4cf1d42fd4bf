// The registered WM_TT_* messages shared by the server and the viewer.
//
// The names are the contract: each process registers them with
// RegisterWindowMessage and uses the numbers the system returns, so the
// numbers differ between sessions but agree between the processes of one.
// The server posts seven of them as thread messages to its notification
// thread; the others are the viewer's own.
#pragma once

#include <windows.h>

struct TtMessages {
  UINT PageChanged;
  UINT SubPageChanged;
  UINT NumSubPagesChanged;
  UINT HeaderChanged;
  UINT ServiceDataChanged;
  UINT SpecialAdvise;
  UINT AsyncChannelChange;
  UINT GotoPage;
  UINT FindHit;
  UINT FindProgress;
  UINT FindFinished;
  UINT ChangeChannel;

  // The numbers of this process, registered on first use.
  static const TtMessages& Get();
};
