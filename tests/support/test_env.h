// Isolation for test programs: every test program runs in a temporary tree of its own
// (registry hives, log directory, home, artefacts), never in the user's files.
#ifndef TOLVEN_TESTS_SUPPORT_TEST_ENV_H
#define TOLVEN_TESTS_SUPPORT_TEST_ENV_H
#include <string>
#include <vector>

namespace tolven::test {

// The program's temporary root (also in TOLVEN_TEST_DIR).
const std::string &TestDir();

// A new empty directory below the temporary root.
std::string FreshDir(const std::string &name);

// Where a test keeps an artefact it wants a person to look at (a PNG of a dialog, say).
std::string ArtefactPath(const std::string &file);

// Writes text to a file, creating or replacing it; returns false on failure.
bool WriteFile(const std::string &path, const std::string &text);

// A program run to its end: its exit status (128 when a signal ended it, -1 when it could not
// start) and what it wrote on standard output and error.
struct ProgramRun {
  int status = -1;
  std::string out, err;
};
// Runs argv[0] (no shell) with the program's environment, standard input from `input`.
ProgramRun RunProgram(std::vector<std::string> argv, const std::string &input = "/dev/null");

// A locale whose decimal mark is a comma ("de_DE.UTF-8"), compiled once into the program's
// tree: the directory to name in LOCPATH, or "" when the system cannot build one.
const std::string &CommaLocaleDir();

}  // namespace tolven::test

// A layer may define this to prepare the process before the tests run (the window layer
// creates its application object here).  argc and argv are the program's own.
extern "C" void tolven_test_prepare(int *argc, char **argv) __attribute__((weak));

#endif
