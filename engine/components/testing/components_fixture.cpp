/*
 * Ends the sessions after each test and supplies folder paths and field descriptors.
 */
#include "engine/components/testing/components_fixture.h"

namespace kura::testing {

// Runs before the base class destructor, so sessions end while the base still exists.
ComponentsTest::~ComponentsTest() { FinalizeSessions(); }

std::string ComponentsTest::FolderPath() const {
  std::string path = Folder();
  // A folder "/tmp/a/" gives "/tmp/a".
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

TFieldDescriptor ComponentField(const std::string& name, std::uint8_t type, std::uint8_t size,
                                std::uint8_t sub_type) {
  TFieldDescriptor desc;
  desc.Name = name;
  desc.FieldType = type;
  desc.Size = size;
  desc.SubType = sub_type;
  return desc;
}

}  // namespace kura::testing
