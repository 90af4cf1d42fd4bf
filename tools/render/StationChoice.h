// Which station of a recording the export draws, and how it is described.
// The rule: the station the user numbered (1 = the first met), else the one
// with the most pages (the first of equals), since a recording of several
// stations is usually one long reception with a short visit elsewhere.
#pragma once

#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "ServiceLoader.h"

namespace ttx::render {

struct StationChoice {
  int16_t channel = 0;             // the engine's station index
  std::vector<std::string> notes;  // for the user when there was a choice to make
};

// `number` 0 chooses by the rule.  false, with `*error`, when no station
// has a page or `number` names no station.
bool ChooseStation(const LoadedService& service, int number, StationChoice* choice, std::string* error);

// "BBC2.t42 (.t42 archive)", with the station's name or number when known:
// the heading of every page.
std::string DescribeSource(const std::string& path, ArchiveKind kind, const LoadedService& service,
                           const StationChoice& choice);

// The index's lines about the recording and its stations.
std::vector<std::string> IndexNotes(const LoadedService& service, const StationChoice& choice);

}  // namespace ttx::render
