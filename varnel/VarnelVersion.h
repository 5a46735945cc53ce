/*
 * Declares the version constants with C linkage for C callers.
 */
#pragma once

extern "C" {
extern const double VarnelVersionNumber;
extern const unsigned char VarnelVersionString[];
}
