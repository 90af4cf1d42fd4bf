// Dump-file playback (see DumpPlayer.h).
#include "DumpPlayer.h"

namespace ttx {

// Clears the old fault and anchor; a failed header check drops the reader again, so later reads
// report NotOpen.
bool CDumpPlayer::Open(IByteSource& source) {
  m_fault = PlaybackFault{};
  m_pacer.Unset();
  m_reader.emplace(source);
  if (m_reader->Rewind()) return true;
  const DumpFault dump = m_reader->Fault();
  m_reader.reset();
  Fail(PlaybackError::Malformed, dump, dump.message);
  return false;
}

void CDumpPlayer::Close() {
  m_reader.reset();
  m_pacer.Unset();
}

CDumpPlayer::Step CDumpPlayer::Read(DumpRecord& record, bool mayRewind, bool* rewound) {
  if (!m_reader) return Fail(PlaybackError::NotOpen, DumpFault{}, "no dump file is open");
  DumpStatus status = m_reader->Next(record, m_frame);
  if (status == DumpStatus::End) {
    if (!mayRewind) return Step::EndOfFile;
    // The anchor is unset only after the header checks out again, so the next record anchors a
    // fresh pass.
    if (!m_reader->Rewind()) return Fail(PlaybackError::Malformed, m_reader->Fault(), m_reader->Fault().message);
    m_pacer.Unset();
    *rewound = true;
    status = m_reader->Next(record, m_frame);
    // End right after a rewind means no record follows the header.
    if (status == DumpStatus::End) {
      return Fail(PlaybackError::NoRecords, DumpFault{}, "no record follows the file header");
    }
  }
  if (status == DumpStatus::Fault) return Fail(PlaybackError::Malformed, m_reader->Fault(), m_reader->Fault().message);
  return Step::Record;
}

bool CDumpPlayer::Play(IPlaybackClock& clock, IRecordTarget& target) {
  DumpRecord record;
  for (;;) {
    const uint32_t now = clock.Now();
    bool rewound = false;  // this burst went through the end of the file
    for (;;) {
      // Rewinding is allowed until this burst has rewound once; a second end of file then breaks
      // to the wait.
      const Step step = Read(record, !rewound, &rewound);
      if (step == Step::Fault) return false;
      if (step == Step::EndOfFile) break;
      m_pacer.AnchorIfUnset(now, record.stamp);
      target.Deliver(record, m_frame.rows);
      // Tested after delivery, so the first record not yet due still goes out now; stamps 1000
      // then 1040, anchored at 1000, stop the burst after the second.
      if (!m_pacer.IsDue(record.stamp, now)) break;
    }
    if (clock.WaitForStop(kDumpPlaybackWaitMs)) return true;
  }
}

CDumpPlayer::Step CDumpPlayer::Fail(PlaybackError error, const DumpFault& dump, const std::string& message) {
  m_fault = PlaybackFault{error, dump, message};
  return Step::Fault;
}

}  // namespace ttx
