// Resource identifiers of lumiproxy.exe (shared by the .rc and the code).
#pragma once

#define IDR_APPID 101      // the program's AppID keys
#define IDR_LUMIPROXY 102  // the lumiproxy class and its ProgIDs
