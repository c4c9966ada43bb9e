#pragma once
// A process runner that starts nothing: it records each request and answers with a result
// chosen by the test, or fails to start as a missing program would.
#include <functional>
#include <system_error>
#include <vector>

#include "platform/process.h"

namespace velmo {

class FakeProcessRunner : public ProcessRunner {
 public:
  ProcessResult result;
  bool start_fails = false;
  std::vector<ProcessRequest> requests;

  ProcessResult run(const ProcessRequest& request) override {
    requests.push_back(request);
    if (start_fails) {
      throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                              request.program);
    }
    return result;
  }
};

}  // namespace velmo
