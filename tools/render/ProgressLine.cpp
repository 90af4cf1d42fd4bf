// A progress line for long recordings (see ProgressLine.h).
#include "ProgressLine.h"

#include <chrono>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ttx::render {
namespace {

// Chooses between rewriting one line in place and printing plain milestone lines; the POSIX and
// Windows runtimes name the call differently.
bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

// A steady clock, so changes to the wall clock do not disturb the rate gate.
uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

CProgressLine::Mode CProgressLine::ModeFor(std::FILE* stream, bool quiet) {
  if (quiet) return Mode::Off;
  return IsTerminal(stream) ? Mode::Terminal : Mode::Milestones;
}

void CProgressLine::Show(const std::string& text, bool milestone) {
  // Milestones print whatever the gate says; other text in this mode prints nothing.
  if (m_mode == Mode::Milestones && milestone) {
    std::fprintf(m_stream, "%s\n", text.c_str());
    return;
  }
  // Off mode also returns here, and updates the gate holds back are dropped, not queued.
  if (m_mode != Mode::Terminal || !m_gate.Pass(NowMs())) return;
  std::string line = text;
  // After "reading a: 100%" (16 characters) a 10-character line gets 6 spaces, so no old
  // characters remain.
  if (line.size() < m_shown) line.resize(m_shown, ' ');  // cover the longer line before
  std::fprintf(m_stream, "\r%s", line.c_str());
  std::fflush(m_stream);
  m_shown = text.size();
}

void CProgressLine::Finish() {
  if (m_shown == 0) return;
  // Only Terminal mode sets m_shown, so other modes return at once; the final carriage return
  // leaves the cursor at column 0.
  std::fprintf(m_stream, "\r%s\r", std::string(m_shown, ' ').c_str());
  std::fflush(m_stream);
  m_shown = 0;
}

}  // namespace ttx::render
