/* A program of znlib built from the installed tree with pkg-config alone: positional
 * arguments in the formatter, a host path in the platform's form. */
#include <stdio.h>

#include <znlib/znlib.h>

int main(void) {
  char text[64], path[256];
  if (znSnprintf(text, (int)sizeof text, "%2$s %1$s %3$d", "world", "hello", 42) < 0) return 1;
  if (znPathFull("/work/x.c", path) != 0) return 1;
  printf("%s %s\n", text, path);
  return 0;
}
