/*
 * Checks the BLOB stream against a real table of memos: its reads, writes, seeks and cuts, the
 * errors for records that may not be written, and the retry after another user's change. Each test
 * gets its table from one helper, and a second call of it opens the same table again to play the
 * other user. Streams that write live in their own block or are reset at once, so that their
 * destructors run before Post.
 */
#include "engine/components/kura_blob_stream.h"

#include <gtest/gtest.h>

#include "engine/components/component_messages.h"
#include "engine/components/kura_table.h"
#include "engine/components/testing/books_table.h"
#include "platform/data/data_messages.h"
#include "platform/data/field.h"

namespace kura {
namespace {

using platform::Cp932String;
using testing::RaisedMessage;

// A table of memos: Id integer (primary index) and Body memo.
class BlobStreamTest : public testing::BooksTest {
 protected:
  // Only the first call in a test creates the table; later ones find it and just open it, giving a
  // second, independent view of the same records.
  std::unique_ptr<TKuraTable> Memos() {
    auto table = Table("memos");
    table->FieldDefs().Add("Id", platform::ftInteger, 0, true);
    table->FieldDefs().Add("Body", platform::ftMemo);
    if (!table->Exists()) {
      table->IndexDefs().Add("", "Id", platform::ixPrimary | platform::ixUnique);
      table->CreateTable();
    }
    table->Open();
    return table;
  }
  static void SetBody(TKuraTable& table, const std::string& body) {
    table.Edit();
    table.FieldByName("Body")->SetAsString(Cp932String(body));
    table.Post();
  }
  static std::string ReadAllOf(platform::TStream& stream) {
    platform::TBytes bytes = stream.ReadAll();
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(BlobStreamTest, ReadWriteSeekAndTruncate) {
  auto table = Memos();
  table->Append();
  table->FieldByName("Id")->SetAsInteger(1);
  platform::TField& body = *table->FieldByName("Body");
  {
    auto stream = table->CreateBlobStream(body, platform::bmWrite);
    stream->WriteBuffer("hello world", 11);
    EXPECT_EQ(stream->Size(), 11);
    // 11 - 5 = 6, the offset where "world" begins.
    EXPECT_EQ(stream->Seek(-5, platform::soEnd), 6);
    char word[5];
    stream->ReadBuffer(word, 5);
    EXPECT_EQ(std::string(word, 5), "world");
    EXPECT_EQ(stream->Read(word, 5), 0);  // at the end
    stream->SetPosition(100);
    EXPECT_EQ(stream->Read(word, 5), 0);  // beyond the end: nothing, no error
    // Cuts to "hello" while the position is still 100, which shows that the size does not depend
    // on the position.
    stream->SetSize(5);
  }
  table->Post();
  {
    auto stream = table->CreateBlobStream(body, platform::bmRead);
    EXPECT_EQ(ReadAllOf(*stream), "hello");
  }
  // Read-write keeps the value and writes over it from the position.
  table->Edit();
  {
    auto stream = table->CreateBlobStream(body, platform::bmReadWrite);
    // The kept value is 5 bytes long, so the "!" lands at offset 5.
    stream->Seek(0, platform::soEnd);
    stream->WriteBuffer("!", 1);
  }
  table->Post();
  EXPECT_EQ(body.AsString().bytes(), "hello!");
  // Write mode starts empty.
  table->Edit();
  // Nothing is written: the truncation on opening is the only change, and reset() ends the stream
  // before Post.
  table->CreateBlobStream(body, platform::bmWrite).reset();
  table->Post();
  EXPECT_EQ(body.AsString().bytes(), "");
}

TEST_F(BlobStreamTest, WritingNeedsAnEditableRecord) {
  auto table = Memos();
  table->Append();
  table->FieldByName("Id")->SetAsInteger(1);
  table->Post();
  platform::TField& body = *table->FieldByName("Body");
  // After Post the table is no longer in an edit or insert state, which is what raises here.
  EXPECT_EQ(RaisedMessage([&] { table->CreateBlobStream(body, platform::bmWrite); }),
            std::string(SNotEditing));
  body.SetReadOnly(true);
  table->Edit();
  // The table is in edit mode this time, so only the read-only flag can be the cause.
  EXPECT_EQ(RaisedMessage([&] { table->CreateBlobStream(body, platform::bmReadWrite); }),
            platform::FormatMessage(SFieldReadOnly, {"Body"}));
  table->Cancel();
  // An empty table gives a closed stream that reads nothing.
  auto empty = Table("memos");
  // Opened while the record still exists; the delete goes through the other table, and the refresh
  // then leaves this one without a current record.
  empty->Open();
  empty->First();
  table->Delete();
  empty->Refresh();
  auto stream = empty->CreateBlobStream(*empty->FieldByName("Body"), platform::bmRead);
  EXPECT_FALSE(static_cast<TKuraBlobStream&>(*stream).Opened());
  EXPECT_EQ(ReadAllOf(*stream), "");
}

TEST_F(BlobStreamTest, AReadOfARecordAnotherUserChangedRetriesAfterARefresh) {
  auto mine = Memos();
  mine->Append();
  mine->FieldByName("Id")->SetAsInteger(1);
  // The three values have the same length and differ only in their letter, so a stale read would
  // show in the content and not in the size.
  mine->FieldByName("Body")->SetAsString(Cp932String(std::string(2000, 'a')));
  mine->Post();
  mine->First();

  // Another user replaces the value twice: the blocks my record still
  // names now belong to another value.
  auto theirs = Memos();
  theirs->First();
  SetBody(*theirs, std::string(2000, 'b'));
  SetBody(*theirs, std::string(2000, 'c'));

  // The buffer of `mine` still dates from before both changes. The constructor's refresh has to
  // replace it for the latest value to come back.
  auto stream = mine->CreateBlobStream(*mine->FieldByName("Body"), platform::bmRead);
  EXPECT_EQ(ReadAllOf(*stream), std::string(2000, 'c'));
}

}  // namespace
}  // namespace kura
