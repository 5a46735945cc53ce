/*
 * Defines the version number and string with C linkage.
 */
#include "VarnelVersion.h"

extern "C" {
const double VarnelVersionNumber = 1.0;
const unsigned char VarnelVersionString[] = "@(#)PROGRAM:Varnel  PROJECT:Varnel-1\n";
}
