/*
 * Keeps one process-wide table of object types by name, created on first use, with a single mutex
 * taken for both writing and looking up. Registration turns down the built-in names, an empty name
 * and a missing reader before it touches the table, and a name given again overwrites its entry.
 */
#include "platform/report/report_object_types.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

constexpr const char* kOwnObjectTypes[] = {"text", "field", "expr", "line", "shape", "picture", "subreport"};

struct TObjectTypeRegistry {
  std::mutex lock;
  // With std::less<>, find takes a string_view directly, without building a std::string for it.
  std::map<std::string, TReportObjectType, std::less<>> types;
};

TObjectTypeRegistry& ObjectTypeRegistry() {
  static TObjectTypeRegistry registry;
  return registry;
}

}  // namespace

void RegisterReportObjectType(const std::string& name, TReportObjectType type) {
  for (const char* own : kOwnObjectTypes) {
    if (name == own) throw std::invalid_argument("report object type \"" + name + "\" is the layer's own");
  }
  if (name.empty() || !type.Read) throw std::invalid_argument("a report object type needs a name and a reader");
  TObjectTypeRegistry& registry = ObjectTypeRegistry();
  std::lock_guard guard(registry.lock);
  registry.types[name] = std::move(type);
}

const TReportObjectType* FindReportObjectType(std::string_view name) {
  TObjectTypeRegistry& registry = ObjectTypeRegistry();
  std::lock_guard guard(registry.lock);
  auto it = registry.types.find(name);
  return it == registry.types.end() ? nullptr : &it->second;
}

}  // namespace platform
