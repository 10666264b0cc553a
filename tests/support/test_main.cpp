// The main of every test program: gives the program a private temporary tree and points the
// system's settings into it before any test runs.
#include <test_env.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tolven::test {
namespace {
std::string g_root;
}

const std::string &TestDir() { return g_root; }

std::string FreshDir(const std::string &name) {
  static int serial = 0;
  fs::path p = fs::path(g_root) / (name + "." + std::to_string(++serial));
  fs::create_directories(p);
  return p.string();
}

std::string ArtefactPath(const std::string &file) {
  const char *dir = std::getenv("TOLVEN_ARTEFACT_DIR");
  fs::path base = dir && *dir ? fs::path(dir) : fs::path(TOLVEN_ARTEFACT_DEFAULT);
  fs::create_directories(base);
  return (base / file).string();
}

bool WriteFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

const std::string &CommaLocaleDir() {
  static const std::string dir = [] {
    const std::string d = FreshDir("locales");
    std::string args[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", d + "/de_DE.UTF-8"};
    char *argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ) == 0)
      waitpid(pid, nullptr, 0);
    // localedef may warn (status 1) and still write a usable locale: what counts is that
    // its numeric category is there.
    if (!fs::exists(fs::path(d) / "de_DE.UTF-8" / "LC_NUMERIC")) return std::string();
    return d;
  }();
  return dir;
}

}  // namespace tolven::test

namespace {

void Isolate() {
  char templ[] = "/tmp/tolven-test-XXXXXX";
  if (!mkdtemp(templ)) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  tolven::test::g_root = templ;
  const fs::path root(templ);
  for (const char *sub : {"registry", "log", "home", "work"}) fs::create_directories(root / sub);
  setenv("TOLVEN_TEST_DIR", templ, 1);
  setenv("TOLVEN_REGISTRY_DIR", (root / "registry").c_str(), 1);
  setenv("ZN_LOGDIR", (root / "log").c_str(), 1);
  setenv("HOME", (root / "home").c_str(), 1);
  // Switches of the user's shell must not leak into the tests.
  for (const char *var :
       {"ADIR", "TOLVEN_DRIVES", "TOLVEN_PLATFORM", "TOLVEN_CONSOLE", "TOLVEN_HKCU", "TOLVEN_HKLM",
        "TOLVEN_HKCR", "ZN_MEMDBG", "ZN_PURIFY", "ZN_MEMWATCH", "ZN_STRDISABLE", "ZN_BLOCKSIZE",
        "ZN_MEMFLDISABLE", "ZN_MSGFILEDBG", "ZN_MSGNOVERSION"})
    unsetenv(var);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

bool DeathTestChild(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  // A death test's child re-runs this program: it keeps its parent's tree and settings.
  const bool child = DeathTestChild(argc, argv) && std::getenv("TOLVEN_TEST_DIR");
  if (child)
    tolven::test::g_root = std::getenv("TOLVEN_TEST_DIR");
  else
    Isolate();
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests re-run the program; "threadsafe" keeps Qt and D-Bus threads out of the fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (tolven_test_prepare) tolven_test_prepare(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (!child && !std::getenv("TOLVEN_KEEP_TEST_DIR")) {
    std::error_code ec;
    fs::remove_all(tolven::test::g_root, ec);
  }
  return rc;
}
