/*
 * Names the calling thread through pthread_setname_np after cutting the name to its first 15
 * bytes.
 */
#include <pthread.h>

#include <string>

#include "platform/thread_name.h"

namespace velmo {

void set_current_thread_name(const char* name) {
  const std::string cut = std::string(name).substr(0, 15);
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace velmo
