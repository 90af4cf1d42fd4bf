// Dump-file playback: reads the records of a dump file in a loop, rewinding
// at its end, and hands them to a target paced by their time stamps, as the
// dump-file packet source's worker does.  The host supplies the clock, the
// wait and the target; this core decides what is read and when.
//
// Reading.  Records are read with the dump reader of server/core into one
// frame buffer of kDumpMaxRows packets, so nothing is read or written beyond
// it.  When fewer than a whole record marker's bytes are left (the end of the
// file, or a marker cut short) the player rewinds: it goes back to the start,
// checks the file header again, reads the first record, and unsets the pacing
// anchor.  A record that is malformed (bad marker, a row count outside
// 0-kDumpMaxRows, a record cut after its marker), a failed rewind or header
// check, or a file without any record after its header ends playback with a
// fault that says what and where.
//
// Pacing (see DumpPacer.h).  Each turn of the outer loop reads the clock
// once; then records are delivered one after another, each tested after its
// delivery, for as long as the one just delivered is due; then the player
// waits kDumpPlaybackWaitMs for a stop request.  So playback never runs slower
// than one record per wait, bursts while it lags behind the recording, and
// delivers at least the first two records of each pass together.
//
// One addition to that rule: a burst reaches the end of the file at most
// once.  When it gets there a second time without a wait in between (a file
// whose records all carry the same stamp, or a single record, is always due),
// the rewind waits until after the next wait.  Without that the loop would
// never wait, and never see a stop request.
//
// Portable, no <windows.h>; no allocation per record.  One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "DumpFile.h"
#include "DumpPacer.h"

namespace ttx {

// How long the player waits for a stop request between bursts.
inline constexpr uint32_t kDumpPlaybackWaitMs = 20;

// The player's clock and wait: the system tick count and the source's stop
// event in the product, a fake in tests.
class IPlaybackClock {
 public:
  virtual ~IPlaybackClock() = default;
  // Milliseconds on a counter that wraps at 2^32.
  virtual uint32_t Now() = 0;
  // Waits up to `milliseconds` for a stop request.  true when one came (the
  // player then ends); false on a time-out or any other end of the wait.
  virtual bool WaitForStop(uint32_t milliseconds) = 0;
};

// Where records go.
class IRecordTarget {
 public:
  virtual ~IRecordTarget() = default;
  // One record: `record.rows` packets (0 to kDumpMaxRows) at `packets`,
  // valid for the duration of the call only.
  virtual void Deliver(const DumpRecord& record, const uint8_t (*packets)[kPacketSize]) = 0;
};

enum class PlaybackError : uint8_t {
  None,
  NotOpen,    // no file to play
  NoRecords,  // nothing after the file header
  Malformed,  // the reader's fault, in `dump`
};

struct PlaybackFault {
  PlaybackError error = PlaybackError::None;
  DumpFault dump;       // for Malformed (and a failed header check or rewind)
  std::string message;  // in words, for the log
};

class CDumpPlayer {
 public:
  enum class Step : uint8_t {
    Record,     // a record is in Frame()
    EndOfFile,  // the end was reached and rewinding was not allowed now
    Fault,      // see Fault()
  };

  // Starts playback of `source`, which MUST stay alive until Close or the
  // next Open: goes to its start and checks the file header, so that the
  // first record is next.  false, with Fault() set, when the header is
  // missing, short or wrong.  The pacing anchor is unset.
  bool Open(IByteSource& source);
  // Forgets the source.
  void Close();

  // Reads the next record into Frame(), rewinding at the end of the file
  // (which unsets the pacing anchor).  Record or Fault; never EndOfFile.
  Step Next(DumpRecord& record) {
    bool rewound = false;
    return Read(record, true, &rewound);
  }

  // Plays until `clock` reports a stop request (true) or playback fails
  // (false, Fault() set).  Calls `target` on this thread.
  bool Play(IPlaybackClock& clock, IRecordTarget& target);

  const PlaybackFault& Fault() const { return m_fault; }
  const DumpFrame& Frame() const { return m_frame; }

 private:
  // As Next; EndOfFile instead of rewinding unless `mayRewind`.  Sets
  // `*rewound` when it rewound.
  Step Read(DumpRecord& record, bool mayRewind, bool* rewound);
  Step Fail(PlaybackError error, const DumpFault& dump, const std::string& message);

  std::optional<CDumpReader> m_reader;
  CDumpPacer m_pacer;
  PlaybackFault m_fault;
  DumpFrame m_frame;  // reused for every record
};

}  // namespace ttx
