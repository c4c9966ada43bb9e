#pragma once
// The page's file URI and the one comparison every guard of the window uses, so the bridge and
// the navigation policy agree on what "our own page" means.
#include <string>
#include <string_view>

namespace velmo {

// The file URI (RFC 8089) of an absolute path, with everything a URI may not hold
// percent-encoded (spaces, non-ASCII letters, '#', '?', '%'). Throws std::runtime_error for a
// path that is not absolute.
std::string file_uri(const std::string& absolute_path);

// True when `uri` is the page itself, ignoring only a fragment (in-page anchors). A query, a
// different file or any other scheme is another document.
bool is_page_uri(std::string_view uri, std::string_view page_uri);

}  // namespace velmo
