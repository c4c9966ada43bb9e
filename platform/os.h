#pragma once
// The one place that knows which operating system this build is for. Logic that must be
// testable in both directions takes the flag as a parameter instead of reading it here.
namespace velmo {
#ifdef _WIN32
inline constexpr bool IS_WINDOWS = true;
inline constexpr char NATIVE_SEP = '\\';
#else
inline constexpr bool IS_WINDOWS = false;
inline constexpr char NATIVE_SEP = '/';
#endif
}  // namespace velmo
