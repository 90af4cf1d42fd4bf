// The teletext server's engine: packet intake and page assembly, the cache
// of every station received, page retrieval, service data and special pages.
// The COM object CTeletext owns one and forwards to it; the engine itself
// knows nothing of COM.  It never calls a client: it posts events (see
// EngineEvents.h) for the notification thread, and reports a station reload
// and log lines through hooks.
//
// Locking.  Two locks, always taken in this order:
//   assembly lock  the assembler (page buffers, rolling header rows), the
//                  current station and the frame recorder.  TeletextData
//                  holds it for a whole frame; ResetAssembly, GetHeaderRow,
//                  SetCurrentStation, ChangeStation and ClearCache take it
//                  too.
//   cache lock     the channel array and the whole tree below it, and
//                  "Ignore Update".  Held for one commit or service-data
//                  store, one lookup and copy, or one sink-list change.
// ClearCache takes both; everything else that needs the cache lock takes it
// alone.  The COM layer's page-sink lock comes before both: AdvisePage and
// UnAdvisePage hold it around AddPageSink/RemovePageSink, and the
// notification thread holds it (never a lock of the engine) while it calls
// the sinks it copied out with CopyPageSinks/CopySubPageSinks.  Since a sink
// reference MUST stay alive while it is in a cache sink list, and UnAdvisePage
// removes it under the page-sink lock, the copied references stay valid for
// as long as the notification thread holds that lock, even if ClearCache or
// pruning deletes the lists meanwhile.
//
// Decisions where the design leaves a choice:
//   - While the current station is negative (no tuner has reported one),
//     completed pages and service data are dropped, never filed.
//   - Running out of memory while the tree grows loses that page or packet
//     (or fails that AddPageSink); the tree stays as it was.
//   - GetHeaderRow refuses magazines 8 and above.
//   - A new current station, however the tuner reports it, drops the pages
//     under assembly together with the switch: a page begun on one channel
//     is never filed under another.
//   - A station reload caused by ST_CHANNEL_CHANGE is announced when the
//     frame has been processed and the assembly lock released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CacheFile.h"
#include "ChannelCache.h"
#include "EngineEvents.h"
#include "PageAssembler.h"
#include "PageRecord.h"
#include "SinkList.h"

namespace ttx {

// Bits of the WstStatus that comes with a frame.
inline constexpr uint32_t kStatusMorePackets = 1;     // ignored
inline constexpr uint32_t kStatusBufferOverflow = 2;  // the source lost packets
inline constexpr uint32_t kStatusChannelChange = 4;   // the source changed channel

// Results of the engine's operations; the COM layer maps them to HRESULTs
// (S_OK, S_FALSE, E_UNEXPECTED, E_OUTOFMEMORY) in one place.
enum class EngineResult : uint8_t { Ok, NotFound, BadArgument, OutOfMemory };

// Records every frame as it arrives (the dump file).
class IFrameRecorder {
 public:
  // Called first in every TeletextData call, with its arguments unchecked
  // (`rows` MAY be negative or 0, `frame` MAY be null), under the assembly
  // lock: MUST NOT call into the engine.
  virtual void RecordFrame(int rows, const uint8_t (*frame)[kPacketSize]) = 0;

 protected:
  ~IFrameRecorder() = default;
};

// Callbacks into the engine's surroundings; either MAY be empty.
struct EngineHooks {
  // One line for the diagnostic log, with its "\n".  Called under the
  // assembly lock: MUST NOT call into the engine.
  std::function<void(const char* line)> log;
  // A station's cache was deleted: station sinks must be told to reload.
  // Called with no engine lock held, on the thread that caused it.
  std::function<void()> stationReload;
};

class TeletextEngine final : private IAssemblyOutput {
 public:
  // `events` MUST outlive the engine.
  explicit TeletextEngine(ITeletextEvents& events, EngineHooks hooks = {});

  TeletextEngine(const TeletextEngine&) = delete;
  TeletextEngine& operator=(const TeletextEngine&) = delete;

  // ---- Configuration -------------------------------------------------------
  void SetForceSerial(bool on);
  void SetIgnoreUpdate(bool on);
  // Null stops recording.  The recorder MUST stay alive until replaced.
  void SetFrameRecorder(IFrameRecorder* recorder);

  // ---- Stations ------------------------------------------------------------
  // The station whose cache receives completed pages; -1 until a tuner has
  // reported one.  A different station drops every page under assembly in
  // the same hold of the assembly lock, so that no frame files a page begun
  // on the old channel under the new station.
  void SetCurrentStation(int16_t station);
  // The tuner has switched to `station`: as SetCurrentStation, but the pages
  // under assembly are dropped even when it is the current station already
  // (the tuner may have retuned it).
  void ChangeStation(int16_t station);
  int16_t CurrentStation() const;
  // Posts AsyncChannelChange for the notification thread to pass to the tuner.
  void RequestStation(int16_t station);

  // ---- Intake --------------------------------------------------------------
  // One frame of `rows` consecutive 42-byte packets from the packet source
  // (`frame` MUST hold `rows` packets when `rows` is positive).  Called on the
  // source's thread, one frame at a time.
  void TeletextData(int rows, const uint8_t (*frame)[kPacketSize], uint32_t status);
  // Every page under assembly and every rolling header row cleared.
  void ResetAssembly();

  // ---- Retrieval -----------------------------------------------------------
  // Copies the subpage of (channel, magazine, page) that the search of
  // CPageCache::Find reaches from `subPage` to `out`; `subPage` is updated as
  // that search says.  NotFound for channel -1, magazine 8 or more, anything
  // not cached, or a subpage never stored into.
  EngineResult GetTeletextPage(int16_t channel, uint8_t magazine, uint8_t page, uint8_t& subPage,
                               PageRecord& out, int32_t revBias) const;
  // The page's slot count (highest subpage index + 1), 0 when not cached.
  // BadArgument, `count` untouched, for channel -1.
  EngineResult GetNumSubPages(int16_t channel, uint8_t magazine, uint8_t page,
                              uint8_t& count) const;
  // The rolling header row of `magazine` (of the serial slot after a serial
  // header), 42 bytes; it belongs to the station being received, so no
  // channel is asked.  BadArgument, `row` untouched, for magazine 8 or more.
  EngineResult GetHeaderRow(uint8_t magazine, uint8_t* row) const;
  // The stored packet (30-31, magazine 0-7, designation code 0-15) of a
  // station, 42 bytes; NotFound, `row` untouched, when never received or out
  // of range.
  EngineResult GetServiceData(int16_t channel, uint8_t magazine, uint8_t packet,
                              uint8_t designationCode, uint8_t* row) const;

  // Deletes the cache of `channel` (-1: the current station) with every page,
  // subpage, sink list and service-data row of it; resets assembly when it is
  // the current station, then announces a station reload.  false, nothing
  // done, when that station has no cache.
  bool ClearCache(int16_t channel);

  // ---- Page sinks (AdvisePage, UnAdvisePage, the notification thread) ------
  // Appends `sink` to the sink list of the page, creating the channel and
  // page objects when absent, and to the list of subpage `subPage` when that
  // subpage exists now.  BadArgument for a negative channel or a magazine of 8
  // or more; OutOfMemory leaves nothing registered.
  EngineResult AddPageSink(int16_t channel, uint8_t magazine, uint8_t page, uint8_t subPage,
                           SinkRef sink);
  // Removes the first entry equal to `sink` from the subpage's list and from
  // the page's list, where they still exist.
  void RemovePageSink(int16_t channel, uint8_t magazine, uint8_t page, uint8_t subPage,
                      SinkRef sink);
  // Replaces the contents of `out` with the page's (or subpage's) sink list,
  // in list order; empty when the page or subpage no longer exists.  MAY
  // throw std::bad_alloc.
  void CopyPageSinks(int16_t channel, uint8_t magazine, uint8_t page,
                     std::vector<SinkRef>& out) const;
  void CopySubPageSinks(int16_t channel, uint8_t magazine, uint8_t page, uint8_t subPage,
                        std::vector<SinkRef>& out) const;
  // Whether `sink` is still in the page's (or subpage's) sink list: a walk
  // over a copy asks after a registration has ended meanwhile.
  bool HasPageSink(int16_t channel, uint8_t magazine, uint8_t page, SinkRef sink) const;
  bool HasSubPageSink(int16_t channel, uint8_t magazine, uint8_t page, uint8_t subPage,
                      SinkRef sink) const;

  // ---- Cache files (SaveCache; CacheFile.h) ----------------------------------
  // Writes the cache of `channel` as a cache file, holding the cache lock for
  // the whole write so that no page changes meanwhile.  `openSink` is called
  // under the cache lock, and only when the station has a cache, so that a
  // station without one leaves any earlier file alone; it MUST NOT call into
  // the engine, and MAY return null when the file cannot be created.  false,
  // with `fault` set, for NoCache (`openSink` not called), NoSink, or the
  // writer's refusal or sink failure (the sink then holds a cut file).
  bool SaveChannel(int16_t channel, const std::function<IByteSink*()>& openSink,
                   CacheFileFault& fault) const;
  // Reads a cache file from `source` (outside the engine's locks) and makes
  // it the cache of `channel`.  Any cache the station had is deleted with its
  // sink lists, so a station reload is then announced as ClearCache does;
  // assembly goes on into the new cache.  false, with `fault` set and the
  // station's cache untouched, when the file is refused, memory runs out or
  // `channel` is negative (NoCache).
  bool LoadChannel(int16_t channel, IByteSource& source, CacheFileFault& fault);

 private:
  // IAssemblyOutput: called by the assembler with the assembly lock held.
  void CommitPage(const PageRecord& page) override;
  void HeaderChanged(int slot) override;
  void ServiceData(int magazine, int packetNumber, int designationCode,
                   const uint8_t* packet) override;

  // Both locks held.  Deletes the cache of `channel`; true when there was one.
  bool DeleteChannel(int channel);
  void AnnounceReload();
  void PostSpecialPage(const PageRecord& page);

  // Cache lock held.  Null when absent (any channel number is safe).
  const CChannelCache* FindChannel(int channel) const;
  const CPageCache* FindPage(int channel, int magazine, int page) const;
  CPageCache* FindPage(int channel, int magazine, int page);
  // The cache of `channel` (MUST be 0 or more), created when absent.  MAY
  // throw std::bad_alloc, before anything has changed.
  CChannelCache& ChannelForWrite(int channel);

  ITeletextEvents& m_events;
  const EngineHooks m_hooks;

  mutable std::mutex m_assemblyLock;
  CPageAssembler m_assembler;
  int16_t m_currentStation = -1;
  IFrameRecorder* m_recorder = nullptr;

  mutable std::mutex m_cacheLock;
  std::vector<std::unique_ptr<CChannelCache>> m_channels;  // by station; entries MAY be null
  bool m_ignoreUpdate = false;
};

}  // namespace ttx
