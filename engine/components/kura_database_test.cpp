/*
 * Exercises TKuraDatabase on a real test folder supplied by the BooksTest fixture, from opening
 * and naming to transactions and closing. Tables, databases and sessions find one another by name
 * alone, so the tests set names first, let a table open, and then ask which database it attached
 * to. The later tests follow ownership: who holds the directory handle when two components share
 * it, when a temporary database disappears, and what closing a database or a session does to
 * everything opened through it.
 */
#include "engine/components/kura_database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "engine/components/testing/books_table.h"
#include "engine/foundation/path_routines.h"
#include "platform/data/field.h"

namespace kura {
namespace {

using testing::BooksTest;
using testing::RaisedMessage;

class DatabaseTest : public BooksTest {
 protected:
  // A database component "AAA" (or another name) on the test folder.
  std::unique_ptr<TKuraDatabase> Database(const std::string& name = "AAA", bool shared = false) {
    // Sharing is set before the name: SetDatabaseName refuses a second unshared "AAA", while the
    // shared pair in a later test both get that name. The component is returned closed, since an
    // open one refuses a change of directory.
    auto database = std::make_unique<TKuraDatabase>();
    database->SetHandleShared(shared);
    database->SetDatabaseName(name);
    database->SetDirectory(FolderPath());
    return database;
  }
};

TEST_F(DatabaseTest, ANamedDatabaseOpensItsFolderUnderItsName) {
  auto database = Database();
  EXPECT_EQ(database->SessionName(), "Default");
  EXPECT_EQ(database->EngineVersion(), "3.30");
  database->Open();
  ASSERT_TRUE(database->Connected());
  EXPECT_EQ(database->Handle()->Name(), "AAA");
  EXPECT_EQ(RaisedMessage([&] { database->SetDirectory("/elsewhere"); }),
            "Cannot perform this operation on an open database.");
  database->Close();
  // A temporary database named by a path opens it under no name.
  TKuraDatabase* temporary = DefaultSession().OpenDatabase(FolderPath(), nullptr);
  // The session hands out a plain pointer, so each OpenDatabase here is paired with a
  // CloseDatabase and the pointer is not used afterwards.
  EXPECT_TRUE(temporary->Temporary());
  EXPECT_EQ(temporary->Handle()->Name(), "");
  DefaultSession().CloseDatabase(temporary);
  TKuraDatabase* memory = DefaultSession().OpenDatabase("Memory", nullptr);
  EXPECT_TRUE(memory->Handle()->InMemory());
  DefaultSession().CloseDatabase(memory);
}

TEST_F(DatabaseTest, NamesAreCheckedWithinTheSession) {
  auto first = Database();
  auto nameless = std::make_unique<TKuraDatabase>();
  // Having no name is accepted until Open, which is the first call to need it.
  EXPECT_EQ(RaisedMessage([&] { nameless->Open(); }), "Database name is missing.");
  // The component `first` is never opened, yet its name is already taken, and case does not count:
  // "aaa" clashes with "AAA".
  EXPECT_EQ(RaisedMessage([&] { nameless->SetDatabaseName("aaa"); }),
            "Database name aaa already exists.");
  EXPECT_EQ(RaisedMessage([&] { nameless->SetDatabaseName("C:\\data"); }),
            "Database name C:\\data is not valid.");
  // An unknown session is accepted when it is set and reported by Open. "BBB" is a valid and free
  // name, so the session is the one thing left to complain about.
  nameless->SetSessionName("Nowhere");
  nameless->SetDatabaseName("BBB");
  EXPECT_EQ(RaisedMessage([&] { nameless->Open(); }), "Session name Nowhere is not valid.");
  EXPECT_FALSE(nameless->Connected());
}

TEST_F(DatabaseTest, TransactionStateMessagesNameTheDatabase) {
  auto database = Database();
  // The closed state is reported ahead of any transaction state, hence a different message from
  // the ones after Open.
  EXPECT_EQ(RaisedMessage([&] { database->StartTransaction(); }),
            "Cannot perform this operation on a closed database.");
  database->Open();
  EXPECT_EQ(RaisedMessage([&] { database->Commit(); }), "Database AAA has no active transaction.");
  EXPECT_EQ(RaisedMessage([&] { database->Rollback(); }),
            "Database AAA has no active transaction.");
  database->StartTransaction();
  EXPECT_EQ(RaisedMessage([&] { database->StartTransaction(); }),
            "Database AAA already has an active transaction.");
  // The refused second StartTransaction leaves the first one running, so this Commit still has a
  // transaction to end.
  database->Commit();
  EXPECT_FALSE(database->InTransaction());
}

TEST_F(DatabaseTest, ARolledBackTransactionLeavesTheTableAsItWas) {
  CreateBooks(NumberedBooks(2));
  auto database = Database();
  auto table = std::make_unique<TKuraTable>();
  table->SetDatabaseName("AAA");
  table->SetTableName("books");
  table->Open();
  // The transaction is started on `database`, so it covers the table's writes just because the
  // table attached to this very component by name.
  EXPECT_EQ(table->Database(), database.get());
  database->StartTransaction();
  table->Append();
  table->FieldByName("Code")->SetAsInteger(9);
  table->Post();
  // The posted record is counted before any commit: 2 books plus code 9 make 3. After the rollback
  // and a Refresh the count is 2 again.
  EXPECT_EQ(table->RecordCount(), 3);
  database->Rollback();
  table->Refresh();
  EXPECT_EQ(table->RecordCount(), 2);
  // Disconnecting closes the datasets first.
  database->Close();
  EXPECT_FALSE(table->Active());
  EXPECT_EQ(database->DataSetCount(), 0);
}

TEST_F(DatabaseTest, SharedHandlesOutliveTheBorrowerClosingFirst) {
  CreateBooks(NumberedBooks(3));
  auto lender = Database("AAA", true);
  auto borrower = Database("AAA", true);
  // The order of opening decides the roles: the first to open holds the directory, the second
  // takes over the same handle.
  lender->Open();
  borrower->Open();
  EXPECT_EQ(borrower->Handle(), lender->Handle());
  EXPECT_TRUE(borrower->BorrowedHandle());
  auto table = std::make_unique<TKuraTable>();
  table->SetDatabaseName("AAA");
  table->SetTableName("books");
  table->Open();
  // With both open under one name the table belongs to the lender, so closing the borrower must
  // leave it active and able to move on to code 2.
  EXPECT_EQ(table->Database(), lender.get());
  borrower->Close();
  EXPECT_TRUE(table->Active());
  table->Next();
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 2);
  // The lender closing first hands the directory to the borrower.
  borrower->Open();
  // The table is closed first because closing its database would close it too; what remains is the
  // handover of the handle alone.
  table->Close();
  lender->Close();
  ASSERT_TRUE(borrower->Connected());
  EXPECT_FALSE(borrower->BorrowedHandle());
  auto again = std::make_unique<TKuraTable>();
  again->SetDatabaseName("AAA");
  again->SetTableName("books");
  again->Open();
  EXPECT_EQ(again->RecordCount(), 3);
}

TEST_F(DatabaseTest, ATemporaryDatabaseGoesWithItsLastDatasetUnlessKept) {
  // With connections kept, the temporary database would stay in the session after its last table
  // closes.
  DefaultSession().SetKeepConnections(false);
  CreateBooks(NumberedBooks(1));
  auto table = Table();
  table->Open();
  TKuraDatabase* temporary = table->Database();
  ASSERT_TRUE(temporary->Temporary());
  EXPECT_EQ(DefaultSession().FindDatabase(FolderPath()), temporary);
  table->Close();
  // The session is asked by name instead of reading `temporary`, whose object may be gone once the
  // table has closed.
  EXPECT_EQ(DefaultSession().FindDatabase(FolderPath()), nullptr);
}

TEST_F(DatabaseTest, TheDataModuleOpensItsThreeFoldersThroughItsSession) {
  auto data_module = std::make_unique<platform::TComponent>();
  data_module->SetName("DM");
  // Session, databases and tables are created with data_module as their owner, which is why
  // nothing here deletes them.
  auto* session = new TKuraSession(data_module.get());
  session->SetSessionName("BBB");
  session->SetSessionType(stLocal);
  session->SetPrivateDir(FolderPath());
  session->SetLockProtocol(lpPessimistic);
  session->SetLockRetryCount(15);
  session->SetLockWaitTime(100);
  session->SetProgressSteps(20);
  const std::string folders[] = {"data", "work", "program"};
  const std::string names[] = {"AAA", "WWW", "HM"};
  std::vector<TKuraDatabase*> databases;
  for (int i = 0; i < 3; ++i) {
    std::filesystem::create_directory(File(folders[i]));
    auto* database = new TKuraDatabase(data_module.get());
    // The session is named before the database, because database names are checked within their
    // session.
    database->SetSessionName("BBB");
    database->SetDatabaseName(names[i]);
    database->SetDirectory(File(folders[i]));
    databases.push_back(database);
  }
  for (int i = 0; i < 3; ++i) {
    auto* table = new TKuraTable(data_module.get());
    table->SetSessionName("BBB");
    table->SetDatabaseName(names[i]);
    table->SetTableName("head");
    table->FieldDefs().Add("Code", platform::ftInteger);
    table->CreateTable();
    // No database or session is opened explicitly; using the table brings up both. All three
    // tables are called "head", so the file check proves that each name leads to its own folder,
    // such as "AAA" to data/head.DAT.
    table->Open();
    EXPECT_EQ(table->Database(), databases[i]);
    EXPECT_TRUE(std::filesystem::exists(File(folders[i] + "/head.DAT")));
  }
  EXPECT_TRUE(session->Active());
  EXPECT_EQ(session->DatabaseCount(), 3);
  EXPECT_EQ(session->EngineSession()->LockRetryCount(), 15);
  // Closing the session closes the databases and their tables.
  session->SetActive(false);
  // Closing disconnects the components without destroying them, so the collected pointers can
  // still be asked.
  for (TKuraDatabase* database : databases) EXPECT_FALSE(database->Connected());
}

}  // namespace
}  // namespace kura
