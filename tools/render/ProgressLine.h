// A progress line for long recordings, on stderr.  On a terminal it is one
// line rewritten in place, at most ten times a second, and wiped at the end.
// Elsewhere (a log, a test) it prints a plain line only at milestones, so
// logs stay short; and it can be switched off.
#pragma once

#include <cstdio>
#include <string>

#include "IntervalGate.h"

namespace ttx::render {

class CProgressLine {
 public:
  enum class Mode { Off, Terminal, Milestones };

  // Terminal when `stream` is one, else Milestones; Off when `quiet`.
  static Mode ModeFor(std::FILE* stream, bool quiet);

  CProgressLine(std::FILE* stream, Mode mode) : m_stream(stream), m_mode(mode) {}
  ~CProgressLine() { Finish(); }
  CProgressLine(const CProgressLine&) = delete;
  CProgressLine& operator=(const CProgressLine&) = delete;

  // `text` is the state now; `milestone` says it is worth a line of its own
  // where the line cannot be rewritten.
  void Show(const std::string& text, bool milestone);
  // Wipes the rewritten line, so that what follows starts on a clean line.
  void Finish();

 private:
  std::FILE* m_stream;
  Mode m_mode;
  tools::CIntervalGate m_gate{100};
  size_t m_shown = 0;  // characters of the line on the terminal now
};

}  // namespace ttx::render
