#pragma once
// A table's layout as data: its columns in table order, its primary key and
// its secondary indexes. The folders' creation scripts are written from these
// layouts, the upgrade reads the older versions it starts from, and the tests
// compare what the engine made against them. Names are UTF-8 here and reach
// the engine as CP932.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace app {

// The SQL dialect's column types. CHARACTER and VARCHAR make the same stored
// text of n characters; the scripts keep the word each table was made with.
// AUTOINC numbers the rows as they are appended; MEMO is a text of any
// length kept in the table's BLOB file.
enum class TColumnType { Character, Varchar, Integer, Smallint, Money, Float, Date, Boolean, AutoInc, Memo };

struct TColumn {
  std::string Name;
  TColumnType Type = TColumnType::Integer;
  int Size = 0;  // characters of a text; 0 for the other types
};

using TColumns = std::vector<TColumn>;

struct TIndexLayout {
  std::string Name;
  std::vector<std::string> Columns;
};

struct TTableLayout {
  std::string Name;
  TColumns Columns;
  std::vector<std::string> PrimaryKey;  // empty: a single-row table without a key
  bool CompressFull = false;
  std::vector<TIndexLayout> Indexes;

  // The column named `name`; throws std::out_of_range when there is none.
  const TColumn& Column(const std::string& name) const;
  // This layout under another table name.
  TTableLayout Named(const std::string& name) const;
  // This layout without the columns `names` (and without the indexes that
  // read one of them).
  TTableLayout Without(const std::vector<std::string>& names) const;
  // This layout with the text column `name` of `size` characters.
  TTableLayout Resized(const std::string& name, int size) const;
  // This layout without its secondary indexes named `names`.
  TTableLayout WithoutIndexes(const std::vector<std::string>& names) const;
};

// The layout named `name` among `layouts` (without regard to case); throws
// std::out_of_range when none is.
const TTableLayout& FindLayout(const std::vector<TTableLayout>& layouts, const std::string& name);

// How the number of a numbered column is written: "PM1", "A01", "部門１".
enum class TNumbering { Plain, TwoDigits, FullWidth };

// Columns `stem` first..last of one type ("PM1" to "PM5").
TColumns Numbered(const std::string& stem, int first, int last, TColumnType type, int size = 0,
                  TNumbering numbering = TNumbering::Plain);
// Runs of columns one after the other.
TColumns Joined(std::initializer_list<TColumns> runs);

// "CREATE TABLE IF NOT EXISTS" for `layout`, followed by one
// "CREATE INDEX IF NOT EXISTS" per secondary index, each ended by ";". UTF-8.
std::string CreateStatements(const TTableLayout& layout);
// The same without "IF NOT EXISTS": for a scratch table made anew after its
// predecessor was dropped, where a table still there is a fault to report
// rather than one to fill in its old layout. UTF-8.
std::string FreshCreateStatements(const TTableLayout& layout);
// The statements of every layout in order, as one script. CP932.
platform::Cp932String CreateScript(const std::vector<TTableLayout>& layouts);

// The type as a script writes it: "CHARACTER(40)", "SMALLINT" ...
std::string ColumnTypeText(const TColumn& column);

}  // namespace app
