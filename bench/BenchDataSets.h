// The packet streams the benchmarks feed: a generated service built from a
// fixed seed, and real recordings (.t42) from the shared data folder.  Every
// data set is built or read once, on first use, outside any timed region,
// and then shared by every benchmark that names it.
//
// The recordings are found in $TTX_TEST_DATA_DIR/t42, or, when that variable
// is unset, in ../shared/data/t42 beside the repository (the folder the
// build was configured with).  A missing recording is not an error here: its
// data set says why it is empty and the benchmarks skip with that reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "PacketCoding.h"

namespace ttx::bench {

// Packets per frame, as a capture source delivers them: one field's worth.
inline constexpr int kFramePackets = 20;

enum class DataSetId : uint8_t { Generated, Bbc2, Itv };

// Every data set, in the order the benchmarks are registered: the one list
// each benchmark family is stamped out over.
std::span<const DataSetId> AllDataSets();

// The name benchmarks carry as their argument ("generated", or the
// recording's file name without ".t42"); known without building the set.
const char* DataSetName(DataSetId id);

struct DataSet {
  std::string description;     // the benchmarks' label: where the packets came from
  std::string missing;         // why there are no packets; empty when there are
  std::vector<uint8_t> bytes;  // the packets back to back, kPacketSize bytes each

  size_t Packets() const { return bytes.size() / kPacketSize; }
  // The packets as the engine's TeletextData takes them.
  const uint8_t (*Rows() const)[kPacketSize] {
    return reinterpret_cast<const uint8_t(*)[kPacketSize]>(bytes.data());
  }
};

// The data set, built or read on the first call.  Not thread-safe: call it
// from the benchmark's set-up, which Google Benchmark runs on one thread.
const DataSet& GetDataSet(DataSetId id);

// Calls `frame(first, count)` for each frame of kFramePackets packets of
// `data` in order, with the index of its first packet and its packet count;
// the last frame MAY be shorter.
template <typename FrameFn>
void ForEachFrame(const DataSet& data, FrameFn&& frame) {
  const size_t packets = data.Packets();
  for (size_t first = 0; first < packets; first += kFramePackets) {
    const size_t left = packets - first;
    frame(first, static_cast<int>(left < kFramePackets ? left : kFramePackets));
  }
}

// One benchmark function run over every data set, registered as
// "<name>/<data set>".
struct BenchFamily {
  const char* name;
  void (*run)(benchmark::State&, DataSetId);
  benchmark::TimeUnit unit;
};
void RegisterFamilies(std::span<const BenchFamily> families);

// Defined by each benchmark program (BenchMain.cpp calls it): registers the
// program's families.
void RegisterBenchmarks();

}  // namespace ttx::bench
