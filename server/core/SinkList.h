// The sink list of a cached page or subpage: the advise sinks registered on
// it, in registration order.
//
// A sink reference is opaque to the cache (the COM layer stores IPageAdvise*
// there).  The cache never owns, calls or counts it: the advise records of the
// COM layer own the reference and outlive its place in this list.
// Duplicates are allowed; each registration appends one entry and each
// unregistration removes one.
#pragma once

#include <algorithm>
#include <vector>

namespace ttx {

using SinkRef = void*;

class SinkList {
 public:
  // Appends at the end.  MAY throw std::bad_alloc; the list is then unchanged.
  void Append(SinkRef sink) { m_sinks.push_back(sink); }

  // Takes back the entry the last Append added (a registration that failed
  // half way).
  void RemoveLast() { m_sinks.pop_back(); }

  // Removes the first entry equal to `sink`, the later ones moving down;
  // nothing when there is none.
  void RemoveFirst(SinkRef sink) {
    const auto found = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (found != m_sinks.end()) m_sinks.erase(found);
  }

  bool Empty() const { return m_sinks.empty(); }
  bool Contains(SinkRef sink) const { return std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end(); }

  // Appends every entry, in list order, to `out`.  MAY throw std::bad_alloc.
  void CopyTo(std::vector<SinkRef>& out) const {
    out.insert(out.end(), m_sinks.begin(), m_sinks.end());
  }

 private:
  std::vector<SinkRef> m_sinks;
};

}  // namespace ttx
