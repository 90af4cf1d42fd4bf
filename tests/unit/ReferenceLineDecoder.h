// A deliberately plain teletext line decoder that the tests hold the real one
// to: every step written out as the algorithm reads, one sample access at a
// time through a checked accessor, squared errors summed term by term.  Slow
// and obvious; used only by tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "LineDecoder.h"

namespace ttxtest {

// Same contract as ttx::vbi::DecodeTeletextLine with diagnostics.
bool ReferenceDecodeTeletextLine(const uint8_t* line, size_t available, uint8_t blackOffset, uint8_t packet[42],
                                 ttx::vbi::LineDiagnostics* diagnostics);

}  // namespace ttxtest
