// The system layer beside the host calls underneath it: each iteration runs both sides; the
// counters give each side's time per operation and "cost" = ours / host (1 means no
// overhead).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/windows.h"

// Times four operations of the Win32 layer, file status, directory listing, environment lookup and
// process start, against their POSIX counterparts. Every benchmark prepares its inputs first and
// passes two callables to one timing template, which runs them back to back in each iteration and
// turns the summed times into counters. The two file benchmarks share one lazily made directory,
// and its host path is converted to the platform form before timing starts, so conversion is not
// part of the measured cost.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// opsPerCall is how many operations one call of either side performs: 10 iterations of a 500-entry
// listing divide the summed time by 5000. Both sides must do that same amount of work, or the
// ratio means nothing.
template <class Ours, class Host>
void Compare(benchmark::State &state, double opsPerCall, Ours ours, Host host) {
  Clock::duration tOurs{}, tHost{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    host();
    // The clock is read before either sum is updated, so the bookkeeping falls outside both
    // intervals.
    tHost += Clock::now() - t1;
    tOurs += t1 - t0;
  }
  const double n = static_cast<double>(state.iterations()) * opsPerCall;
  const double ours_ns = std::chrono::duration<double, std::nano>(tOurs).count() / n;
  const double host_ns = std::chrono::duration<double, std::nano>(tHost).count() / n;
  state.counters["ours_ns"] = ours_ns;
  state.counters["host_ns"] = host_ns;
  state.counters["cost"] = host_ns > 0 ? ours_ns / host_ns : 0;
}

// A directory of files to look at, made once.
const std::string &Fixture() {
  // The static initializer runs once per process, so later calls only return the path. The file
  // count must match the 500 operations that BM_Listing declares.
  static const std::string dir = [] {
    char templ[] = "/tmp/tolven-bench-XXXXXX";
    std::string d = mkdtemp(templ) ? templ : "/tmp";
    for (int i = 0; i < 500; ++i) {
      FILE *f = std::fopen((d + "/file" + std::to_string(i) + ".txt").c_str(), "w");
      if (f) std::fclose(f);
    }
    return d;
  }();
  return dir;
}

std::string PlatformOf(const std::string &host) {
  char buf[1024];
  // A failed conversion yields an empty string.
  return tolvenPathFromHost(host.c_str(), buf, sizeof buf) ? buf : "";
}

void BM_Stat(benchmark::State &state) {
  const std::string host = Fixture() + "/file7.txt", platform = PlatformOf(host);
  Compare(
      state, 1,
      [&] {
        struct _stat st;
        benchmark::DoNotOptimize(_stat(platform.c_str(), &st));
      },
      [&] {
        struct stat st;
        benchmark::DoNotOptimize(::stat(host.c_str(), &st));
      });
}
BENCHMARK(BM_Stat);

void BM_Listing(benchmark::State &state) {
  const std::string host = Fixture(), pattern = PlatformOf(host) + "\\*.txt";
  Compare(
      state, 500,
      [&] {
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(pattern.c_str(), &d);
        // Starts at 1 because FindFirstFileA has already delivered the first match.
        int n = 1;
        while (FindNextFileA(h, &d)) ++n;
        FindClose(h);
        benchmark::DoNotOptimize(n);
      },
      [&] {
        // The host's listing with the status each entry's find data carries.
        DIR *dir = opendir(host.c_str());
        int n = 0;
        while (struct dirent *e = readdir(dir)) {
          const size_t len = std::strlen(e->d_name);
          // The length test keeps the suffix pointer inside the name, and the filter also drops
          // the "." and ".." entries.
          if (len < 4 || std::strcmp(e->d_name + len - 4, ".txt") != 0) continue;
          struct stat st;
          ::stat((host + "/" + e->d_name).c_str(), &st);
          ++n;
        }
        closedir(dir);
        benchmark::DoNotOptimize(n);
      });
}
BENCHMARK(BM_Listing);

void BM_Environment(benchmark::State &state) {
  setenv("TOLVEN_BENCH_VALUE", "some value of a usual length", 1);
  Compare(
      state, 1,
      [] {
        char buf[64];
        // This side copies the value into buf, while getenv only returns a pointer to it.
        benchmark::DoNotOptimize(GetEnvironmentVariableA("TOLVEN_BENCH_VALUE", buf, sizeof buf));
      },
      [] { benchmark::DoNotOptimize(std::getenv("TOLVEN_BENCH_VALUE")); });
}
BENCHMARK(BM_Environment);

void BM_StartProgram(benchmark::State &state) {
  Compare(
      state, 1,
      [] {
        // A writable array, since CreateProcessA takes a non-const command line; with no
        // application name, the program comes from this line.
        char line[] = "true";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        if (CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
          WaitForSingleObject(pi.hProcess, INFINITE);
          // The caller owns both the thread and the process handle, so each iteration must close
          // both.
          CloseHandle(pi.hThread);
          CloseHandle(pi.hProcess);
        }
      },
      [] {
        char name[] = "true";
        char *argv[] = {name, nullptr};
        pid_t pid;
        // Waiting reaps the child, which would otherwise stay a zombie, and makes this side cover
        // the full run as the other does.
        if (posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ) == 0)
          waitpid(pid, nullptr, 0);
      });
}
BENCHMARK(BM_StartProgram)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
