/* Resource numbers of vbicapture.dll, shared by its resource script and its
   code.  Plain defines: the resource compiler reads this file too. */
#pragma once

/* The filter class: in-process server and threading model. */
#define IDR_VBICAPTURE 101
