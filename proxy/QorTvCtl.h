// The OEM capture library QorTvCtl.dll as lumiproxy calls it: the entry
// points looked up by name and the signatures they are called with.  The
// library is outside the system; its test double (tools/qortvctl) exports
// the same.
//
// Every entry point uses the Windows API calling convention.  What the source
// relies on:
//   VBIOpen            returns kQorOpenFailed on failure; any other value
//                      means the capture device is open
//   VBIStartCapture,
//   VBIStopCapture,
//   VBIClose           results ignored
//   VBIGetDataPackets  writes up to `maxPackets` 42-byte packets to `packets`,
//                      sets *status to a WstStatus value and returns the
//                      number of packets written; *further is not used
//   VBIGetDriverVersion, VBIFlushCapture, VBIGetCaptureStatus
//                      never called; VBIGetDriverVersion must be exported
#pragma once

#include <windows.h>

inline constexpr DWORD kQorOpenFailed = 3;
inline constexpr DWORD kQorMaxPackets = 900;

using QorVbiCallFn = DWORD(WINAPI*)();
using QorVbiGetDataPacketsFn = DWORD(WINAPI*)(BYTE (*packets)[42], DWORD maxPackets, DWORD* status, DWORD* further);
