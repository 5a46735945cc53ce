/*
 * Defines the version number and version string with C linkage.
 */
#include "HollinVersion.h"

extern "C" {
const double HollinVersionNumber = 1.0;
const unsigned char HollinVersionString[] = "@(#)PROGRAM:Hollin  PROJECT:Hollin-1\n";
}
