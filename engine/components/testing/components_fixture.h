#pragma once
// A fresh folder per test and a fresh session list: every test starts with
// only the session "Default", and the engine is shut down after it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/components/kura_session.h"
#include "engine/foundation/field_descriptor.h"
#include "platform/os/testing/temp_folder.h"

namespace kura::testing {

class ComponentsTest : public platform::testing::TempFolderTest {
 protected:
  ~ComponentsTest() override;

  // The folder as a database directory path (no trailing separator).
  std::string FolderPath() const;
};

// Descriptors for test tables.
TFieldDescriptor ComponentField(const std::string& name, std::uint8_t type, std::uint8_t size = 0,
                                std::uint8_t sub_type = 0);

// The message of the database error `action` raises; empty when none.
template <class Action>
std::string RaisedMessage(Action&& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace kura::testing
