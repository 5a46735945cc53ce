/*
 * Declares the version number and string with C linkage, so C and C++ code can both link them.
 */
#pragma once

extern "C" {
extern const double DorrenVersionNumber;
extern const unsigned char DorrenVersionString[];
}
