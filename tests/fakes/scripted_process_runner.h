#pragma once
// A process runner that starts nothing: it writes each request into a trace and answers with
// a result (or a start failure) set up by the test.
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process.h"

namespace velmo {

class ScriptedProcessRunner : public ProcessRunner {
 public:
  ProcessResult result;
  std::optional<std::error_code> start_failure;  // thrown as std::system_error when set

  std::vector<ProcessRequest> requests;
  std::vector<std::string>* trace = nullptr;  // shared with another fake, to keep call order

  ProcessResult run(const ProcessRequest& request) override {
    requests.push_back(request);
    if (trace) trace->push_back(describe(request));
    if (start_failure) throw std::system_error(*start_failure, request.program);
    return result;
  }

  // One line: program, arguments, flags, and how it is waited for.
  static std::string describe(const ProcessRequest& r) {
    std::string s = "start " + r.program + " [";
    for (size_t i = 0; i < r.args.size(); ++i) s += (i ? "|" : "") + r.args[i];
    s += "] flags=" + std::to_string(r.creation_flags);
    s += r.capture ? " capture" : " no-capture";
    s += r.wait ? " wait" : " no-wait";
    s += r.timeout ? " timeout=" + std::to_string(r.timeout->count()) : " no-timeout";
    return s;
  }
};

}  // namespace velmo
