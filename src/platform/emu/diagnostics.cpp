// Debugger output, local time and sleeping on the emulated machine.
//
// OutputDebugStringW appends the text as a UTF-8 line to the host file named
// by $OVRIXEMU_DEBUG_LOG and does nothing without it (the tool prints
// nothing). GetLocalTime gives the host's local time; $OVRIXEMU_LOCAL_TIME
// ("HH:MM:SS", or "YYYY-MM-DD HH:MM:SS") fixes it for tests.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {
namespace {

// Applies a fixed time of day (and optionally a date) from text; false and
// *tm unchanged when the text is malformed or out of range.
bool ParseFixedTime(const char* text, std::tm* tm) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char extra = 0;
  std::tm fixed = *tm;
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                  &extra) == 6) {
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    fixed.tm_year = year - 1900;
    fixed.tm_mon = month - 1;
    fixed.tm_mday = day;
  } else if (std::sscanf(text, "%2d:%2d:%2d%c", &hour, &minute, &second, &extra) != 3) {
    return false;
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  fixed.tm_hour = hour;
  fixed.tm_min = minute;
  fixed.tm_sec = second;
  // The weekday of the date, found at noon so that no clock change moves it;
  // a day the month does not have (31 April) is refused.
  std::tm probe = fixed;
  probe.tm_hour = 12;
  probe.tm_min = probe.tm_sec = 0;
  probe.tm_isdst = -1;
  if (std::mktime(&probe) == static_cast<std::time_t>(-1) || probe.tm_mday != fixed.tm_mday)
    return false;
  fixed.tm_wday = probe.tm_wday;
  *tm = fixed;
  return true;
}

}  // namespace
}  // namespace emu

void plat::OutputDebugStringW(const char16_t* text) {
  const char* logPath = std::getenv("OVRIXEMU_DEBUG_LOG");
  if (logPath == nullptr || *logPath == 0 || text == nullptr) return;
  const std::string line = emu::ToUtf8(text) + "\n";
  const int fd = ::open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void plat::GetLocalTime(SystemTime* time) {
  if (time == nullptr) return;
  timeval now{};
  gettimeofday(&now, nullptr);
  const std::time_t seconds = now.tv_sec;
  std::tm tm{};
  localtime_r(&seconds, &tm);
  int milliseconds = static_cast<int>(now.tv_usec / 1000);
  if (const char* fixed = std::getenv("OVRIXEMU_LOCAL_TIME");
      fixed != nullptr && emu::ParseFixedTime(fixed, &tm)) {
    milliseconds = 0;
  }
  time->wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  time->wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  time->wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  time->wDay = static_cast<uint16_t>(tm.tm_mday);
  time->wHour = static_cast<uint16_t>(tm.tm_hour);
  time->wMinute = static_cast<uint16_t>(tm.tm_min);
  time->wSecond = static_cast<uint16_t>(tm.tm_sec);
  time->wMilliseconds = static_cast<uint16_t>(milliseconds);
}

void plat::Sleep(uint32_t milliseconds) {
  timespec pause{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}
