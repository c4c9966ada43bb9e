#pragma once
// Seams that let the window smoke test drive the real program. Only builds configured with
// VELMO_TEST_HOOKS compile the working versions (test_hooks_gtk.cpp); every other build gets
// the empty ones (test_hooks_none.cpp), so a user's program reacts to none of this.
#include <webkit2/webkit2.h>

namespace velmo::test_hooks {

// Before the bridge is built: may throw to play a start-up that fails.
void before_bridge();

// Once the view exists: may run a test script on the page after it has loaded.
void watch(WebKitWebView* view);

// After each answer the bridge hands back to the page.
void reply_sent();

// The process's exit status once the window's loop has returned.
int exit_code();

}  // namespace velmo::test_hooks
