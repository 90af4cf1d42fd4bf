/* Resource numbers of the module's registry scripts ("REGISTRY" resources),
   shared by the resource script and the code that runs them.  Plain
   defines: the resource compiler reads this file too. */
#pragma once

/* One script per class, run by DllRegisterServer and DllUnregisterServer. */
#define IDR_LUMISERVER 102
#define IDR_HEADERADVISE 103
#define IDR_PAGEADVISE 104
#define IDR_SEARCHADVISE 105
#define IDR_STATIONADVISE 106
#define IDR_SERVICEDATAADVISE 107
#define IDR_LUMIVIEWSURROGATE 110
#define IDR_SPECIALADVISE 111

/* Run only by RegisterSurrogate: the AppID keys of a surrogate program
   (replacement "LongExe"), and the AppID value on the server's class
   (replacement "AppClsid"). */
#define IDR_SURROGATE_APPID 108
#define IDR_SURROGATE_CLASS 109
