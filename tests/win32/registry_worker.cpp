// Worker process for the multi-process registry tests.  Every value it writes carries its
// own length and checksum, so a reader can tell a whole value from a torn one.
//   registry_worker write ID COUNT   write COUNT values to HKCU\Shared "V"
//   registry_worker read COUNT       read "V" until the value "Stop" appears; exit 1 at the
//                                    first torn read or when fewer than COUNT different
//                                    values were seen
//   registry_worker spin             write large values until killed; says "go" first
// The hive comes from the environment (TOLVEN_HKCU or TOLVEN_REGISTRY_DIR).
#include "win32/winreg.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<BYTE> Make(DWORD writer, DWORD seq, DWORD len) {
  std::vector<BYTE> v(16 + len);
  DWORD sum = 0;
  for (DWORD i = 0; i < len; ++i) {
    v[12 + i] = static_cast<BYTE>(writer * 31 + seq + i);
    sum = sum * 33 + v[12 + i];
  }
  std::memcpy(&v[0], &writer, 4);
  std::memcpy(&v[4], &seq, 4);
  std::memcpy(&v[8], &len, 4);
  std::memcpy(&v[12 + len], &sum, 4);
  return v;
}

// True when the bytes are one value exactly as some writer wrote it.
bool Whole(const BYTE *p, DWORD size) {
  if (size < 16) return false;
  DWORD writer, seq, len;
  std::memcpy(&writer, p, 4);
  std::memcpy(&seq, p + 4, 4);
  std::memcpy(&len, p + 8, 4);
  if (size != 16 + len) return false;
  return Make(writer, seq, len) == std::vector<BYTE>(p, p + size);
}

int Write(HKEY key, DWORD id, DWORD seq, DWORD len) {
  std::vector<BYTE> v = Make(id, seq, len);
  LONG rc = RegSetValueExA(key, "V", 0, REG_BINARY, v.data(), static_cast<DWORD>(v.size()));
  if (rc != ERROR_SUCCESS) std::fprintf(stderr, "write failed: %ld\n", static_cast<long>(rc));
  return rc == ERROR_SUCCESS ? 0 : 1;
}

int Work(HKEY key, int argc, char **argv) {
  std::string mode = argv[1];
  if (mode == "write" && argc == 4) {
    DWORD id = static_cast<DWORD>(std::atoi(argv[2]));
    int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i)
      if (Write(key, id, static_cast<DWORD>(i), 10 + (id * 7919 + i * 104729) % 20000)) return 1;
    return 0;
  }
  if (mode == "read" && argc == 3) {
    size_t want = static_cast<size_t>(std::atoi(argv[2]));
    std::vector<BYTE> buf(64 * 1024);
    std::set<std::pair<DWORD, DWORD>> seen;  // (writer, sequence) of every value read
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (long i = 0;; ++i) {
      DWORD size = static_cast<DWORD>(buf.size());
      LONG rc = RegQueryValueExA(key, "V", nullptr, nullptr, buf.data(), &size);
      if (rc == ERROR_SUCCESS && !Whole(buf.data(), size)) rc = ERROR_INVALID_DATA;
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
        std::fprintf(stderr, "torn read: rc %ld size %lu\n", static_cast<long>(rc),
                     static_cast<unsigned long>(size));
        return 1;
      }
      if (rc == ERROR_SUCCESS) {
        DWORD id[2];
        std::memcpy(id, buf.data(), 8);
        seen.insert({id[0], id[1]});
      }
      if (i % 16 == 0 &&
          RegQueryValueExA(key, "Stop", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        break;
      if (i % 1024 == 0 && std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "no stop signal\n");
        return 1;
      }
    }
    if (seen.size() >= want) return 0;
    std::fprintf(stderr, "saw only %zu values\n", seen.size());
    return 1;
  }
  if (mode == "check") {
    std::vector<BYTE> buf(4 * 1024 * 1024);
    DWORD size = static_cast<DWORD>(buf.size());
    LONG rc = RegQueryValueExA(key, "V", nullptr, nullptr, buf.data(), &size);
    return rc == ERROR_SUCCESS && Whole(buf.data(), size) ? 0 : 1;
  }
  if (mode == "spin") {
    if (Write(key, 99, 0, 1 << 20)) return 1;
    std::printf("go\n");
    std::fflush(stdout);
    for (DWORD seq = 1;; ++seq)
      if (Write(key, 99, seq, (1 << 20) + seq % 4096)) return 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  HKEY key;
  if (LONG rc = RegCreateKeyA(HKEY_CURRENT_USER, "Shared", &key); rc != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot create the key: %ld\n", static_cast<long>(rc));
    return 2;
  }
  int status = Work(key, argc, argv);
  RegCloseKey(key);
  return status;
}
