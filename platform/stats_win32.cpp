/*
 * Implements the system readings on Windows through Win32 calls, the registry and the
 * power-information service, and hands out one process-wide instance through real_system_readings.
 * Each reading asks the system afresh, and no member keeps a value between calls. Where a reading
 * throws, it throws win32_error with the thread's last-error code and, where one is given, the
 * drive or call name. Drive queries run under QuietDriveErrors so that an empty drive fails
 * quietly. Wide system text becomes UTF-8 through the text helpers.
 */
#include <windows.h>
// After windows.h, which it builds on.
#include <powrprof.h>

#include <bit>
#include <chrono>
#include <vector>

#include "core/json.h"
#include "platform/stats.h"
#include "platform/text.h"
#include "platform/win32_error.h"

namespace velmo {
namespace {

// Must run straight after the failing call, before any other call can overwrite the thread's
// last-error code.
[[noreturn]] void fail_last_error(const std::string& prefix = {}) {
  throw win32_error(GetLastError(), prefix);
}

// Joins the two 32-bit halves into one count of 100-nanosecond ticks, e.g. high 1 and low 5 give
// 4294967301.
double filetime_value(const FILETIME& ft) {
  return static_cast<double>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                             ft.dwLowDateTime);
}

// Not in the user-mode headers: one entry per processor from CallNtPowerInformation.
struct ProcessorPowerInformation {
  // The layout must match what the system writes, six ULONGs per processor in this order, or every
  // entry after the first would be read at the wrong offset.
  ULONG Number;
  ULONG MaxMhz;
  ULONG CurrentMhz;
  ULONG MhzLimit;
  ULONG MaxIdleState;
  ULONG CurrentIdleState;
};

// The key of processor 0; the values read from it describe that processor only.
constexpr const wchar_t* CPU_KEY = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// RRF_RT_REG_DWORD makes the call refuse values of other types, so a missing or mistyped value
// gives nothing.
std::optional<DWORD> registry_dword(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// The first call asks only for the size in bytes, terminator included; the second reads into a
// buffer one character longer. If the value grows between the calls, the second call fails and the
// result is empty.
std::wstring registry_text(const wchar_t* key, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  // E.g. 20 bytes give 10 characters plus one spare slot, 11 in all.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  // Cuts at the first null, so the stored terminator and the spare slot never reach the text.
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// Only blanks and tabs are removed; an all-blank text gives an empty one.
std::wstring trim(std::wstring s) {
  const auto b = s.find_first_not_of(L" \t");
  if (b == std::wstring::npos) return {};
  return s.substr(b, s.find_last_not_of(L" \t") - b + 1);
}

RTL_OSVERSIONINFOW os_version_info() {
  // GetVersionExW reports the version an application's manifest asks for; RtlGetVersion
  // reports the real one.
  RTL_OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  // ntdll is loaded into every Windows process, so the module is found without loading it and
  // needs no release.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                              reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                        : nullptr;
  if (!fn || fn(&info) != 0) fail_last_error("RtlGetVersion");
  return info;
}

// Restores the error mode, so a drive without a medium never brings up the system's
// "insert a disk" dialog while we look at it.
class QuietDriveErrors {
 public:
  // SEM_FAILCRITICALERRORS is set for this thread only; the previous mode, saved in old_, is put
  // back by the destructor even when a reading throws, and copying is deleted so it is put back
  // once.
  QuietDriveErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old_); }
  ~QuietDriveErrors() { SetThreadErrorMode(old_, nullptr); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  DWORD old_ = 0;
};

class Win32Readings final : public SystemReadings {
 public:
  // The times are summed over all processors. E.g. if total grows by 400 and idle by 300 between
  // two readings, the load is 25%.
  CpuTimes cpu_times() override {
    FILETIME idle, kernel, user;
    if (!GetSystemTimes(&idle, &kernel, &user)) fail_last_error();
    // Kernel time includes the idle time.
    return {filetime_value(kernel) + filetime_value(user), filetime_value(idle)};
  }

  MemoryReading memory() override {
    MEMORYSTATUSEX s{};
    s.dwLength = sizeof s;
    if (!GlobalMemoryStatusEx(&s)) fail_last_error();
    MemoryReading m;
    m.total = s.ullTotalPhys;
    m.available = s.ullAvailPhys;
    m.used = m.total - m.available;
    // E.g. 16 GiB in total with 4 GiB available gives 12 GiB used and 75.0.
    m.percent = m.total ? round_one_decimal(static_cast<double>(m.used) / m.total * 100.0) : 0.0;
    return m;
  }

  // Reports processor 0's current clock. A too-small buffer is doubled, at most three attempts,
  // e.g. 8, 16 and 32 entries; any other failure, or three too-small results, falls back to the
  // registry's ~MHz value, and without that gives nothing.
  std::optional<double> cpu_clock_mhz() override {
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    // Zero processors still gets one entry, so the buffer handed to the call is never empty.
    std::vector<ProcessorPowerInformation> info(si.dwNumberOfProcessors ? si.dwNumberOfProcessors
                                                                        : 1);
    for (int attempt = 0; attempt < 3; ++attempt) {
      const LONG status = CallNtPowerInformation(
          ProcessorInformation, nullptr, 0, info.data(),
          static_cast<ULONG>(info.size() * sizeof(ProcessorPowerInformation)));
      if (status == 0) return static_cast<double>(info[0].CurrentMhz);
      if (status != static_cast<LONG>(0xC0000023)) break;  // STATUS_BUFFER_TOO_SMALL
      info.resize(info.size() * 2);
    }
    if (auto mhz = registry_dword(CPU_KEY, L"~MHz")) return static_cast<double>(*mhz);
    return std::nullopt;
  }

  // The drive list holds null-terminated roots such as "C:\" and ends with an extra null. A result
  // below the buffer size means everything fit; otherwise it is the size needed, and the loop
  // retries since drives can appear between calls.
  std::vector<PartitionEntry> partitions() override {
    std::vector<wchar_t> buf(256);
    for (;;) {
      const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(buf.size()), buf.data());
      if (n == 0) fail_last_error();
      if (n < buf.size()) break;
      buf.resize(n + 1);
    }
    QuietDriveErrors quiet;
    std::vector<PartitionEntry> out;
    // Stops at the empty string that ends the list.
    for (const wchar_t* root = buf.data(); *root; root += wcslen(root) + 1) {
      const UINT type = GetDriveTypeW(root);
      // Only fixed, removable and optical drives count; network drives, RAM disks and unknown
      // types are left out. Device and mount are both the root.
      if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE && type != DRIVE_CDROM) continue;
      wchar_t fs[MAX_PATH + 1] = {};
      if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fs, MAX_PATH + 1)) {
        if (GetLastError() == ERROR_NOT_READY) continue;  // no medium in the drive
        // Any other failure keeps the drive with an empty file-system type.
        fs[0] = L'\0';
      }
      const std::string mount = wide_to_utf8(root);
      out.push_back({mount, mount, wide_to_utf8(fs)});
    }
    return out;
  }

  // The caller's quota-limited space is read but not used: free is the whole volume's free space,
  // so the share covers all of it, unlike the Linux reading, which leaves reserved blocks out.
  // E.g. 500 GB with 125 GB free gives 375 GB used and 75.0.
  DiskUsageReading disk_usage(const std::string& mount) override {
    QuietDriveErrors quiet;
    ULARGE_INTEGER available{}, total{}, total_free{};
    if (!GetDiskFreeSpaceExW(utf8_to_wide(mount).c_str(), &available, &total, &total_free)) {
      fail_last_error(mount);
    }
    DiskUsageReading u;
    u.total = total.QuadPart;
    u.free = total_free.QuadPart;
    // Gives 0 rather than an unsigned wrap if free ever exceeds total.
    u.used = u.total >= u.free ? u.total - u.free : 0;
    u.percent = u.total ? round_one_decimal(static_cast<double>(u.used) / u.total * 100.0) : 0.0;
    return u;
  }

  // Now minus the milliseconds since boot, e.g. 1700000000.0 s minus 3600000 ms gives
  // 1699996400.0.
  double boot_time() override {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return now - static_cast<double>(GetTickCount64()) / 1000.0;
  }

  // The first call only learns the length; on success the second sets size to the characters
  // copied without the null, which the resize keeps. If the first call fails otherwise, size stays
  // 0, the second call gets a one-character buffer and fails, and the reading throws.
  std::string host_name() override {
    DWORD size = 0;
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    std::wstring name(size + 1, L'\0');
    size = static_cast<DWORD>(name.size());
    if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) fail_last_error();
    name.resize(size);
    return wide_to_utf8(name);
  }

  std::string os_name() override { return "Windows"; }

  // Windows 11 still reports 10.0, so build 22000 and above is named 11. Versions 6.0 to 6.3 get
  // their names; any other version is "major.minor", e.g. 5.1 gives "5.1".
  std::string os_release() override {
    const RTL_OSVERSIONINFOW v = os_version_info();
    if (v.dwMajorVersion == 10 && v.dwMinorVersion == 0) {
      return v.dwBuildNumber >= 22000 ? "11" : "10";
    }
    if (v.dwMajorVersion == 6) {
      switch (v.dwMinorVersion) {
        case 0:
          return "Vista";
        case 1:
          return "7";
        case 2:
          return "8";
        case 3:
          return "8.1";
        default:
          break;
      }
    }
    return std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion);
  }

  std::string os_version() override {
    const RTL_OSVERSIONINFOW v = os_version_info();
    // E.g. 10, 0 and 22631 give "10.0.22631".
    return std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
           std::to_string(v.dwBuildNumber);
  }

  std::string machine_type() override {
    SYSTEM_INFO si{};
    // The native architecture, so a 32-bit process on 64-bit Windows still gets AMD64 or ARM64;
    // unknown architectures give an empty text.
    GetNativeSystemInfo(&si);
    switch (si.wProcessorArchitecture) {
      case PROCESSOR_ARCHITECTURE_AMD64:
        return "AMD64";
      case PROCESSOR_ARCHITECTURE_ARM64:
        return "ARM64";
      case PROCESSOR_ARCHITECTURE_INTEL:
        return "x86";
      case PROCESSOR_ARCHITECTURE_ARM:
        return "ARM";
      case PROCESSOR_ARCHITECTURE_IA64:
        return "IA64";
      default:
        return "";
    }
  }

  std::string processor_text() override {
    // Surrounding blanks are removed; a missing value gives an empty text.
    return wide_to_utf8(trim(registry_text(CPU_KEY, L"ProcessorNameString")));
  }

  int physical_cores() override {
    int cores = 0;
    // One count per core entry; 0 when the system gives no information, as the interface asks.
    for_each_core([&](const PROCESSOR_RELATIONSHIP&) { ++cores; });
    return cores;
  }

  int logical_cores() override {
    int threads = 0;
    // Each set bit of a core's group masks is one logical processor, e.g. a mask of 0b11 adds 2;
    // adding over every group also covers machines with more than 64 processors.
    for_each_core([&](const PROCESSOR_RELATIONSHIP& core) {
      for (WORD g = 0; g < core.GroupCount; ++g) {
        threads += std::popcount(static_cast<std::uint64_t>(core.GroupMask[g].Mask));
      }
    });
    return threads;
  }

 private:
  // Every processor core of every group; nothing when the system cannot tell.
  template <class Fn>
  void for_each_core(Fn fn) {
    // The sizing call must fail with ERROR_INSUFFICIENT_BUFFER; anything else means no information
    // and fn is never called. Entries vary in length, so the walk steps by each entry's Size, and
    // a zero Size stops it before it loops forever.
    DWORD size = 0;
    GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return;
    std::vector<unsigned char> buf(size);
    auto* first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buf.data());
    if (!GetLogicalProcessorInformationEx(RelationProcessorCore, first, &size)) return;
    for (DWORD at = 0; at < size;) {
      const auto* entry =
          reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buf.data() + at);
      if (entry->Size == 0) break;
      if (entry->Relationship == RelationProcessorCore) fn(entry->Processor);
      at += entry->Size;
    }
  }
};

}  // namespace

SystemReadings& real_system_readings() {
  // Built on the first call, with initialization the language makes thread-safe, and shared for
  // the rest of the process.
  static Win32Readings readings;
  return readings;
}

}  // namespace velmo
