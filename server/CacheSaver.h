// Saving the page caches of the named stations to cache files when caching
// stops, as the user's "Caching" setting asks.
#pragma once

#include <string>

#include "StationList.h"
#include "TeletextEngine.h"

// The folder the cache files go to: the temporary directory's
// "Teletext Cache".
std::wstring CacheDirectory();

// Writes "<name>.ttc" in CacheDirectory() for every station from 1 up that
// has a cache and a name usable as a file name; nothing when
// HKEY_CURRENT_USER "Software\Velmor Tessaline\Teletext" value "Caching" is
// missing, longer than four bytes or 0 (read as a four-byte number whatever
// its registry type).  Station 0 is never saved.  A station whose
// name could steer the path (separators, drive colons, device names,
// characters not allowed in file names) or that has no name is skipped like one whose file cannot be
// written; a failed file MAY remain partly written.
void SaveCache(const ttx::TeletextEngine& engine, const CStationList& stations);
