// The least a text lookup of znMsgText's shape can cost: a function in a shared library of
// its own, called the same way, that checks its handle, takes the text from a table and
// hands it to the callback.  No lookup behind that interface can beat it, so the catalogue
// benchmarks show it beside the peer as the limit of what the interface allows.
#ifndef TOLVEN_BENCH_ZNLIB_TEXT_FLOOR_H
#define TOLVEN_BENCH_ZNLIB_TEXT_FLOOR_H

#include <stdint.h>

#define TOLVEN_FLOOR_API extern "C" __attribute__((visibility("default")))

// The text that benchFloorText gives for NUMBER (and every number equal to it modulo 128).
TOLVEN_FLOOR_API void benchFloorSet(int32_t number, const char *text);
// fn(data, text of NUMBER), or 0 for a null handle.
TOLVEN_FLOOR_API int benchFloorText(const void *handle, int32_t number,
                                    int (*fn)(void *data, const char *text), void *data);

#endif
