// The data file of a table on a server: no file, only the header and the
// field descriptors the server sends, and its counters after each request.

#include <utility>
#include <vector>

#include "engine/storage/files/data_file.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/protocol/remote_request.h"

namespace kura {

void TDataFile::ReadRemoteHeader(TRemoteReply& reply) {
  // Decoded whole before anything is replaced, so that a reply that breaks
  // off leaves the header the table had.
  const TRemoteDataHeader remote = ReadRemoteDataHeader(reply);
  std::vector<TFieldDescriptor> descriptors;
  descriptors.reserve(remote.Descriptors.size());
  for (const TFieldDescriptorImage& image : remote.Descriptors) {
    descriptors.push_back(DecodeFieldDescriptor(image.data()));
  }
  header_ = DecodeDataFileHeader(remote.Header);
  header_.HeaderModified = 0;
  descriptors_ = std::move(descriptors);
  descriptors_modified_ = false;
}

void TDataFile::ReadRemoteCountersFromCursor(TRemoteReply& cursor_reply) {
  SetRemoteCounters(ReadRemoteDataCounters(cursor_reply));
}

void TDataFile::SetRemoteCounters(const TRemoteDataCounters& counters) {
  header_.NextRecordNumber = counters.NextRecordNumber;
  header_.LastRecordID = counters.LastRecordID;
  header_.TimeStamp = counters.TimeStamp;
}

}  // namespace kura
