// The records of a dump file as fields of clean modulated lines: each packet
// of a record becomes one line (the modulator's default, undegraded signal),
// the record's packets filling the field's lines in order and the rest of
// the field black.  A record of more than kVbiFieldLines packets fills as
// many fields as it needs, all with the record's stamp; a record without
// packets still gives one black field, as a card delivers a field whether or
// not it carries teletext.  Playback loops through the file with the rewind
// rules of the dump player (proxy/core/DumpPlayer.h).
#pragma once

#include <memory>

#include "DumpPlayer.h"
#include "VbiFieldSource.h"

namespace ttx::tools {

class CDumpFieldSource final : public IVbiFieldSource {
 public:
  CDumpFieldSource();

  // Starts playback of `bytes`, which MUST outlive the source, and reads
  // its first record; false, with Fault() set, when the header or the first
  // record is malformed or missing.
  bool Open(IByteSource& bytes);

  bool Next(VbiField& field) override;
  const std::string& Fault() const override { return m_fault; }

 private:
  CVbiModulator m_modulator;
  std::unique_ptr<CDumpPlayer> m_player;  // holds the frame of the current record
  DumpRecord m_record;                    // the current record
  int m_nextRow = 0;                      // its first packet not yet in a field
  bool m_recordPending = false;           // m_record has fields still to give
  std::string m_fault;
};

}  // namespace ttx::tools
