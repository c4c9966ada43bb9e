// Stands in for powershell.exe beside a copy of velmorastine-bridge.exe: whatever it is asked,
// it writes one inventory document as the real query would, with some fields left empty so
// that the fallback must fill them, one memory module as a single object, and Polish text.
#include <cstdio>

int main() {
  static const char DOCUMENT[] =
      R"({"computer":"","manufacturer":"Fabryka Komputerów Łódź","model":"Żubr 3000",)"
      R"("system_type":"x64-based PC","os_caption":"","os_version":"10.0.22631","os_build":"22631",)"
      R"("os_arch":"64-bit","cpu_name":"","cpu_max_mhz":3600,"cpu_socket":"AM5","cpu_cores":0,)"
      R"("cpu_threads":16,"motherboard_manufacturer":"","motherboard_product":"Płyta B650",)"
      R"("motherboard_version":"1.0","bios_manufacturer":"","bios_version":"F2",)"
      R"("bios_date":"2024-03-05","memory":{"manufacturer":"Kingston","part_number":"KF560C36",)"
      R"("capacity":17179869184,"speed":5600,"bank":"BANK 0","memory_type":34},"gpus":[],)"
      R"("physical_disks":[{"model":"Dysk ąęśćźż","size":2000398934016,"interface":"SCSI",)"
      R"("media_type":"Fixed hard disk media"}]})";
  std::fputs(DOCUMENT, stdout);
  std::fputs("\n", stdout);
  return 0;
}
