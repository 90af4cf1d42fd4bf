// The registered WM_TT_* messages shared by the server and the viewer.
//
// The names are the contract: each process registers them with
// RegisterWindowMessage and uses the numbers the system returns.  The server
// posts seven of them as thread messages to its notification thread.
#pragma once

#include <windows.h>

#include "EngineEvents.h"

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

  // The message that carries an engine event.
  UINT For(ttx::EngineEvent event) const;
  // The engine event a message carries; false for any other message.
  bool EventOf(UINT message, ttx::EngineEvent& event) const;
};
