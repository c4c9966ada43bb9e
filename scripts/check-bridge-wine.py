#!/usr/bin/env python3
"""Runs velmorastine-bridge.exe under Wine and checks its inventory and live figures.

1. As built, with Wine's own powershell.exe (a stub that prints nothing): the inventory is
   the fallback record alone.
2. A copy beside a fake powershell.exe that writes a document with empty fields, a single
   memory object and Polish text: the record is the document merged with the fallback.
In both runs every line is an "ok" envelope, members stand in their fixed order, non-ASCII
text is written unescaped and the bridge exits 0.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HARDWARE_FIELDS = [
    "computer", "manufacturer", "model", "system_type", "os_caption", "os_version", "os_build",
    "os_arch", "cpu_name", "cpu_max_mhz", "cpu_socket", "cpu_cores", "cpu_threads",
    "motherboard_manufacturer", "motherboard_product", "motherboard_version",
    "bios_manufacturer", "bios_version", "bios_date", "memory", "gpus", "physical_disks",
]
LIVE_FIELDS = ["cpu_percent", "cpu_current_mhz", "ram_total", "ram_used", "ram_free",
               "ram_percent", "boot_time", "disks"]
DISK_FIELDS = ["device", "mount", "fstype", "total", "used", "free", "percent"]
MEMORY_FIELDS = ["manufacturer", "part_number", "capacity", "speed", "bank", "memory_type",
                 "type"]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def keys(value):
    return [k for k, _ in value]


def as_dict(value):
    return {k: v for k, v in value}


def run_bridge(wine_run, exe, requests):
    text = "".join(json.dumps(r) + "\n" for r in requests)
    proc = subprocess.run([wine_run, exe], input=text.encode(), capture_output=True,
                          timeout=120)
    check(proc.returncode == 0, f"{exe}: exit code {proc.returncode}, stderr {proc.stderr!r}")
    lines = [l for l in proc.stdout.decode("utf-8").splitlines() if l.strip()]
    check(len(lines) == len(requests), f"{len(requests)} requests, {len(lines)} answers")
    check("\\u" not in proc.stdout.decode("utf-8"), "escaped characters in the output")
    # Objects as lists of pairs, so the order of their members can be checked.
    return [json.loads(l, object_pairs_hook=list) for l in lines]


def data_of(envelope, op):
    check(keys(envelope) == ["ok", "data"], f"{op}: envelope {envelope!r}")
    return as_dict(envelope).get("data", [])


def check_live(record):
    check(keys(record) == LIVE_FIELDS, f"live stats members: {keys(record)}")
    r = as_dict(record)
    check(0 <= r["cpu_percent"] <= 100, f"cpu_percent {r['cpu_percent']}")
    check(r["cpu_current_mhz"] >= 0, f"cpu_current_mhz {r['cpu_current_mhz']}")
    check(r["ram_total"] > 0 and 0 <= r["ram_used"] <= r["ram_total"], "ram figures")
    check(0 < r["ram_free"] <= r["ram_total"], f"ram_free {r['ram_free']}")
    check(0 <= r["ram_percent"] <= 100, f"ram_percent {r['ram_percent']}")
    check(0 < r["boot_time"] <= time.time() + 5, f"boot_time {r['boot_time']}")
    for disk in r["disks"]:
        check(keys(disk) == DISK_FIELDS, f"disk members: {keys(disk)}")
        d = as_dict(disk)
        check(d["total"] > 0 and 0 <= d["used"] <= d["total"] and 0 <= d["free"] <= d["total"],
              f"disk sizes {d}")
        check(0 <= d["percent"] <= 100 and d["fstype"] != "", f"disk {d}")


def check_fallback_fields(r):
    check(r["computer"] != "", "computer empty")
    check(r["os_caption"] != "" and r["cpu_name"] != "", "os_caption or cpu_name empty")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--bridge", required=True)
    ap.add_argument("--fake-powershell", required=True)
    a = ap.parse_args()

    # 1. Wine's stub PowerShell: the fallback record alone, and live figures twice.
    answers = run_bridge(a.wine_run, a.bridge, [
        {"op": "get_hardware_info"}, {"op": "get_live_stats"}, {"op": "get_live_stats"},
        {"op": "get_hardware_info"}])
    if len(answers) == 4:
        hw = data_of(answers[0], "get_hardware_info")
        check(keys(hw) == HARDWARE_FIELDS, f"inventory members: {keys(hw)}")
        r = as_dict(hw)
        check_fallback_fields(r)
        check(r["system_type"] != "" and r["os_arch"] == r["system_type"], "machine type")
        check(r["cpu_threads"] >= 1, f"cpu_threads {r['cpu_threads']}")
        check(r["memory"] == [] and r["gpus"] == [] and r["physical_disks"] == [], "lists")
        check(answers[3] == answers[0], "second inventory differs from the first")
        check_live(data_of(answers[1], "get_live_stats"))
        check_live(data_of(answers[2], "get_live_stats"))

    # 2. A fake PowerShell beside a copy of the bridge (the program's own folder is searched
    #    first). The copy lives in a scratch folder.
    with tempfile.TemporaryDirectory(prefix="velmo-bridge-") as work:
        exe = os.path.join(work, "velmorastine-bridge.exe")
        shutil.copy(a.bridge, exe)
        shutil.copy(a.fake_powershell, os.path.join(work, "powershell.exe"))
        answers = run_bridge(a.wine_run, exe, [{"op": "get_hardware_info"}])
        if answers:
            hw = data_of(answers[0], "get_hardware_info")
            check(keys(hw) == HARDWARE_FIELDS, f"merged inventory members: {keys(hw)}")
            r = as_dict(hw)
            check_fallback_fields(r)  # empty in the document, filled by the fallback
            check(r["manufacturer"] == "Fabryka Komputerów Łódź", r["manufacturer"])
            check(r["model"] == "Żubr 3000" and r["os_build"] == "22631", "document texts")
            check(r["system_type"] == "x64-based PC" and r["os_arch"] == "64-bit", "machine type")
            check(r["cpu_cores"] == 0 and r["cpu_threads"] == 16, "0 from the query stays")
            check(r["motherboard_manufacturer"] == "" and r["bios_manufacturer"] == "",
                  "fields the fallback leaves empty")
            check(len(r["memory"]) == 1, "one memory object becomes a list")
            if r["memory"]:
                check(keys(r["memory"][0]) == MEMORY_FIELDS, f"memory: {keys(r['memory'][0])}")
                check(as_dict(r["memory"][0])["type"] == "DDR5", "memory type name")
            check(r["gpus"] == [], "gpus")
            disks = r["physical_disks"]
            check(len(disks) == 1 and as_dict(disks[0])["model"] == "Dysk ąęśćźż"
                  and as_dict(disks[0])["size"] == 2000398934016, f"disks {disks}")

    for f in failures:
        print("FAILED:", f)
    print("bridge under Wine:", "ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
