/*
 * Checks the byte format that remote requests and replies share: a ten-byte little-endian header
 * (total size, request code, payload size) followed by parameters, each behind a four-byte length.
 * The request tests build a frame between BeginRequest and FinishRequest and compare its bytes, or
 * load it into a reply to prove that both sides agree. The reply tests feed built or deliberately
 * damaged frames to Load and then to the readers, which consume parameters in order. Refusals are
 * observed through RaisedCode as KURA_UNCOMPRESS.
 */
#include "engine/storage/protocol/remote_request.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/compression.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/testing/hex_bytes.h"
#include "engine/storage/testing/loopback_server.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::BuildFrame;
using testing::F64;
using testing::TBytes;
using testing::Text;
using testing::U16;
using testing::U32;

// Copies the bytes out, because the request reuses its frame buffer from the start at the next
// BeginRequest.
TBytes FrameBytes(const TRemoteRequest& request) {
  return TBytes(request.Frame().begin(), request.Frame().end());
}

TEST(RemoteRequestTest, LanFrameIsHeaderAndLengthPrefixedParams) {
  TRemoteRequest request;
  request.SetRequestCode(5);
  request.BeginRequest();
  request.AddRequestParam("\x01\x02\x03\x04", 4);
  request.AddRequestParam("abc", 3);
  request.FinishRequest(false);
  // Each parameter costs four bytes of length plus its data: (4 + 4) + (4 + 3) = 15 of payload,
  // and the ten-byte header makes 25.
  EXPECT_EQ(request.Header(), (TRemoteFrameHeader{25, 5, 15}));
  EXPECT_EQ(Hex(FrameBytes(request)),
            "19 00 00 00 05 00 0F 00 00 00 "
            "04 00 00 00 01 02 03 04 03 00 00 00 61 62 63");

  // A new request reuses the buffer from its start.
  request.SetRequestCode(2);
  request.BeginRequest();
  request.FinishRequest(false);
  EXPECT_EQ(Hex(FrameBytes(request)), "0A 00 00 00 02 00 00 00 00 00");
}

TEST(RemoteRequestTest, CompressedFrameCarriesThePackedSize) {
  TRemoteRequest request;
  request.SetRequestCode(66);
  request.BeginRequest();
  const std::string data(40000, 'x');
  request.AddText(data);
  request.FinishRequest(true);
  const TBytes frame = FrameBytes(request);
  const TRemoteFrameHeader header = DecodeRemoteFrameHeader(frame.data());
  EXPECT_EQ(header.TotalSize, frame.size());
  EXPECT_EQ(header.PayloadSize, frame.size() - kRemoteHeaderSize);
  EXPECT_LT(frame.size(), 1000u);
  // Only the payload is packed; the header stays readable. The last argument caps the inflated
  // size, well above the 40004 bytes expected here.
  const TBytes payload = DecompressData(frame.data() + kRemoteHeaderSize, header.PayloadSize,
                                        1 << 20);
  ASSERT_EQ(payload.size(), 4 + data.size());
  EXPECT_EQ(GetU32(payload.data()), data.size());

  // The reply reader inflates the same way and rewrites the sizes.
  TRemoteReply reply;
  reply.Load(frame, true);
  // After loading, the sizes describe the inflated frame: payload 4 + 40000 = 40004, total 40014.
  // The request code is kept.
  EXPECT_EQ(reply.Header(), (TRemoteFrameHeader{static_cast<std::uint32_t>(10 + payload.size()),
                                                66, static_cast<std::uint32_t>(payload.size())}));
  // The explicit limit is needed, since ReadText without one refuses text over 255 bytes.
  EXPECT_EQ(reply.ReadText(40000), data);
  EXPECT_EQ(reply.Unread(), 0u);
}

TEST(RemoteRequestTest, RequestsWhoseHeaderACursorRemembers) {
  for (std::uint16_t code : {16, 18, 26, 27, 30, 33, 37, 40, 46, 60, 71, 74, 76, 82, 86, 119, 121}) {
    EXPECT_TRUE(RemembersRequestHeader(code)) << code;
  }
  // Several of these lie between remembered codes, such as 17 between 16 and 18, so a plain range
  // check could not replace the set.
  for (std::uint16_t code : {17, 31, 32, 38, 39, 41, 45, 61, 70, 75, 83, 85, 120}) {
    EXPECT_FALSE(RemembersRequestHeader(code)) << code;
  }
}

TEST(RemoteReplyTest, ReadsParametersInOrder) {
  TRemoteReply reply;
  // The empty braces make a parameter of length zero, which still takes its place in the order and
  // reads back as empty text.
  reply.Load(BuildFrame(0, {U16(7), U32(0xDEADBEEF), Text("name"), {}, F64(2.5)}), false);
  EXPECT_EQ(reply.ReadU16(), 7);
  EXPECT_EQ(reply.ReadU32(), 0xDEADBEEFu);
  char buffer[4];
  EXPECT_EQ(reply.GetReplyParam(buffer, sizeof(buffer)), 4u);
  EXPECT_EQ(std::string(buffer, 4), "name");
  EXPECT_EQ(reply.ReadText(), "");
  EXPECT_EQ(reply.ReadDouble(), 2.5);
  // All five parameters are consumed, so even a skip has nothing to step over.
  EXPECT_EQ(RaisedCode([&] { reply.SkipParam(); }), KURA_UNCOMPRESS);
}

// Every malformed reply is refused with 15002 and never read past its end.
TEST(RemoteReplyTest, MalformedRepliesAreRefused) {
  // Ten header bytes, a four-byte length and a four-byte value: total 18, payload 8. The patches
  // below hit the total at offset 0, the payload size at 6 and the first parameter's length at 10.
  const TBytes good = BuildFrame(0, {U32(1)});
  TBytes wrong_total = good;
  PutU32(wrong_total.data(), 99);
  TBytes wrong_payload = good;
  PutU32(wrong_payload.data() + 6, 3);
  TBytes long_param = good;
  PutU32(long_param.data() + 10, 5);
  TBytes garbage_packed = BuildFrame(0, {});
  garbage_packed.insert(garbage_packed.end(), {1, 2, 3, 4, 5});
  // Both sizes are made to match the 15-byte frame, so that the refusal comes from inflating and
  // not from the header check.
  PutU32(garbage_packed.data(), static_cast<std::uint32_t>(garbage_packed.size()));
  PutU32(garbage_packed.data() + 6, 5);

  struct Case {
    const char* name;
    TBytes frame;
    bool compressed;
  };
  const Case loads[] = {
      {"shorter than a header", {1, 2, 3}, false},
      {"total differs from the frame", wrong_total, false},
      {"payload differs from the frame", wrong_payload, false},
      {"not a zlib stream", garbage_packed, true},
  };
  for (const Case& c : loads) {
    TRemoteReply reply;
    EXPECT_EQ(RaisedCode([&] { reply.Load(c.frame, c.compressed); }), KURA_UNCOMPRESS) << c.name;
    // A refused load leaves nothing to read.
    EXPECT_EQ(reply.Unread(), 0u) << c.name;
  }

  TRemoteReply reply;
  // The header sizes are right, so Load accepts the frame; the length of 5 with only 4 bytes left
  // is caught when the parameter is read.
  reply.Load(long_param, false);
  EXPECT_EQ(RaisedCode([&] { reply.NextParam(); }), KURA_UNCOMPRESS) << "length past the end";
  reply.Load(BuildFrame(0, {U16(1), Text(std::string(256, 'a')), Text("abcde")}), false);
  EXPECT_EQ(RaisedCode([&] { reply.ReadU32(); }), KURA_UNCOMPRESS) << "wrong width";
  EXPECT_EQ(reply.ReadU16(), 1) << "a refused read leaves the position";
  EXPECT_EQ(RaisedCode([&] { reply.ReadText(); }), KURA_UNCOMPRESS) << "text over 255";
  // The refused text is still the next parameter, so it must be skipped to reach "abcde", whose
  // five bytes exceed the four-byte buffer.
  reply.SkipParam();
  char small[4];
  EXPECT_EQ(RaisedCode([&] { reply.GetReplyParam(small, sizeof(small)); }), KURA_UNCOMPRESS)
      << "item longer than its buffer";
}

TEST(RemoteReplyTest, InflatedPayloadIsBounded) {
  // A small frame that inflates past the limit is refused, not unpacked.
  TBytes huge(kMaxRemoteFrameSize, 0);
  TBytes frame = BuildFrame(0, {huge}, true);
  huge = TBytes();
  // The packed frame is itself small, so the refusal below is due to the inflated size.
  EXPECT_LT(frame.size(), 1u << 20);
  TRemoteReply reply;
  EXPECT_EQ(RaisedCode([&] { reply.Load(frame, true); }), KURA_UNCOMPRESS);
}

TEST(RemoteReplyTest, DataCountersAndHeader) {
  TRemoteReply reply;
  reply.Load(BuildFrame(0, {U32(41), U32(77), F64(kTimeStampShift + 1.5)}), false);
  const TRemoteDataCounters counters = ReadRemoteDataCounters(reply);
  // The reply carries 41 and the reader returns the number after it; the time stamp comes back
  // with kTimeStampShift subtracted.
  EXPECT_EQ(counters.NextRecordNumber, 42u);
  EXPECT_EQ(counters.LastRecordID, 77u);
  EXPECT_EQ(counters.TimeStamp, 1.5);

  // Adding one to UINT32_MAX would wrap to zero, so the reader refuses it.
  reply.Load(BuildFrame(0, {U32(UINT32_MAX), U32(1), F64(0)}), false);
  EXPECT_EQ(RaisedCode([&] { ReadRemoteDataCounters(reply); }), KURA_UNCOMPRESS);

  TBytes header(kDataHeaderSize, 0);
  header[8] = 5;
  // The field count sits at offset 23 of the header and tells the reader how many descriptors
  // follow.
  PutU16(header.data() + 23, 2);
  TBytes descriptor(kFieldDescriptorSize, 0xAB);
  reply.Load(BuildFrame(0, {header, descriptor, descriptor}), false);
  const TRemoteDataHeader read = ReadRemoteDataHeader(reply);
  EXPECT_EQ(read.Header[8], 5);
  ASSERT_EQ(read.Descriptors.size(), 2u);
  EXPECT_EQ(read.Descriptors[1][767], 0xAB);

  const auto refused = [&](const std::vector<TBytes>& params) {
    TRemoteReply r;
    r.Load(BuildFrame(0, params), false);
    return RaisedCode([&] { ReadRemoteDataHeader(r); });
  };
  EXPECT_EQ(refused({header, descriptor}), KURA_UNCOMPRESS) << "a descriptor missing";
  EXPECT_EQ(refused({header, descriptor, TBytes(767)}), KURA_UNCOMPRESS) << "short descriptor";
  EXPECT_EQ(refused({TBytes(126)}), KURA_UNCOMPRESS) << "short header";
  PutU16(header.data() + 23, 1025);
  EXPECT_EQ(refused({header}), KURA_UNCOMPRESS) << "more fields than a table has";
}

}  // namespace
}  // namespace kura
