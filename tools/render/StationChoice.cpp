// Which station of a recording the export draws (see StationChoice.h).
#include "StationChoice.h"

#include <cstdio>
#include <filesystem>

namespace ttx::render {
namespace {

// "station N" counts from 1 as --station does; an identified station adds its code and any status
// display, e.g. channel 1, code 0x1234, display "ABC" gives `station 2 (network 1234, "ABC")`.
std::string StationName(const LoadedService& service, int channel) {
  const StationIdentity& identity = service.stations[static_cast<size_t>(channel)].identity;
  std::string name = "station " + std::to_string(channel + 1);
  if (!identity.identified) return name;
  char code[8];
  // A uint16_t is at most four hex digits, which with the terminating NUL fits in eight bytes.
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(identity.networkId));
  name += " (network " + std::string(code);
  if (!identity.statusDisplay.empty()) name += ", \"" + identity.statusDisplay + "\"";
  return name + ")";
}

std::string StationLine(const LoadedService& service, int channel) {
  return StationName(service, channel) + ": " +
         std::to_string(service.stations[static_cast<size_t>(channel)].pages) + " pages";
}

}  // namespace

bool ChooseStation(const LoadedService& service, int number, StationChoice* choice, std::string* error) {
  *choice = StationChoice{};
  const int count = static_cast<int>(service.stations.size());
  // Only the upper bound is checked here: `number` equal to `count` is the last station, and 0
  // means choose by the rule.
  if (number > count) {
    *error = "there is no station " + std::to_string(number) + ": the recording holds " + std::to_string(count);
    return false;
  }
  // Only a strictly larger count replaces the best, so the first of equals wins: pages {5, 40, 40}
  // choose index 1.
  int best = 0;
  for (int i = 1; i < count; ++i) {
    if (service.stations[static_cast<size_t>(i)].pages > service.stations[static_cast<size_t>(best)].pages) best = i;
  }
  const int chosen = number > 0 ? number - 1 : best;
  // Without a number, the busiest station has no page only when no station has one, so the message
  // speaks of the whole recording.
  if (service.stations[static_cast<size_t>(chosen)].pages == 0) {
    *error = number > 0 ? StationName(service, chosen) + " has no page" : "no page was received from it";
    return false;
  }
  choice->channel = static_cast<int16_t>(chosen);
  // A recording of one station leaves the notes empty, as there was nothing to choose.
  if (count > 1) {
    choice->notes.push_back("the recording holds " + std::to_string(count) + " stations:");
    for (int i = 0; i < count; ++i) choice->notes.push_back("  " + StationLine(service, i));
    choice->notes.push_back("drawing " + StationName(service, chosen) +
                            (number > 0 ? "" : ", the one with the most pages; --station N draws another"));
  }
  return true;
}

std::string DescribeSource(const std::string& path, ArchiveKind kind, const LoadedService& service,
                           const StationChoice& choice) {
  // Only the file name is kept: "/x/BBC2.t42" starts the text with "BBC2.t42".
  std::string text = std::filesystem::path(path).filename().string() + " (" + ArchiveKindName(kind) + ")";
  const bool named = service.stations[static_cast<size_t>(choice.channel)].identity.identified;
  // A lone station without a confirmed code adds nothing, since "station 1" would tell the reader
  // nothing.
  if (service.stations.size() > 1 || named) text += ", " + StationName(service, choice.channel);
  return text;
}

std::vector<std::string> IndexNotes(const LoadedService& service, const StationChoice& choice) {
  // The first note is always there: the recording's counts and the drawn station's line.
  std::vector<std::string> notes{std::to_string(service.packets) + " packets in " + std::to_string(service.frames) +
                                 " frames; " + StationLine(service, choice.channel) + "."};
  if (service.stations.size() > 1) {
    notes.push_back("The recording holds " + std::to_string(service.stations.size()) +
                    " stations; this index shows one of them.  The others:");
    for (int i = 0; i < static_cast<int>(service.stations.size()); ++i) {
      // Each other station is listed with the --station value that draws it, its index plus one.
      if (i != choice.channel) notes.push_back(StationLine(service, i) + " (ttxrender --station " +
                                               std::to_string(i + 1) + ")");
    }
  }
  return notes;
}

}  // namespace ttx::render
