// The frame the measurements in bench/win send: one transmission of page 100
// whose row 1 differs with every serial number, ended by a time-filling
// header of the same magazine, which commits the page at once.  Every such
// frame therefore makes one PageChanged call per sink advised on the page.
#pragma once

#include <windows.h>

#include <vector>

// Three packets of 42 bytes, back to back.
constexpr short kPageUpdateRows = 3;
std::vector<BYTE> PageUpdateFrame(int serial);
