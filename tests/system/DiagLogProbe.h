// DiagLogProbe.dll: a DLL with its own copy of the diagnostic log writer, left
// at its product settings, so tests can see what a library's entry says
// about the program that loaded it.
#pragma once

#ifdef DIAGLOGPROBE_BUILD
#define DIAGLOGPROBE_API extern "C" __declspec(dllexport)
#else
#define DIAGLOGPROBE_API extern "C" __declspec(dllimport)
#endif

// Writes the entry "<marker>\n" to c:\qor.log through the DLL's writer.
DIAGLOGPROBE_API void DiagLogProbeWrite(const char* marker);
