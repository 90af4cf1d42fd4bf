// The test video capture device (vbicapture.dll): its class, its device
// names and its configuration, shared by the DLL and the tests that set it
// up.
//
// The DLL registers its filter class and, in the video input device
// category, the device kVbiCaptureDefaultDevice (DllRegisterServer); further
// devices of the same class under other friendly names come and go with
// DllInstall(TRUE/FALSE, name).  A filter created through a device's moniker
// learns its device name from the moniker's "FriendlyName"; one created
// directly acts as the default device.
//
// Each device reads its configuration when it starts streaming (Pause from
// Stopped) from HKEY_LOCAL_MACHINE kVbiCaptureKey\<device name>, since the
// programs that load it (lumiproxy, started by COM) do not inherit a test's
// environment:
//   "Source File"            string: a dump file, whose records' packets are
//                            modulated into lines, or a .vbi capture, whose
//                            fields are delivered as they are (told apart by
//                            the dump header).  Missing: black lines, a
//                            channel without teletext.  A file that cannot
//                            be opened or cannot serve a single field (a .vbi
//                            shorter than a frame, a dump whose header or
//                            first record is bad) also gives black lines, and
//                            a trace through OutputDebugString; so does a
//                            dump that turns out malformed later, from there
//                            on.  Pause does not fail over it: Wine's filter
//                            graph cannot be released after a filter refused
//                            to pause (it loops on the other filters, which
//                            stay paused), and that would hang the host.
//   "Channel Change Sample"  number: the sample, counted from 1 since the
//                            stream started, whose type-specific flags carry
//                            kVbiChannelChangeFlag; 0 or missing: none.
#pragma once

#include <windows.h>

// {75723FC7-A2AD-48F3-8ACC-14B292DDF550}
inline constexpr CLSID CLSID_VbiCaptureFilter = {
    0x75723FC7, 0xA2AD, 0x48F3, {0x8A, 0xCC, 0x14, 0xB2, 0x92, 0xDD, 0xF5, 0x50}};

inline constexpr wchar_t kVbiCaptureKey[] = L"Software\\Velmor Tessaline\\Test VBI Capture";
inline constexpr wchar_t kVbiCaptureDefaultDevice[] = L"Velmor Test VBI Capture";
inline constexpr wchar_t kVbiCaptureSourceFileValue[] = L"Source File";
inline constexpr wchar_t kVbiCaptureChannelChangeValue[] = L"Channel Change Sample";

// The type-specific sample flag that tells the VBI sink the tuner changed
// channel since the previous sample.
inline constexpr DWORD kVbiChannelChangeFlag = 0x10;

// The id of the capture pin, as FindPin takes it.
inline constexpr wchar_t kVbiCapturePinId[] = L"2";
