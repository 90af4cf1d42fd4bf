// DiagLogProbe.dll (see DiagLogProbe.h).
#define DIAGLOGPROBE_BUILD
#include "DiagLogProbe.h"

#include "DiagLog.h"

// Writes the marker and a newline through this DLL's own QorLog copy.
void DiagLogProbeWrite(const char* marker) { QorLog("%s\n", marker); }
