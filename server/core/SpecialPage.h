// Special-page detection: whether a completed page is a programme-guide
// (EPG), subtitle or newsflash page.
#pragma once

#include "EngineEvents.h"
#include "PageRecord.h"

namespace ttx {

// Looks at the X/26 rows (Data1) and the header of `page`:
//   EPG        a column triplet of mode 6 (PDC: cursor column and
//              programme start/finish minutes) anywhere in Data1;
//   subtitle   else C6 set;
//   newsflash  else C5 set;
//   none       otherwise.
// A and B come from the last row triplet of mode 8 (PDC: country of origin
// and programme source), its address and data fields, whatever the kind; 0
// when there is none.  Triplets beyond correction decode as column triplets
// of mode 0 and so mark nothing.  Empty rows (IsRowEmpty) are not looked at:
// in a page from the assembler they are all zero bytes, which mark nothing
// either.
SpecialPage DetectSpecialPage(const PageRecord& page);

}  // namespace ttx
