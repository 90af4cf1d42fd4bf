// The benchmarks' packet streams: built from a fixed seed or read from the
// shared recordings, once each.
#include "BenchDataSets.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "ServiceModel.h"
#include "ServiceTransmitter.h"
#include "StdioFile.h"
#include "T42Import.h"

#ifndef TTX_DEFAULT_DATA_DIR
#error "the build passes TTX_DEFAULT_DATA_DIR, the shared data folder beside the repository"
#endif

namespace ttx::bench {
namespace {

// RegisterFamilies goes through the data sets in this order, so every family's benchmarks appear
// in it.
constexpr std::array kAllDataSets = {DataSetId::Generated, DataSetId::Bbc2, DataSetId::Itv};

// The generated service: 60 s of parallel transmission at 20 packets a field,
// long enough for every page, every subpage rotation and several subtitle
// captions to go out.
constexpr uint64_t kGeneratedSeed = 1984;
// At 50 fields a second, 3000 fields give the 60 s described above.
constexpr int64_t kGeneratedFields = 3000;
constexpr int64_t kGeneratedStart = 1105142370;  // 2005-01-08 00:39:30 UTC

DataSet BuildGenerated() {
  DataSet data;
  data.description = "generated service, seed 1984, 60 s parallel";
  const gen::Service service = gen::BuildService({.seed = kGeneratedSeed, .station = "QORTEL"});
  gen::CServiceTransmitter transmitter(
      service, {.serial = false, .packetsPerField = kFramePackets, .startTime = kGeneratedStart});
  // Reserves room for kFramePackets packets of kPacketSize bytes in each of the 3000 fields, so
  // the appends below do not reallocate while every field is full.
  data.bytes.reserve(static_cast<size_t>(kGeneratedFields) * kFramePackets * kPacketSize);
  std::vector<gen::Packet> field;
  for (int64_t i = 0; i < kGeneratedFields; ++i) {
    // The same vector is passed for every field; its packets are appended to the byte stream in
    // transmission order.
    transmitter.NextField(field);
    for (const gen::Packet& packet : field)
      data.bytes.insert(data.bytes.end(), packet.begin(), packet.end());
  }
  return data;
}

std::string DataDirectory() {
  const char* dir = std::getenv("TTX_TEST_DATA_DIR");
  // An empty variable counts as unset, so the build's default folder is used.
  return dir != nullptr && *dir != '\0' ? dir : TTX_DEFAULT_DATA_DIR;
}

// Reads a .t42 archive whole; on failure `missing` says why.
DataSet ReadRecording(const std::string& name) {
  DataSet data;
  data.description = name + ".t42 recording";
  const std::string path = DataDirectory() + "/t42/" + name + ".t42";
  std::string error;
  tools::UniqueFile file = tools::OpenFile(path, "rb", &error);
  // A data set that cannot be had is still returned, with empty bytes and `missing` saying why.
  if (!file) {
    data.missing = "recording not available (" + error + "; set TTX_TEST_DATA_DIR)";
    return data;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  size_t got;
  // fread returns 0 both at end of file and on a read error; ferror below tells them apart.
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file.get())) {
    data.missing = "cannot read " + path;
    return data;
  }
  // A file that passes reading but fails the .t42 size check is also reported through `missing`,
  // with the checker's message.
  if (!tools::CheckT42Size(bytes.size(), &error)) {
    data.missing = path + ": " + error;
    return data;
  }
  data.bytes = std::move(bytes);
  return data;
}

}  // namespace

std::span<const DataSetId> AllDataSets() { return kAllDataSets; }

const char* DataSetName(DataSetId id) {
  switch (id) {
    case DataSetId::Generated:
      return "generated";
    case DataSetId::Bbc2:
      return "BBC2-19840529-sq";
    case DataSetId::Itv:
      return "ITV-19890114-sq";
  }
  // Reached only for a value outside the enumeration.
  std::abort();
}

const DataSet& GetDataSet(DataSetId id) {
  // Each set is built or read on its first request; a failed recording is cached too, with
  // `missing` set, so later requests do not read it again.
  static std::map<DataSetId, std::unique_ptr<DataSet>> built;
  std::unique_ptr<DataSet>& slot = built[id];
  if (!slot) {
    slot = std::make_unique<DataSet>(id == DataSetId::Generated ? BuildGenerated()
                                                                : ReadRecording(DataSetName(id)));
  }
  return *slot;
}

void RegisterFamilies(std::span<const BenchFamily> families) {
  for (const BenchFamily& family : families) {
    for (DataSetId id : AllDataSets()) {
      const std::string name = std::string(family.name) + "/" + DataSetName(id);
      // Names read "family/data set", such as "family/generated"; the id is passed to the family's
      // run function as its argument.
      benchmark::RegisterBenchmark(name.c_str(), family.run, id)->Unit(family.unit);
    }
  }
}

}  // namespace ttx::bench
