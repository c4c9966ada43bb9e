#pragma once
// Wraps a registry and makes chosen operations fail, to play what a real system does now and
// then: a key that cannot be opened, a value that cannot be read, a deletion that is refused.
#include <functional>
#include <memory>
#include <string>

#include "platform/registry.h"

namespace velmo {

class FaultRegistry : public Registry {
 public:
  explicit FaultRegistry(Registry& inner) : inner_(inner) {}

  // Each hook returns true to make that call fail with `error`.
  std::function<bool(const std::string& subkey, uint32_t access)> fail_open;
  std::function<bool(uint32_t index)> fail_value_at;
  std::function<bool(const std::string& name)> fail_remove;
  RegistryError error{RegistryErrorKind::access_denied, "Access is denied.", 5};

  std::unique_ptr<RegistryKey> open(RegistryHive hive, const std::string& subkey,
                                    uint32_t access) override {
    if (fail_open && fail_open(subkey, access)) throw error;
    return std::make_unique<Key>(*this, inner_.open(hive, subkey, access));
  }

 private:
  class Key : public RegistryKey {
   public:
    Key(FaultRegistry& owner, std::unique_ptr<RegistryKey> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    RegistryValue value_at(uint32_t index) override {
      if (owner_.fail_value_at && owner_.fail_value_at(index)) throw owner_.error;
      return inner_->value_at(index);
    }
    RegistryValue query(const std::string& name) override { return inner_->query(name); }
    void set(const std::string& name, uint32_t type, const Json& data) override {
      inner_->set(name, type, data);
    }
    void remove(const std::string& name) override {
      if (owner_.fail_remove && owner_.fail_remove(name)) throw owner_.error;
      inner_->remove(name);
    }

   private:
    FaultRegistry& owner_;
    std::unique_ptr<RegistryKey> inner_;
  };

  Registry& inner_;
};

}  // namespace velmo
