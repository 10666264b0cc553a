/* Loads the suite library by its platform name, as the error output's tracker route does, from
 * a program that lies outside the installed tree: prints the file it got and whether the
 * route's entry point is there. */
#include <stdio.h>

#include <windows.h>

int main(void) {
  HMODULE library = LoadLibraryA("tolven73.dll");
  char file[MAX_PATH];
  if (!library) {
    printf("not found: %u\n", (unsigned)GetLastError());
    return 1;
  }
  GetModuleFileNameA(library, file, sizeof file);
  printf("%s %s\n", file, GetProcAddress(library, "amOfficeTrackErrors") ? "entry" : "no entry");
  return 0;
}
