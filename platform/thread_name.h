#pragma once
// Names the calling thread for debuggers and process viewers. Best effort: never fails.
namespace velmo {
// Linux keeps at most 15 bytes of a thread's name; a longer one is cut to fit.
void set_current_thread_name(const char* name);
}  // namespace velmo
