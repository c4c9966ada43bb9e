#include "app/window_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/bridge_gtk.h"
#include "app/page_uri.h"
#include "app/test_hooks.h"

namespace velmo {
namespace {

// Allows the page itself (and in-page anchors) and nothing else: no other file, no web site,
// no second window. The page's own CSP keeps its subresources local.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto* page_uri = static_cast<const std::string*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && is_page_uri(uri, *page_uri))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses to what was allowed above: WebKit's own handling
  }
}

void apply_background(GtkWidget* window, WebKitWebView* view, const std::string& colour) {
  GdkRGBA rgba;
  if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
  // Both layers, so neither GTK nor the view flashes white before the page paints.
  webkit_web_view_set_background_color(view, &rgba);
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = "window { background-color: " + colour + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

WebKitWebView* make_view(Api& api, const WindowSettings& s, const std::string* page_uri) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  g_object_unref(content);  // the view holds it

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, s.debug);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // A page of text, tables and one small chart gains nothing from GPU compositing. Drawing in
  // software halves the web process (about 100 MiB less PSS), answers sooner, and draws on
  // displays without GPU access (a virtual display showed nothing at all with it on).
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  attach_bridge(content, view, api, *page_uri);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy),
                   const_cast<std::string*>(page_uri));
  return view;
}

}  // namespace

void run_window(Api& api, const WindowSettings& s) {
  // Read by the policy and the bridge until the process ends.
  const auto* page_uri = new std::string(s.page_uri);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), s.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), s.width, s.height);
  GdkGeometry hints{};
  hints.min_width = s.min_width;
  hints.min_height = s.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), s.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), s.framed);
  if (s.icon_path) {
    // An icon that cannot be read leaves the window without one, as a missing file does.
    gtk_window_set_icon_from_file(GTK_WINDOW(window), s.icon_path->c_str(), nullptr);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitWebView* view = make_view(api, s, page_uri);
  apply_background(window, view, s.background);
  test_hooks::watch(view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, page_uri->c_str());
  gtk_widget_show_all(window);
  gtk_main();
}

}  // namespace velmo
