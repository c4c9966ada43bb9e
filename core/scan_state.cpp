/*
 * Writes the scan record and its progress as JSON, and merges a partial update into the record one
 * field at a time.
 */
#include "core/scan_state.h"

namespace velmo {

Progress Progress::computed(double v) {
  return {round_one_decimal(v), false};
}

Json Progress::to_json() const {
  // A fixed step is written as an integer (96, not 96.0), while a computed value stays a real such
  // as 40.0.
  if (whole) return Json(static_cast<std::int64_t>(value));
  return Json(value);
}

Json ScanState::to_json() const {
  Json j;
  j["running"] = running;
  j["done"] = done;
  j["error"] = error;
  j["phase"] = phase;
  j["progress"] = progress.to_json();
  j["current_path"] = current_path;
  j["current_category"] = current_category;
  j["files_found"] = files_found;
  j["files_scanned"] = files_scanned;
  j["results"] = results ? *results : Json::array();
  return j;
}

// Only the fields the update holds are written, and each text is copied out of its view here, so
// the record owns its strings.
void ScanUpdate::apply_to(ScanState& s) const {
  if (running) s.running = *running;
  if (done) s.done = *done;
  if (error) s.error.assign(*error);
  if (phase) s.phase.assign(*phase);
  if (progress) s.progress = *progress;
  if (current_path) s.current_path.assign(*current_path);
  if (current_category) s.current_category.assign(*current_category);
  if (files_found) s.files_found = *files_found;
  if (files_scanned) s.files_scanned = *files_scanned;
  if (results) s.results = *results;
}

}  // namespace velmo
