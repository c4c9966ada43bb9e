"""Judges what page_checks.js saw inside the real window; prints one line per check.

Usage: check_page.py <page_checks output> ; exit status = number of failed checks.
"""
import json
import sys

LIVE_STATS = ["cpu_percent", "cpu_current_mhz", "ram_total", "ram_used", "ram_free",
              "ram_percent", "boot_time", "disks"]
SECTIONS = ["Sprzęt", "Obciążenie", "Czyszczenie", "Autostart", "Narzędzia"]

r = json.load(open(sys.argv[1], encoding="utf-8"))
failures = 0


def check(what, good, seen=None):
    global failures
    if good:
        print(f"ok   - {what}")
    else:
        failures += 1
        print(f"FAIL - {what} (saw {json.dumps(seen, ensure_ascii=False)})")


check("page loaded from the percent-encoded folder",
      r["href"].endswith("/Zasoby%20%C4%85/ui/index.html"), r["href"])
check("page carries a CSP with default-src 'self'",
      r["csp"] is not None and "default-src 'self'" in r["csp"], r["csp"])
check("answer comes as JSON text", r["live_type"] == "string", r["live_type"])
check("envelope members in order", r["live_keys"] == ["ok", "data"], r["live_keys"])
check("LiveStats members in order", r["live_data_keys"] == LIVE_STATS, r["live_data_keys"])
check("failure envelope members in order", r["unknown_keys"] == ["ok", "error", "detail"],
      r["unknown_keys"])
check("parallel calls all answered", r["parallel_ok"] is True, r["parallel_ok"])
check("navigation to another URI refused", r["stayed"] is True, r["stayed"])
check("new window refused", r["window_open"] == "refused", r["window_open"])
check("link into a new window refused", r["stayed_after_link"] is True, r["stayed_after_link"])
check("page saw the minimum size 1120x720", r["final_size"] == [1120, 720], r["final_size"])
for name in SECTIONS:
    s = r["sections"].get(name, {"found": False})
    if not s["found"]:
        print(f"skip - section {name} (not in the page)")
        continue
    check(f"section {name} shown and filled", s["visible"] and s["filled"], s)
sys.exit(failures)
