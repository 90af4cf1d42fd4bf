// Where lumiproxy's acquisition settings live: HKEY_LOCAL_MACHINE
// "Software\Velmor Tessaline\lumiview", opened with full access.
#pragma once

inline constexpr wchar_t kAcquisitionKey[] = L"Software\\Velmor Tessaline\\lumiview";
inline constexpr wchar_t kVideoDeviceValue[] = L"Video Device";        // string
inline constexpr wchar_t kDumpFileValue[] = L"Dump File";              // string: a dump file's path
inline constexpr wchar_t kRecordDumpFileValue[] = L"Record Dump File"; // 32-bit number
