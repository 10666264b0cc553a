// Command lines by the platform's rules: splitting into words, joining words so that they
// split back, and the process's own command line.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system_internal.h"

namespace tolven::win32 {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = line.size();
  auto blank = [&](size_t k) { return k < n && (line[k] == ' ' || line[k] == '\t'); };
  // The program name: up to the next quote or blank, backslashes as they stand.
  if (n > 0) {
    std::string word;
    bool quoted = false;
    for (; i < n; ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else if (!quoted && blank(i)) {
        break;
      } else {
        word += line[i];
      }
    }
    words.push_back(word);
  }
  for (;;) {
    while (blank(i)) ++i;
    if (i >= n) break;
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || !blank(i))) {
      if (line[i] == '\\') {
        size_t run = 0;
        while (i < n && line[i] == '\\') ++run, ++i;
        if (i < n && line[i] == '"') {
          word.append(run / 2, '\\');
          if (run % 2) {
            word += '"';
            ++i;
          }
        } else {
          word.append(run, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          word += '"';  // "" inside quotes is a quote
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        word += line[i++];
      }
    }
    words.push_back(word);
  }
  return words;
}

std::string JoinCommandLine(const std::vector<std::string> &words) {
  std::string line;
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string &word = words[w];
    if (w > 0) line += ' ';
    const bool plain = !word.empty() && word.find_first_of(" \t\"") == std::string::npos;
    if (plain) {
      line += word;
      continue;
    }
    if (w == 0 && word.find('"') == std::string::npos) {
      line += '"' + word + '"';  // the program name knows no escapes
      continue;
    }
    line += '"';
    size_t run = 0;
    for (char c : word) {
      if (c == '\\') {
        ++run;
        continue;
      }
      line.append(c == '"' ? run * 2 + 1 : run, '\\');
      run = 0;
      line += c;
    }
    line.append(run * 2, '\\');
    line += '"';
  }
  return line;
}

namespace {

// The command line the parent gave, taken from the environment when the library loads so
// that it does not travel further to our own children.  A plain pointer: it is set before
// the dynamic initialisers of this file may have run.
char *g_given = nullptr;

__attribute__((constructor)) void TakeGivenCommandLine() {
  if (const char *v = std::getenv(kCommandLineVariable)) {
    g_given = ::strdup(v);
    ::unsetenv(kCommandLineVariable);
  }
}

std::vector<std::string> OwnArguments() {
  std::vector<std::string> args;
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return args;
  std::string data;
  char buf[4096];
  ssize_t got;
  while ((got = ::read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(got));
  ::close(fd);
  size_t i = 0;
  while (i < data.size()) {
    size_t z = data.find('\0', i);
    if (z == std::string::npos) z = data.size();
    args.push_back(data.substr(i, z - i));
    i = z + 1;
  }
  return args;
}

}  // namespace

}  // namespace tolven::win32

using namespace tolven::win32;

LPSTR GetCommandLineA(void) {
  static std::string line = [] {
    const std::vector<std::string> args = OwnArguments();
    // The given line is used when it still describes these arguments.
    if (g_given && SplitCommandLine(g_given) == args) return std::string(g_given);
    return JoinCommandLine(args);
  }();
  return line.data();
}

char **tolvenCommandLineToArgv(LPCSTR commandLine, int *count) {
  const std::vector<std::string> words = SplitCommandLine(commandLine ? commandLine : "");
  size_t bytes = (words.size() + 1) * sizeof(char *);
  for (const std::string &w : words) bytes += w.size() + 1;
  char **argv = static_cast<char **>(std::malloc(bytes));
  if (!argv) return FailReturning(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  char *text = reinterpret_cast<char *>(argv + words.size() + 1);
  for (size_t i = 0; i < words.size(); ++i) {
    argv[i] = text;
    std::memcpy(text, words[i].c_str(), words[i].size() + 1);
    text += words[i].size() + 1;
  }
  argv[words.size()] = nullptr;
  if (count) *count = static_cast<int>(words.size());
  return argv;
}

char *tolvenArgvToCommandLine(int count, const char *const *words) {
  std::vector<std::string> list;
  for (int i = 0; i < count; ++i) list.emplace_back(words[i] ? words[i] : "");
  const std::string line = JoinCommandLine(list);
  char *out = static_cast<char *>(std::malloc(line.size() + 1));
  if (!out) return FailReturning(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(out, line.c_str(), line.size() + 1);
  return out;
}
