#pragma once
// The scan's shared progress record, one update to it, and their JSON forms.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace velmo {

// A percentage as the page receives it: a formula's value is a real with one decimal
// (0.0, 5.7, 99.8); the fixed steps 0, 96 and 100 are whole numbers.
struct Progress {
  double value = 0;
  bool whole = true;

  static Progress fixed(int v) { return {static_cast<double>(v), true}; }
  static Progress computed(double v);  // rounded to one decimal
  Json to_json() const;
  bool operator==(const Progress&) const = default;
};

struct ScanState {
  bool running = false;
  bool done = false;
  std::string error;
  std::string phase = "Oczekiwanie";
  Progress progress;
  std::string current_path;
  std::string current_category;
  std::uint64_t files_found = 0;
  std::uint64_t files_scanned = 0;
  std::shared_ptr<const Json> results;  // array of CategoryResult; null means empty

  // The record with its members in their fixed order; `results` copied.
  Json to_json() const;
};

// One write to the record: the fields it names, written together; the rest keep their values.
// Texts are views: the update is merged (copied) before the caller's texts go away.
struct ScanUpdate {
  std::optional<bool> running;
  std::optional<bool> done;
  std::optional<std::string_view> error;
  std::optional<std::string_view> phase;
  std::optional<Progress> progress;
  std::optional<std::string_view> current_path;
  std::optional<std::string_view> current_category;
  std::optional<std::uint64_t> files_found;
  std::optional<std::uint64_t> files_scanned;
  std::optional<std::shared_ptr<const Json>> results;

  void apply_to(ScanState& s) const;
};

}  // namespace velmo
