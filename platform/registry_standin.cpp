// Systems without a registry get the stand-in: a registry in memory, or in the JSON file
// named by VELMORASTINE_REGISTRY_FILE (see docs/registry-standin.md).
#include "platform/env.h"
#include "platform/registry.h"
#include "platform/registry_memory.h"

namespace velmo {

Registry& real_registry() {
  // Lives until the process ends, like the services that use it.
  static MemoryRegistry* const registry = [] {
    const auto file = get_env("VELMORASTINE_REGISTRY_FILE");
    return file && !file->empty() ? new MemoryRegistry(*file) : new MemoryRegistry();
  }();
  return *registry;
}

}  // namespace velmo
