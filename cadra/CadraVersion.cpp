/*
 * Defines the program's version number and version string with C linkage.
 */
#include "CadraVersion.h"

extern "C" {
const double CadraVersionNumber = 1.0;
const unsigned char CadraVersionString[] = "@(#)PROGRAM:Cadra  PROJECT:Cadra-1\n";
}
