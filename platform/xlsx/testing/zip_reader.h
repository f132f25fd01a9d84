#pragma once
// Reads a written .xlsx back for the tests, apart from the writer's own
// code: the zip's central directory, each member's local header (which must
// agree with it), its inflated bytes and their CRC; and whether a part is
// well-formed XML.

#include <map>
#include <string>

namespace platform::testing {

// The members of the zip file at `path` by name, in the order of its
// directory. Throws std::runtime_error naming what is wrong.
std::map<std::string, std::string> ReadZipMembers(const std::string& path);

// Empty when `xml` is well-formed XML, else the parser's complaint.
std::string XmlWellFormedError(const std::string& xml);

}  // namespace platform::testing
