// The floor of the settings run benchmark: a process that makes the
// file-system calls one run of the tool makes, recorded from that run, and
// nothing else. It is built and linked as the tool is, so its cost next to
// the empty process is what those calls alone cost on this machine.
//
// Usage: syscall_replay SCRIPT. Each line of SCRIPT is a verb and a host path:
//   read PATH     open, read to the end, close
//   stat PATH     lstat
//   list PATH     open the folder and read all its entries
//   link PATH     readlink
//   replace PATH  read the file, write it to a temporary file beside it and
//                 rename that over it (as the tool replaces a file)
// Exit code 2 when the script cannot be read; failed calls are not errors
// (the tool's run has failed lookups too).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

char g_script[1 << 16];
char g_bytes[1 << 16];

ssize_t ReadAll(const char* path, char* out, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  ssize_t total = 0;
  for (ssize_t n; (n = read(fd, out + total, size - static_cast<size_t>(total))) > 0;) total += n;
  close(fd);
  return total;
}

void Replace(const char* path) {
  const ssize_t size = ReadAll(path, g_bytes, sizeof g_bytes);
  if (size < 0) return;
  char temp[4096];
  std::snprintf(temp, sizeof temp, "%s.replay-tmp", path);
  const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  const bool written = write(fd, g_bytes, static_cast<size_t>(size)) == size;
  close(fd);
  if (!written || rename(temp, path) != 0) unlink(temp);
}

void Perform(const char* verb, const char* path) {
  struct stat info {};
  if (std::strcmp(verb, "read") == 0) {
    ReadAll(path, g_bytes, sizeof g_bytes);
  } else if (std::strcmp(verb, "stat") == 0) {
    lstat(path, &info);
  } else if (std::strcmp(verb, "list") == 0) {
    if (DIR* folder = opendir(path); folder != nullptr) {
      while (readdir(folder) != nullptr) {
      }
      closedir(folder);
    }
  } else if (std::strcmp(verb, "link") == 0) {
    readlink(path, g_bytes, sizeof g_bytes);
  } else if (std::strcmp(verb, "replace") == 0) {
    Replace(path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const ssize_t size = ReadAll(argv[1], g_script, sizeof g_script - 1);
  if (size < 0) return 2;
  g_script[size] = 0;
  char* line = g_script;
  while (*line != 0) {
    char* end = std::strchr(line, '\n');
    if (end != nullptr) *end = 0;
    if (char* blank = std::strchr(line, ' '); blank != nullptr) {
      *blank = 0;
      Perform(line, blank + 1);
    }
    if (end == nullptr) break;
    line = end + 1;
  }
  return 0;
}
