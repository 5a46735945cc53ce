/*
 * Declares with C linkage the version number and string that CadraVersion.cpp defines.
 */
#pragma once

extern "C" {
extern const double CadraVersionNumber;
extern const unsigned char CadraVersionString[];
}
