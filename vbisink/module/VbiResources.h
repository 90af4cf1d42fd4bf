/* Resource numbers of lumivbi's registry scripts ("REGISTRY" resources),
   shared by the resource script and the code that runs them.  Plain
   defines: the resource compiler reads this file too. */
#pragma once

#define IDR_VBISINKFILTER 101
#define IDR_BT8X8SOURCE 102
#define IDR_NOTIFY 103
