/* Compile-time proof that the generated C headers lay out every interface in
   the contracted slot order (slot = offset in the vtable / pointer size) and
   the page record as 74 rows of 42 bytes.  Built as C with CINTERFACE so the
   Vtbl structures are visible. */
#define CINTERFACE
#define COBJMACROS
#include <stddef.h>
#include "lumiserver.h"
#include "lumivbi.h"
#include "lumiproxy.h"
#include "TvTuner.h"

/* SLOT pastes the interface name onto Vtbl and expects the method's byte offset to be n pointers:
   on a 64-bit build slot 3 is offset 24, on 32-bit it is 12. Slots 0 to 2 are the IUnknown
   methods, so the first own method is slot 3, and the message names the method and slot through
   stringizing. */
#define SLOT(iface, method, n) \
  _Static_assert(offsetof(iface##Vtbl, method) == (n) * sizeof(void*), #iface "::" #method " is not in slot " #n)

/* ITeletextServer's 24 methods must fill slots 3 to 26 with no gap, in exactly this order. */
SLOT(ITeletextServer, GetTeletextPage, 3);
SLOT(ITeletextServer, GetHeaderRow, 4);
SLOT(ITeletextServer, GetNumStations, 5);
SLOT(ITeletextServer, GetStationName, 6);
SLOT(ITeletextServer, SetStation, 7);
SLOT(ITeletextServer, AdvisePage, 8);
SLOT(ITeletextServer, UnAdvisePage, 9);
SLOT(ITeletextServer, AdviseHeader, 10);
SLOT(ITeletextServer, UnAdviseHeader, 11);
SLOT(ITeletextServer, AdviseStation, 12);
SLOT(ITeletextServer, UnAdviseStation, 13);
SLOT(ITeletextServer, StartTeletextSearch, 14);
SLOT(ITeletextServer, EndTeletextSearch, 15);
SLOT(ITeletextServer, GetNumSubPages, 16);
SLOT(ITeletextServer, GetStation, 17);
SLOT(ITeletextServer, StopCache, 18);
SLOT(ITeletextServer, StartCache, 19);
SLOT(ITeletextServer, ClearCache, 20);
SLOT(ITeletextServer, GetServiceData, 21);
SLOT(ITeletextServer, AdviseServiceData, 22);
SLOT(ITeletextServer, UnAdviseServiceData, 23);
SLOT(ITeletextServer, RegisterSurrogate, 24);
SLOT(ITeletextServer, AdviseSpecial, 25);
SLOT(ITeletextServer, UnAdviseSpecial, 26);
/* The offsets alone would still pass if methods were appended after UnAdviseSpecial; 27 slots is
   the 3 IUnknown slots plus the 24 checked above. */
_Static_assert(sizeof(ITeletextServerVtbl) == 27 * sizeof(void*), "ITeletextServer has extra slots");

SLOT(ITvTuner, GetStation, 3);
SLOT(ITvTuner, SetStation, 4);
SLOT(ITvTuner, GetNumStations, 5);
SLOT(ITvTuner, GetStationName, 6);
SLOT(ITvTuner, GetStationValue, 7);
SLOT(ITvTuner, Advise, 8);
SLOT(ITvTuner, Unadvise, 9);
/* 10 slots are IUnknown's 3 plus the 7 tuner methods. */
_Static_assert(sizeof(ITvTunerVtbl) == 10 * sizeof(void*), "ITvTuner has extra slots");

SLOT(ITvTunerNotify, StationListChanged, 3);
SLOT(ITvTunerNotify, QueryStationChange, 4);
SLOT(ITvTunerNotify, StationChanging, 5);
SLOT(ITvTunerNotify, StationChanged, 6);
_Static_assert(sizeof(ITvTunerNotifyVtbl) == 7 * sizeof(void*), "ITvTunerNotify has extra slots");

SLOT(IWorldStandardTeletext, Advise, 3);
SLOT(IWorldStandardTeletext, Unadvise, 4);
SLOT(IWorldStandardTeletextNotify, TeletextData, 3);
SLOT(ISurrogateClassFactory, SetCLSID, 3);
/* Exactly 3 slots, so ITeletextProxy adds no method beyond IUnknown. */
_Static_assert(sizeof(ITeletextProxyVtbl) == 3 * sizeof(void*), "ITeletextProxy has methods");

/* 74 rows of 42 bytes is 3108 bytes; each offset below is a whole number of rows. */
_Static_assert(sizeof(TELETEXT_PAGE) == 3108, "TELETEXT_PAGE is 74 rows of 42 bytes");
_Static_assert(offsetof(TELETEXT_PAGE, Header) == 0, "Header");
_Static_assert(offsetof(TELETEXT_PAGE, Display) == 42, "Display");
/* 1092 is row 26, so Display spans the 25 rows from row 1 through row 25. */
_Static_assert(offsetof(TELETEXT_PAGE, Data1) == 1092, "Data1");
/* 1764 is row 42, so Data1 has 16 rows; FastText then has 4 rows up to Data2 at row 46 (1932). */
_Static_assert(offsetof(TELETEXT_PAGE, FastText) == 1764, "FastText");
_Static_assert(offsetof(TELETEXT_PAGE, Data2) == 1932, "Data2");
/* 2436 is row 58, so Data2 has 12 rows and Data3 takes the last 16 rows, 672 bytes. */
_Static_assert(offsetof(TELETEXT_PAGE, Data3) == 2436, "Data3");
_Static_assert(sizeof(((TELETEXT_PAGE*)0)->Display[0]) == 42, "rows are 42 bytes");
/* The special-advise values are separate bits, and WstStatus codes other than ST_OK are separate
   bits above a zero success value. */
_Static_assert(AS_EPG == 1 && AS_SUBTITLES == 2 && AS_NEWSFLASH == 4, "_SpecialAdvise");
_Static_assert(ST_OK == 0 && ST_MORE_PACKETS == 1 && ST_BUFFER_OVERFLOW == 2 && ST_CHANNEL_CHANGE == 4, "WstStatus");
_Static_assert(sizeof(WstStatus) == 4, "WstStatus is 32 bits");
