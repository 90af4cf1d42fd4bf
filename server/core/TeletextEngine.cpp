// The teletext server's engine.
#include "TeletextEngine.h"

#include <new>
#include <string>
#include <utility>

#include "SpecialPage.h"

namespace ttx {
namespace {

// Passed to the log hook when a frame arrives with the buffer-overflow status.
constexpr char kOverflowLogLine[] = "CTeletext::TeletextData ST_BUFFER_OVERFLOW\n";

}  // namespace

TeletextEngine::TeletextEngine(ITeletextEvents& events, EngineHooks hooks)
    : m_events(events), m_hooks(std::move(hooks)) {}

// ---- Configuration and stations -------------------------------------------

void TeletextEngine::SetForceSerial(bool on) {
  // Assembler state is guarded by the assembly lock, so every setter that touches the assembler
  // takes it.
  std::lock_guard assembly(m_assemblyLock);
  m_assembler.SetForceSerial(on);
}

void TeletextEngine::SetIgnoreUpdate(bool on) {
  // Taken under the cache lock because CommitPage reads m_ignoreUpdate while holding that lock.
  std::lock_guard cache(m_cacheLock);
  m_ignoreUpdate = on;
}

void TeletextEngine::SetFrameRecorder(IFrameRecorder* recorder) {
  std::lock_guard assembly(m_assemblyLock);
  // A null recorder turns frame recording off, since TeletextData records only when m_recorder is
  // set.
  m_recorder = recorder;
}

void TeletextEngine::SetCurrentStation(int16_t station) {
  std::lock_guard assembly(m_assemblyLock);
  // Assembly restarts only when the station actually differs. Setting station 3 twice resets once,
  // whereas ChangeStation resets every time.
  if (station != m_currentStation) m_assembler.Reset();
  m_currentStation = station;
}

void TeletextEngine::ChangeStation(int16_t station) {
  std::lock_guard assembly(m_assemblyLock);
  m_assembler.Reset();
  m_currentStation = station;
}

int16_t TeletextEngine::CurrentStation() const {
  std::lock_guard assembly(m_assemblyLock);
  return m_currentStation;
}

void TeletextEngine::RequestStation(int16_t station) {
  // Only posts an event, so no lock is needed. The station itself is not changed here.
  m_events.Post(EngineEvent::AsyncChannelChange, PackRequestedStation(station), 0);
}

// ---- Intake ---------------------------------------------------------------

void TeletextEngine::TeletextData(int rows, const uint8_t (*frame)[kPacketSize], uint32_t status) {
  // Set under the locks but acted on after both are released, so the reload hook never runs with
  // an engine lock held.
  bool reload = false;
  {
    std::lock_guard assembly(m_assemblyLock);
    // The frame is recorded before the status is looked at, so frames that overflowed are recorded
    // too.
    if (m_recorder) m_recorder->RecordFrame(rows, frame);
    if (status & kStatusBufferOverflow) {
      // Packets were lost, so every page in progress is suspect.
      if (m_hooks.log) m_hooks.log(kOverflowLogLine);
      // The early return skips both the channel-change handling and every packet of this frame.
      m_assembler.Reset();
      return;
    }
    // The cache lock is nested inside the assembly lock, the same order ClearCache uses. On a
    // channel change only station 0's cache is dropped, and only while 0 is current.
    if ((status & kStatusChannelChange) && m_currentStation == 0) {
      std::lock_guard cache(m_cacheLock);
      reload = DeleteChannel(0);
    }
    // A null frame still lets the status be handled; it just supplies no packets.
    if (frame) {
      for (int i = 0; i < rows; ++i) m_assembler.ProcessPacket(frame[i], *this);
    }
  }
  if (reload) AnnounceReload();
}

void TeletextEngine::ResetAssembly() {
  std::lock_guard assembly(m_assemblyLock);
  m_assembler.Reset();
}

void TeletextEngine::CommitPage(const PageRecord& page) {
  // A negative current station means pages are not cached at all, and no notification or
  // special-page event is posted.
  if (m_currentStation < 0) return;
  const uint8_t* header = page.Header;
  const int magazine = PacketMagazine(header);
  const int number = HeaderPageNumber(header);
  const int index = HeaderSubPageIndex(header);

  std::lock_guard cache(m_cacheLock);
  SubPageStored stored;
  // AddSubPage changes nothing before it can throw, and ChannelForWrite creates the channel before
  // growing the array, so a failure here leaves the tree unchanged.
  try {
    stored = ChannelForWrite(m_currentStation)
                 .Magazine(magazine)
                 .AddSubPage(static_cast<uint8_t>(number), static_cast<uint8_t>(index), page,
                             m_ignoreUpdate);
  } catch (const std::bad_alloc&) {
    return;  // the page is lost; the tree is as it was
  }
  // The key carries the subpage index, while PostSpecialPage builds its key from
  // HeaderSubPageNumber instead.
  const uint32_t key = PackPageKey(m_currentStation, magazine, number, index);
  // SubPageChanged goes out only when the subpage has sinks. NumSubPagesChanged is posted only for
  // a new slot and only when the page has sinks, and it always comes before PageChanged.
  if (stored.subPageHasSinks) m_events.Post(EngineEvent::SubPageChanged, key, 0);
  if (stored.pageHasSinks) {
    if (stored.newSlot) m_events.Post(EngineEvent::NumSubPagesChanged, key, 0);
    m_events.Post(EngineEvent::PageChanged, key, 0);
  }
  // Runs for every committed page, still under the cache lock, after the page notifications have
  // been posted.
  PostSpecialPage(page);
}

void TeletextEngine::PostSpecialPage(const PageRecord& page) {
  const SpecialPage special = DetectSpecialPage(page);
  if (special.kind == SpecialKind::None) return;
  const uint8_t* header = page.Header;
  const uint32_t key = PackPageKey(m_currentStation, PacketMagazine(header),
                                   HeaderPageNumber(header), HeaderSubPageNumber(header));
  m_events.Post(EngineEvent::SpecialAdvise, key, PackSpecial(special));
}

// The slot number travels as the event's second value, next to the packed current station.
void TeletextEngine::HeaderChanged(int slot) {
  m_events.Post(EngineEvent::HeaderChanged, PackHeaderStation(m_currentStation), slot);
}

void TeletextEngine::ServiceData(int magazine, int packetNumber, int designationCode,
                                 const uint8_t* packet) {
  // Packets are filtered before the cache lock is taken, so rejected ones cost no locking.
  if (!IsServiceDataAcceptable(magazine, packetNumber, designationCode, packet)) return;
  if (m_currentStation < 0) return;
  std::lock_guard cache(m_cacheLock);
  try {
    ChannelForWrite(m_currentStation).StoreServiceData(packetNumber, magazine, designationCode, packet);
  } catch (const std::bad_alloc&) {
    return;
  }
  m_events.Post(EngineEvent::ServiceDataChanged,
                PackServiceDataKey(m_currentStation, magazine, packetNumber, designationCode), 0);
}

// ---- Retrieval --------------------------------------------------------------

EngineResult TeletextEngine::GetTeletextPage(int16_t channel, uint8_t magazine, uint8_t page,
                                             uint8_t& subPage, PageRecord& out,
                                             int32_t revBias) const {
  // subPage is both input and output. After a miss it holds the last index Find tried, and out is
  // written only on Ok. A slot that holds an invalid subpage also yields NotFound.
  std::lock_guard cache(m_cacheLock);
  const CPageCache* cached = FindPage(channel, magazine, page);
  if (!cached) return EngineResult::NotFound;
  const CSubPageCache* found = cached->Find(subPage, revBias);
  if (!found || !found->IsValid()) return EngineResult::NotFound;
  out = found->Page();
  return EngineResult::Ok;
}

EngineResult TeletextEngine::GetNumSubPages(int16_t channel, uint8_t magazine, uint8_t page,
                                            uint8_t& count) const {
  // Only -1 is rejected. Any other unknown channel or page reports a count of 0 with Ok, and the
  // count includes empty slots.
  if (channel == -1) return EngineResult::BadArgument;
  std::lock_guard cache(m_cacheLock);
  const CPageCache* cached = FindPage(channel, magazine, page);
  count = cached ? cached->SlotCount() : 0;
  return EngineResult::Ok;
}

EngineResult TeletextEngine::GetHeaderRow(uint8_t magazine, uint8_t* row) const {
  // The magazine is range-checked before the lock, because the header rows live in the assembler
  // under the assembly lock.
  if (magazine >= kMagazines) return EngineResult::BadArgument;
  std::lock_guard assembly(m_assemblyLock);
  m_assembler.CopyHeaderRow(magazine, row);
  return EngineResult::Ok;
}

EngineResult TeletextEngine::GetServiceData(int16_t channel, uint8_t magazine, uint8_t packet,
                                            uint8_t designationCode, uint8_t* row) const {
  std::lock_guard cache(m_cacheLock);
  const CChannelCache* cached = FindChannel(channel);
  // NotFound covers both a missing channel and GetServiceData returning false.
  return cached && cached->GetServiceData(packet, magazine, designationCode, row)
             ? EngineResult::Ok
             : EngineResult::NotFound;
}

bool TeletextEngine::ClearCache(int16_t channel) {
  bool deleted;
  {
    std::lock_guard assembly(m_assemblyLock);
    std::lock_guard cache(m_cacheLock);
    // -1 means the current station. Both locks are needed because DeleteChannel may reset the
    // assembler.
    deleted = DeleteChannel(channel == -1 ? m_currentStation : channel);
  }
  if (deleted) AnnounceReload();
  return deleted;
}

// The caller must hold the cache lock, and also the assembly lock when the channel may be current.
// The array slot is kept but becomes null.
bool TeletextEngine::DeleteChannel(int channel) {
  if (!FindChannel(channel)) return false;
  m_channels[channel].reset();
  if (channel == m_currentStation) m_assembler.Reset();
  return true;
}

void TeletextEngine::AnnounceReload() {
  // The reload hook is optional; with none set, a reload is silent.
  if (m_hooks.stationReload) m_hooks.stationReload();
}

// ---- Page sinks ---------------------------------------------------------------

EngineResult TeletextEngine::AddPageSink(int16_t channel, uint8_t magazine, uint8_t page,
                                         uint8_t subPage, SinkRef sink) {
  // The channel and page are created on demand, so a sink can register on a page not yet received.
  // It goes onto the subpage list only when that subpage already exists.
  if (channel < 0 || magazine >= kMagazines) return EngineResult::BadArgument;
  std::lock_guard cache(m_cacheLock);
  try {
    CPageCache& cached = ChannelForWrite(channel).Magazine(magazine).PageForWrite(page);
    cached.Sinks().Append(sink);
    if (CSubPageCache* existing = cached.SubPage(subPage)) {
      try {
        existing->Sinks().Append(sink);
      } catch (const std::bad_alloc&) {
        // Undoes the page-level append so that both lists are as before. The rethrow reaches the
        // outer handler, which returns OutOfMemory.
        cached.Sinks().RemoveLast();
        throw;
      }
    }
  } catch (const std::bad_alloc&) {
    return EngineResult::OutOfMemory;
  }
  return EngineResult::Ok;
}

void TeletextEngine::RemovePageSink(int16_t channel, uint8_t magazine, uint8_t page,
                                    uint8_t subPage, SinkRef sink) {
  std::lock_guard cache(m_cacheLock);
  CPageCache* cached = FindPage(channel, magazine, page);
  if (!cached) return;
  // Each list loses one matching entry, the counterpart of one AddPageSink. A missing page or
  // subpage simply removes nothing there.
  if (CSubPageCache* existing = cached->SubPage(subPage)) existing->Sinks().RemoveFirst(sink);
  cached->Sinks().RemoveFirst(sink);
}

void TeletextEngine::CopyPageSinks(int16_t channel, uint8_t magazine, uint8_t page,
                                   std::vector<SinkRef>& out) const {
  // Cleared first so that a missing channel, page or subpage leaves out empty.
  out.clear();
  std::lock_guard cache(m_cacheLock);
  if (const CPageCache* cached = FindPage(channel, magazine, page)) cached->Sinks().CopyTo(out);
}

void TeletextEngine::CopySubPageSinks(int16_t channel, uint8_t magazine, uint8_t page,
                                      uint8_t subPage, std::vector<SinkRef>& out) const {
  out.clear();
  std::lock_guard cache(m_cacheLock);
  const CPageCache* cached = FindPage(channel, magazine, page);
  const CSubPageCache* existing = cached ? cached->SubPage(subPage) : nullptr;
  if (existing) existing->Sinks().CopyTo(out);
}

bool TeletextEngine::HasPageSink(int16_t channel, uint8_t magazine, uint8_t page,
                                 SinkRef sink) const {
  std::lock_guard cache(m_cacheLock);
  const CPageCache* cached = FindPage(channel, magazine, page);
  return cached && cached->Sinks().Contains(sink);
}

bool TeletextEngine::HasSubPageSink(int16_t channel, uint8_t magazine, uint8_t page,
                                    uint8_t subPage, SinkRef sink) const {
  std::lock_guard cache(m_cacheLock);
  const CPageCache* cached = FindPage(channel, magazine, page);
  const CSubPageCache* existing = cached ? cached->SubPage(subPage) : nullptr;
  return existing && existing->Sinks().Contains(sink);
}

// ---- Cache files ----------------------------------------------------------------

bool TeletextEngine::SaveChannel(int16_t channel, const std::function<IByteSink*()>& openSink,
                                 CacheFileFault& fault) const {
  // The cache lock is held across openSink and the whole write, so commits wait until the file is
  // written.
  std::lock_guard cache(m_cacheLock);
  const CChannelCache* cached = FindChannel(channel);
  if (!cached) {
    fault = {CacheFileError::NoCache, 0, "station " + std::to_string(channel) + " has no cache"};
    return false;
  }
  IByteSink* sink = openSink();
  if (!sink) {
    fault = {CacheFileError::NoSink, 0, "no file to write station " + std::to_string(channel) + " to"};
    return false;
  }
  return WriteCacheFile(*cached, *sink, fault);
}

bool TeletextEngine::LoadChannel(int16_t channel, IByteSource& source, CacheFileFault& fault) {
  // Negative stations are rejected before reading, because the channel is used as an array index
  // below.
  if (channel < 0) {
    fault = {CacheFileError::NoCache, 0, "station " + std::to_string(channel) + " cannot have a cache"};
    return false;
  }
  // The file is parsed before the cache lock is taken, so reading does not block commits.
  std::unique_ptr<CChannelCache> loaded = ReadCacheFile(source, fault);
  if (!loaded) return false;
  const size_t index = static_cast<size_t>(channel);
  {
    std::lock_guard cache(m_cacheLock);
    try {
      // If growing the array fails, the parsed cache is discarded and the old one is untouched.
      if (index >= m_channels.size()) m_channels.resize(index + 1);
    } catch (const std::bad_alloc&) {
      fault = {CacheFileError::OutOfMemory, 0, "out of memory while growing the station array"};
      return false;
    }
    m_channels[index].swap(loaded);  // `loaded` now holds the replaced cache, if any
  }
  if (loaded) {
    // The replaced cache is destroyed after the lock is released. Reload is announced only when a
    // cache was replaced, not when the slot was empty.
    loaded.reset();
    AnnounceReload();
  }
  return true;
}

// ---- The tree -------------------------------------------------------------------

const CChannelCache* TeletextEngine::FindChannel(int channel) const {
  // Returns null for a negative channel, one beyond the array, or one whose slot was deleted.
  if (channel < 0 || static_cast<size_t>(channel) >= m_channels.size()) return nullptr;
  return m_channels[channel].get();
}

const CPageCache* TeletextEngine::FindPage(int channel, int magazine, int page) const {
  const CChannelCache* cached = FindChannel(channel);
  // Magazines outside 0 to kMagazines-1 yield null rather than an out-of-range access.
  if (!cached || magazine < 0 || magazine >= kMagazines) return nullptr;
  return cached->Magazine(magazine).FindPage(page);
}

CPageCache* TeletextEngine::FindPage(int channel, int magazine, int page) {
  // Shares the lookup with the const overload; the cast only removes the const that overload
  // added.
  return const_cast<CPageCache*>(std::as_const(*this).FindPage(channel, magazine, page));
}

// Callers must pass a non-negative channel, because a negative one becomes a huge index. Example:
// with 3 slots, channel 5 resizes to 6, leaving slots 3 and 4 null.
CChannelCache& TeletextEngine::ChannelForWrite(int channel) {
  const size_t index = static_cast<size_t>(channel);
  if (index < m_channels.size() && m_channels[index]) return *m_channels[index];
  // Created before the resize: if make_unique throws, nothing has changed, and if resize throws,
  // the new cache is simply destroyed.
  auto created = std::make_unique<CChannelCache>();
  if (index >= m_channels.size()) m_channels.resize(index + 1);
  m_channels[index] = std::move(created);
  return *m_channels[index];
}

}  // namespace ttx
