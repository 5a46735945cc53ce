/*
 * Declares the C-linkage version number and string that HollinVersion.cpp defines.
 */
#pragma once

extern "C" {
extern const double HollinVersionNumber;
extern const unsigned char HollinVersionString[];
}
