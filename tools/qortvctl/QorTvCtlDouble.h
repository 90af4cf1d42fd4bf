// The test double of the OEM capture library QorTvCtl.dll: what a test sets
// and reads besides the library's own entry points (proxy/QorTvCtl.h).
//
// Environment variables, read by VBIOpen (so each open sees the test's
// current settings):
//   QORTVCTL_DUMP_FILE   a dump file whose records VBIGetDataPackets serves,
//                        one record per call, in order, at most the caller's
//                        maximum packets each; after the last record every
//                        call returns 0 packets with status ST_OK.  Unset: no
//                        packets.  Set but unreadable or malformed header:
//                        VBIOpen fails.
//   QORTVCTL_FAIL_OPEN   "1": VBIOpen fails (returns 3).
//   QORTVCTL_STATUS      a number: the status word of every call that serves
//                        a record (default 0, ST_OK).
//   QORTVCTL_CLAIM_ROWS  a number: returned as the packet count of every call
//                        that serves a record, whatever was written (a
//                        misbehaving library).
//
// The extra export QorTvCtlTestCounts reports how often each entry point has
// been called since the library was loaded.
#pragma once

#include <windows.h>

enum QorCall {
  kQorCallGetDriverVersion,
  kQorCallOpen,
  kQorCallClose,
  kQorCallStartCapture,
  kQorCallStopCapture,
  kQorCallFlushCapture,
  kQorCallGetCaptureStatus,
  kQorCallGetDataPackets,
  kQorCallCount
};

// Copies the call counts, indexed by QorCall.
using QorTvCtlTestCountsFn = void(WINAPI*)(LONG counts[kQorCallCount]);
