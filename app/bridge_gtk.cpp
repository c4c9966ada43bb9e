/*
 * Carries page script messages to the dispatcher and back. On the main thread, `on_message` checks
 * that the view shows our page, copies the request text, picks a lane by operation name and
 * submits a job to the pool. The worker computes the answer and schedules `deliver` with
 * g_idle_add, which re-checks the page, replies or sends an error, then `finish` drops the
 * references. One BridgeHost is shared by every call.
 */
#include "app/bridge_gtk.h"

#include <exception>

#include "app/call_pool.h"
#include "app/dispatcher.h"
#include "app/page_uri.h"
#include "app/test_hooks.h"

namespace velmo {
namespace {

// Must match the "::velmo" detail of the signal connected in attach_bridge.
constexpr const char* HANDLER = "velmo";
// Sent as the reply error whenever the view is not showing the page, both on arrival and on
// delivery.
constexpr const char* NOT_OUR_PAGE = "Ta strona nie może wywoływać programu.";
// Sent as the reply error when the chosen lane refuses the job.
constexpr const char* TOO_MANY_CALLS = "Zbyt wiele wywołań czeka na wykonanie. Spróbuj ponownie.";

struct BridgeHost {
  Api& api;
  WebKitWebView* view;
  std::string page_uri;
  // Two quick threads are plenty for polling; long calls get up to four of their own.
  CallPool pool{{2, 64}, {4, 16}};

  // A view with no URI yet counts as not showing the page.
  bool showing_page() const {
    const char* current = webkit_web_view_get_uri(view);
    return current != nullptr && is_page_uri(current, page_uri);
  }
};

// One call in flight. The worker reads `request` and writes `answer`; everything GTK- or
// JavaScriptCore-owned is touched only on the main thread.
struct PendingCall {
  BridgeHost* host;
  // A reference taken in on_message and released only by finish.
  WebKitScriptMessageReply* reply;
  // Referenced so deliver can still build the reply string after the handler has returned.
  JSCContext* context;
  std::string request;
  std::string answer;
};

// A string message is taken as is, and any other value is serialized to JSON; a null result
// becomes "", which the dispatcher then refuses as invalid JSON.
std::string message_text(JSCValue* value) {
  gchar* text =
      jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// Parses without exceptions, so malformed text yields no name and the call goes to the quick lane,
// which lane_for_operation picks for unknown names.
std::string operation_name(const std::string& request) {
  const Json parsed = Json::parse(request, nullptr, false);
  if (parsed.is_object() && parsed.contains("op") && parsed["op"].is_string())
    return parsed["op"].get<std::string>();
  return {};
}

// Runs on a worker thread, where CallPool requires jobs not to throw, hence the catch.
std::string answer_for(Api& api, const std::string& request) {
  try {
    return to_compact_json(dispatch_request_text(api, request));
  } catch (const std::exception& e) {
    // The dispatcher answers every request itself; this only guards the writer's memory.
    return to_compact_json(
        Api::failure_envelope(e, "Bridge host failure (outermost call first):", {}));
  }
}

// Runs once per call, on the main thread, and frees the call itself.
void finish(PendingCall* call) {
  webkit_script_message_reply_unref(call->reply);
  g_object_unref(call->context);
  delete call;
}

// The page is checked again because the view may have navigated while the worker ran; returning
// G_SOURCE_REMOVE makes the idle source run only once.
gboolean deliver(gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  if (call->host->showing_page()) {
    JSCValue* value = jsc_value_new_string(call->context, call->answer.c_str());
    webkit_script_message_reply_return_value(call->reply, value);
    g_object_unref(value);
    test_hooks::reply_sent();
  } else {
    webkit_script_message_reply_return_error_message(call->reply, NOT_OUR_PAGE);
  }
  finish(call);
  return G_SOURCE_REMOVE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* host = static_cast<BridgeHost*>(data);
  if (!host->showing_page()) {
    webkit_script_message_reply_return_error_message(reply, NOT_OUR_PAGE);
    return TRUE;
  }
  // Both the reply and the JS context are referenced because they must outlive this handler.
  auto* call = new PendingCall{host,
                               webkit_script_message_reply_ref(reply),
                               JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                               message_text(value),
                               {}};
  const CallLane lane = lane_for_operation(operation_name(call->request));
  const bool queued = host->pool.submit(lane, [call] {
    call->answer = answer_for(call->host->api, call->request);
    // The worker touches nothing GTK-owned; delivery is moved back to the main loop.
    g_idle_add(deliver, call);
  });
  // A refused job never runs, so the main thread answers and releases the call here.
  if (!queued) {
    webkit_script_message_reply_return_error_message(reply, TOO_MANY_CALLS);
    finish(call);
  }
  return TRUE;
}

}  // namespace

void attach_bridge(WebKitUserContentManager* manager, WebKitWebView* view, Api& api,
                   const std::string& page_uri) {
  // Never freed: worker threads may still hold calls when the process ends.
  auto* host = new BridgeHost{api, view, page_uri};
  g_signal_connect(manager, "script-message-with-reply-received::velmo", G_CALLBACK(on_message),
                   host);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, HANDLER, nullptr);
}

}  // namespace velmo
