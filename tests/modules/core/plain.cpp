// A plain module for registry tests: it tells its name, and may export ordinal 17.
#include "ztutil.h"

#ifndef PLAIN_NAME
#define PLAIN_NAME "plain"
#endif

extern "C" __attribute__((visibility("default"))) const char *PlainName(void) { return PLAIN_NAME; }

#ifdef WITH_ORDINAL
extern "C" __attribute__((visibility("default"))) int zt_ordinal_17(void) { return 17; }
#endif
