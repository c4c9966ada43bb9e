/*
 * Holds, as one constant, the PowerShell text that collects the machine's system, processor,
 * board, BIOS, memory, graphics and disk details. Running it prints them as a single JSON object;
 * there is no C++ logic here.
 */
#pragma once
// The PowerShell inventory query: reads the CIM classes and writes one compact JSON document
// whose members stand in the order of the inventory record. Every value goes through a cast,
// so a class that cannot be read leaves empty texts and zeros instead of stopping the script.
#include <string_view>

namespace velmo {

// The raw-string delimiter lets the script contain quotes and parentheses. Only the first
// processor, board and BIOS instance is read. A memory module's speed takes ConfiguredClockSpeed
// when that is set, and Speed otherwise. Wrapping each list in @() makes it a JSON array even with
// one or no instance. The BIOS date is formatted yyyy-MM-dd in the invariant culture, and stays
// empty when it is absent or cannot be converted. -Depth 6 keeps the nested lists from being cut
// short, and -Compress writes everything on one line.
inline constexpr std::string_view INVENTORY_SCRIPT = R"PS(
$os = Get-CimInstance -ClassName Win32_OperatingSystem -ErrorAction SilentlyContinue
$cs = Get-CimInstance -ClassName Win32_ComputerSystem -ErrorAction SilentlyContinue
$cpu = Get-CimInstance -ClassName Win32_Processor -ErrorAction SilentlyContinue | Select-Object -First 1
$board = Get-CimInstance -ClassName Win32_BaseBoard -ErrorAction SilentlyContinue | Select-Object -First 1
$bios = Get-CimInstance -ClassName Win32_BIOS -ErrorAction SilentlyContinue | Select-Object -First 1
$memory = @(Get-CimInstance -ClassName Win32_PhysicalMemory -ErrorAction SilentlyContinue | ForEach-Object {
  $speed = $_.Speed
  if ($_.ConfiguredClockSpeed) { $speed = $_.ConfiguredClockSpeed }
  [ordered]@{
    manufacturer = [string]$_.Manufacturer
    part_number = ([string]$_.PartNumber).Trim()
    capacity = [int64]$_.Capacity
    speed = [int]$speed
    bank = [string]$_.BankLabel
    memory_type = [int]$_.SMBIOSMemoryType
  }
})
$gpus = @(Get-CimInstance -ClassName Win32_VideoController -ErrorAction SilentlyContinue | ForEach-Object {
  [ordered]@{
    name = [string]$_.Name
    driver_version = [string]$_.DriverVersion
    video_processor = [string]$_.VideoProcessor
  }
})
$disks = @(Get-CimInstance -ClassName Win32_DiskDrive -ErrorAction SilentlyContinue | ForEach-Object {
  [ordered]@{
    model = [string]$_.Model
    size = [int64]$_.Size
    interface = [string]$_.InterfaceType
    media_type = [string]$_.MediaType
  }
})
$biosDate = ''
try {
  if ($null -ne $bios.ReleaseDate) {
    $biosDate = ([datetime]$bios.ReleaseDate).ToString('yyyy-MM-dd', [System.Globalization.CultureInfo]::InvariantCulture)
  }
} catch {
  $biosDate = ''
}
[ordered]@{
  computer = [string]$env:COMPUTERNAME
  manufacturer = [string]$cs.Manufacturer
  model = [string]$cs.Model
  system_type = [string]$cs.SystemType
  os_caption = [string]$os.Caption
  os_version = [string]$os.Version
  os_build = [string]$os.BuildNumber
  os_arch = [string]$os.OSArchitecture
  cpu_name = [string]$cpu.Name
  cpu_max_mhz = [int]$cpu.MaxClockSpeed
  cpu_socket = [string]$cpu.SocketDesignation
  cpu_cores = [int]$cpu.NumberOfCores
  cpu_threads = [int]$cpu.NumberOfLogicalProcessors
  motherboard_manufacturer = [string]$board.Manufacturer
  motherboard_product = [string]$board.Product
  motherboard_version = [string]$board.Version
  bios_manufacturer = [string]$bios.Manufacturer
  bios_version = [string]$bios.SMBIOSBIOSVersion
  bios_date = $biosDate
  memory = $memory
  gpus = $gpus
  physical_disks = $disks
} | ConvertTo-Json -Depth 6 -Compress
)PS";

}  // namespace velmo
