/*
 * Keeps text pointers, not copies, in a table and passes them to callbacks.
 */
#include "text_floor.h"

namespace {

// Must stay a power of two for the index mask: -1 gives slot 127.
constexpr int32_t kSlots = 128;

const char *g_texts[kSlots] = {};

}  // namespace

void benchFloorSet(int32_t number, const char *text) { g_texts[number & (kSlots - 1)] = text; }

int benchFloorText(const void *handle, int32_t number, int (*fn)(void *data, const char *text),
                   void *data) {
  if (!handle) return 0;
  return fn(data, g_texts[number & (kSlots - 1)]);
}
