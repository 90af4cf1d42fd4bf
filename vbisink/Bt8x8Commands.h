// The commands of the Bt848/Bt878 VBI drivers ("\\.\BT848VBI.386",
// "\\.\BTVBI.386") that the Bt8x8 packet source relies on: codes, buffer
// layouts and result words.  The drivers are outside this system; this is
// the whole of what both sides agree on, shared by the source and by the
// test double of the drivers.  Portable: no <windows.h>.
//
// Every command is one synchronous device control.  Each answers a 32-bit
// result word at the start of its output; kResultFailed is failure.  Read
// packets answers a ReadAnswerHeader and then the packets: the caller tells
// the driver an output size of kReadOutputSize but MUST provide
// ReadBlockSize(maximum) bytes, because the driver writes up to `maximum`
// packets behind the header regardless.  The count in the header is the
// driver's claim and MAY exceed what was asked for or written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ttx::bt8x8 {

inline constexpr wchar_t kBt848DriverName[] = L"\\\\.\\BT848VBI.386";
inline constexpr wchar_t kBtVbiDriverName[] = L"\\\\.\\BTVBI.386";

inline constexpr uint32_t kCmdOpen = 0x80002004;          // in: kOpenWords; out: result
inline constexpr uint32_t kCmdClose = 0x80002008;         // in: none; out: result
inline constexpr uint32_t kCmdStartCapture = 0x8000200C;  // in: none; out: result
inline constexpr uint32_t kCmdStopCapture = 0x80002010;   // in: none; out: result
inline constexpr uint32_t kCmdReadPackets = 0x8000201C;   // in: maximum packets; out: answer block

inline constexpr uint32_t kResultOk = 0;
inline constexpr uint32_t kResultFailed = 3;

// The open command's input.  Their meaning is the driver's; the source
// always sends these.
inline constexpr uint32_t kOpenWords[4] = {22500, 0xFFFFFFFF, 0xFFFFFFFF, 0};

inline constexpr size_t kPacketSize = 42;
// The most packets the source asks for, and holds, per read.
inline constexpr uint32_t kMaxPackets = 900;

// The start of read packets' answer block; the packets follow at offset 16.
struct ReadAnswerHeader {
  uint32_t result;  // kResultOk when packets were read
  uint32_t status;  // a WstStatus set of bits for this frame
  uint32_t extra;   // the driver's own; passed on, never interpreted
  uint32_t count;   // packets claimed
};
static_assert(sizeof(ReadAnswerHeader) == 16);

inline constexpr size_t kPacketsOffset = sizeof(ReadAnswerHeader);
inline constexpr uint32_t kReadOutputSize = 20;

// The room a caller provides for an answer of up to `maximum` packets.
constexpr size_t ReadBlockSize(uint32_t maximum) { return kReadOutputSize + kPacketSize * maximum; }

}  // namespace ttx::bt8x8
