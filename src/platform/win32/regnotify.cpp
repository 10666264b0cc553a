// RegNotifyChangeKeyValue: a key (or its whole subtree) watched for new or deleted subkeys
// and changed values, across processes.
//
// The hives are database files that every process writes in place (or through their write-
// ahead logs), so a change anywhere shows as a change of a file in a hive's folder: an inotify
// watch on those folders says when to look, and the key's own contents, read through the
// registry and compared with what they were at registration, say whether the change is one
// the caller asked about.  A deleted key counts as a change, as on the platform.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "event_internal.h"
#include "win32/winbase.h"
#include "win32/winreg.h"
#include "win32/hives.h"

namespace tolven::win32 {

namespace {

constexpr DWORD kKnownFilters = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES |
                                REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;

// What of a key the filter asks about, as one text: subkey names (recursively for a subtree)
// and each value's name, type and data, appended to out.  False when the key cannot be read
// (it is gone).
bool Snapshot(HKEY key, bool subtree, DWORD filter, std::string *out, int depth = 0) {
  DWORD subkeys = 0, values = 0, longestName = 0, longestValue = 0, longestData = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longestName, nullptr, &values,
                       &longestValue, &longestData, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  if (filter & REG_NOTIFY_CHANGE_LAST_SET) {
    std::vector<char> name(longestValue + 2);
    std::vector<BYTE> data(longestData + 1);
    for (DWORD i = 0;; ++i) {
      DWORD nameLen = (DWORD)name.size(), dataLen = (DWORD)data.size(), type = 0;
      LONG rc = RegEnumValueA(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc == ERROR_MORE_DATA) {  // grew since it was asked: the contents differ anyway
        out->append("\x01grown");
        break;
      }
      if (rc != ERROR_SUCCESS) return false;
      out->append("\x02").append(name.data(), nameLen);
      out->append("\x03").append(std::to_string(type)).append("\x03");
      out->append(reinterpret_cast<const char *>(data.data()), dataLen);
    }
  }
  std::vector<char> name(longestName + 2);
  for (DWORD i = 0;; ++i) {
    DWORD nameLen = (DWORD)name.size();
    LONG rc = RegEnumKeyExA(key, i, name.data(), &nameLen, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_MORE_DATA) {
      out->append("\x01grown");
      break;
    }
    if (rc != ERROR_SUCCESS) return false;
    std::string sub(name.data(), nameLen);
    if (filter & REG_NOTIFY_CHANGE_NAME) out->append("\x04").append(sub);
    if (subtree && depth < 64) {
      HKEY child;
      if (RegOpenKeyExA(key, sub.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) {
        out->append("\x01gone");
        continue;
      }
      out->append("\x05");
      bool ok = Snapshot(child, true, filter, out, depth + 1);
      RegCloseKey(child);
      if (!ok) out->append("\x01unreadable");
      out->append("\x06");
    }
  }
  return true;
}

class KeyWatch : public EventWatch {
 public:
  KeyWatch(HKEY key, bool subtree, DWORD filter, int fd)
      : m_key(key), m_subtree(subtree), m_filter(filter), m_fd(fd) {
    Snapshot(m_key, m_subtree, m_filter, &m_before);
  }
  ~KeyWatch() override {
    RegCloseKey(m_key);
    close(m_fd);
  }

  bool Changed() override {
    // Nothing was written to any hive since we last looked: nothing can differ.
    if (!Drain() && !m_first) return false;
    m_first = false;
    std::string now;
    if (!Snapshot(m_key, m_subtree, m_filter, &now)) return true;  // the key is gone
    return now != m_before;
  }
  int Descriptor() const override { return m_fd; }

 private:
  // Empties the inotify queue; true when anything had happened.
  bool Drain() {
    bool any = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      ssize_t n = read(m_fd, buf, sizeof buf);
      if (n <= 0) break;
      any = true;
    }
    return any;
  }

  HKEY m_key;
  bool m_subtree;
  DWORD m_filter;
  int m_fd;
  bool m_first = true;
  std::string m_before;
};

// An inotify descriptor watching the folder of every hive for writes.
int WatchHiveFolders() {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  std::set<std::string> folders;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
    const char *path = tolvenRegHivePath(root);
    if (path == nullptr || *path == '\0') continue;
    std::string folder = path;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    if (folders.insert(folder).second)
      inotify_add_watch(fd, folder.c_str(),
                        IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_TO);
  }
  return fd;
}

}  // namespace

}  // namespace tolven::win32

using namespace tolven::win32;

LONG WINAPI RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter,
                                    HANDLE hEvent, BOOL fAsynchronous) {
  if ((dwNotifyFilter & ~(kKnownFilters | REG_NOTIFY_THREAD_AGNOSTIC)) != 0 ||
      (dwNotifyFilter & kKnownFilters) == 0 || (fAsynchronous && !IsEvent(hEvent)))
    return ERROR_INVALID_PARAMETER;
  // A handle of our own on the same key: the caller may close theirs, and the watch still
  // reads the key it was given.
  HKEY own;
  LONG rc = RegOpenKeyExA(hKey, "", 0, KEY_READ, &own);
  if (rc != ERROR_SUCCESS) return rc;
  int fd = WatchHiveFolders();
  if (fd < 0) {
    RegCloseKey(own);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  auto watch = std::make_unique<KeyWatch>(own, bWatchSubtree != FALSE, dwNotifyFilter, fd);
  if (fAsynchronous) {
    AttachWatch(hEvent, std::move(watch));
    return ERROR_SUCCESS;
  }
  // Synchronous: the call itself waits for the change, on an event of its own.
  HANDLE wait = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  AttachWatch(wait, std::move(watch));
  WaitEvent(wait, INFINITE);
  CloseEvent(wait);
  return ERROR_SUCCESS;
}
