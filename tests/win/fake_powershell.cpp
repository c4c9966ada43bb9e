// Stands in for powershell.exe in the Windows tests. VELMO_FAKE_POWERSHELL picks what it does;
// every start is counted in the file VELMO_FAKE_POWERSHELL_LOG when that is set.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace {

std::string utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

const char* INVENTORY =
    R"({"computer":"PC-\u0141\u00f3d\u017a","manufacturer":"Dell Inc.","model":"","system_type":)"
    R"("x64-based PC","os_caption":"Microsoft Windows 11 Pro","os_version":"10.0.22631",)"
    R"("os_build":"22631","os_arch":"64-bit","cpu_name":"","cpu_max_mhz":3600,"cpu_socket":"U3E1",)"
    R"("cpu_cores":0,"cpu_threads":8,"motherboard_manufacturer":"Dell Inc.","motherboard_product":)"
    R"("0XYZ","motherboard_version":"A00","bios_manufacturer":"Dell Inc.","bios_version":"1.2.3",)"
    R"("bios_date":"2023-05-01","memory":{"manufacturer":"Kingston","part_number":"KF432",)"
    R"("capacity":17179869184,"speed":3200,"bank":"BANK 0","memory_type":26},"gpus":[],)"
    R"("physical_disks":[{"model":"NVMe SSD","size":1000204886016,"interface":"SCSI",)"
    R"("media_type":"Fixed hard disk media"}]})";

}  // namespace

int main() {
  if (const std::string log = env("VELMO_FAKE_POWERSHELL_LOG"); !log.empty()) {
    if (FILE* f = std::fopen(log.c_str(), "ab")) {
      std::fputs("started\n", f);
      std::fclose(f);
    }
  }
  const std::string mode = env("VELMO_FAKE_POWERSHELL");
  if (mode == "argv") {
    // The arguments as the standard splitting gives them back, as a JSON array.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    nlohmann::json args = nlohmann::json::array();
    for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
    LocalFree(argv);
    write(args.dump() + "\r\n");
    return 0;
  }
  if (mode == "inventory")
    write(std::string(INVENTORY) + "\r\n");
  else if (mode == "exit1") {
    write(R"({"computer":"FROM-FAILED-RUN"})");
    return 1;
  } else if (mode == "exit42")
    return 42;
  else if (mode == "array")
    write(R"([{"computer":"IN-AN-ARRAY"}])");
  else if (mode == "invalid")
    write(R"({"computer":"CUT)");
  else if (mode == "bytes-in-text")
    write("{\"computer\":\"PC-\xFF\xFE\"}");
  else if (mode == "bytes-outside")
    write("{\"computer\":\"PC\"}\xFF");
  else if (mode == "flood") {
    // More than a pipe holds, on the error output first, then the document.
    const std::string noise(1 << 20, 'e');
    std::fwrite(noise.data(), 1, noise.size(), stderr);
    std::fflush(stderr);
    write(R"({"computer":"AFTER-FLOOD"})");
  } else if (mode == "sleep") {
    write(R"({"computer":"TOO-LATE"})");
    Sleep(30000);
  } else if (mode == "nap") {
    Sleep(2000);  // long enough to show a detached start does not wait, short enough to end
  } else if (mode == "stdin") {
    // Reads standard input to its end: must not wait on the parent's input.
    char buf[256];
    size_t total = 0;
    while (size_t n = std::fread(buf, 1, sizeof buf, stdin)) total += n;
    write("{\"stdin_bytes\":" + std::to_string(total) + "}");
  }
  return 0;
}
