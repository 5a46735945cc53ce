/*
 * Defines the version number and version string with C linkage, so their symbol names stay
 * unmangled.
 */
#include "DorrenVersion.h"

extern "C" {
const double DorrenVersionNumber = 1.0;
const unsigned char DorrenVersionString[] = "@(#)PROGRAM:Dorren  PROJECT:QuivenApp-1\n";
}
