/*
 * No-op hooks: start-up never fails on purpose and the exit status is always 0.
 */
#include "app/test_hooks.h"

namespace velmo::test_hooks {

void before_bridge() {}
void watch(WebKitWebView*) {}
void reply_sent() {}
int exit_code() {
  return 0;
}

}  // namespace velmo::test_hooks
