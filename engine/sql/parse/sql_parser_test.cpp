// The parser against a golden table: each SQL text gives a dump of the
// parsed model, or "! " and the exact message of the SQL error.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/sql_model.h"
#include "engine/sql/testing/sql_model_dump.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// Feeds SQL texts to TQueryStatement::Parse and checks the model it builds or the error it raises.
// The bulk of the checking is a table of pairs: ParseToText turns a row's text into one string,
// either a dump or "! " plus a message, and GoldenTable compares that with the expected string.
// The later tests cover what such a string can't show: the full what() text, a password kept out
// of errors, depth and length bounds, and the parameter marker list. Parses start from a fresh
// statement, except where reuse after a failure is itself the point.
struct TSqlGoldenCase {
  // Written as a raw string, so quotes and backslashes reach the parser as they stand: Data\t is a
  // folder separator and the letter t, not a tab. The literal ends at the first )" sequence, so a
  // text that contains those two characters in a row needs a raw string with its own delimiter. An
  // empty text is a valid case and expects the message about the missing statement keyword.
  std::string_view sql;       // UTF-8, converted to CP932
  // Compared as a whole, so the order of the parts matters as much as their content. Parts are
  // separated by "; " and queries by " || ", and qN is the position of a query in the dump,
  // counted from zero. For WHERE a IN (SELECT b ... UNION SELECT c ...) AND b NOT IN (SELECT d
  // ...), the main query is q0, the select of b is q1 and carries "union q2", the select of c is
  // q2 and the select of d is q3.
  std::string_view expected;  // UTF-8
};

// Rows don't depend on each other, so they can be added or moved freely. Several come in pairs
// that fix a limit from both sides: DECIMAL(10, 4) is accepted and DECIMAL(10, 5) is refused.
// Character fields dump a size one above the declared length, so VARCHAR(40) gives size41 and
// CHAR(5) gives size6. An ORDER BY written after the last UNION part shows up on the first query,
// as in "order #1; union q1". Extended predicates such as LIKE pass in WHERE but are refused in
// HAVING and in an UPDATE value.
const TSqlGoldenCase kSqlGoldenCases[] = {
    {R"(select a from t)",
     R"(SELECT; col a as a; from t)"},
    {R"(SELECT A FROM T)",
     R"(SELECT; col A as A; from T)"},
    {R"(SELECT * FROM t)",
     R"(SELECT; select-all; col *; from t)"},
    {R"(SELECT *, a FROM t)",
     R"(SELECT; col *; col a as a; from t)"},
    {R"(SELECT t.* FROM t)",
     R"(SELECT; col t.*; from t)"},
    {R"(SELECT a b FROM t)",
     R"(SELECT; col a as b (alias); from t)"},
    {R"(SELECT a x.y FROM t)",
     R"(SELECT; col a as y (alias); from t)"},
    {R"(SELECT a AS 'Total Amount', b "Other" FROM t)",
     R"(SELECT; col a as Total Amount (alias); col b as Other (alias); from t)"},
    {R"(SELECT a FROM 5)",
     R"(! Table name expected after FROM keyword, instead found '5')"},
    {R"(SELECT a FROM [Order] o WHERE o.a = 1)",
     R"(SELECT; col a as a; from Order o; where (= o.a 1))"},
    {R"(SELECT a FROM Order)",
     R"(SELECT; col a as a; from Order)"},
    {R"(SELECT a FROM t ORDER BY a)",
     R"(SELECT; col a as a; from t; order a)"},
    {R"(SELECT a FROM 'Order' ORDER BY 1 DESC, b ASC NOCASE)",
     R"(SELECT; col a as a; from Order; order #1 desc; order b; order-nocase)"},
    {R"(SELECT a FROM t FULL)",
     R"(SELECT; col a as a; from t FULL)"},
    {R"(SELECT a FROM a JOIN b ON a.k = b.k FULL JOIN c ON c.k = a.k)",
     R"(! Full outer joins are currently not supported in SQL SELECT statements)"},
    {R"(SELECT * FROM (a JOIN b ON a.k = b.k))",
     R"(SELECT; select-all; multi; col *; from a; from b; join1 b on (= a.k b.k))"},
    {R"(SELECT * FROM (a JOIN b ON a.k = b.k)",
     R"(! Mismatched join parentheses)"},
    {R"(SELECT * FROM (a))",
     R"(! End of SELECT statement expected, instead found ')')"},
    {R"(SELECT * FROM (a)",
     R"(SELECT; select-all; col *; from a)"},
    {R"(SELECT * FROM ((a JOIN b ON a.k = b.k) LEFT OUTER JOIN c ON c.k = b.k))",
     R"(SELECT; select-all; multi; col *; from a; from b; from c; join1 b on (= a.k b.k); join2 c on (= c.k b.k))"},
    {R"(SELECT * FROM a INNER JOIN b ON a.k = b.k RIGHT JOIN c x ON x.k = b.k)",
     R"(SELECT; select-all; multi; col *; from a; from b; from c x; join1 b on (= a.k b.k); join3 x on (= x.k b.k))"},
    {R"(SELECT * FROM a INNER b)",
     R"(! JOIN keyword expected after INNER keyword, instead found 'b')"},
    {R"(SELECT * FROM a LEFT OUTER b)",
     R"(! JOIN keyword expected after LEFT or OUTER keyword, instead found 'b')"},
    {R"(SELECT * FROM a JOIN b)",
     R"(! ON keyword expected in JOIN clause, instead found '')"},
    {R"(SELECT * FROM a, b WHERE a.k = b.k)",
     R"(SELECT; select-all; multi; col *; from a; from b; where (= a.k b.k))"},
    {R"(SELECT * FROM t a, u A)",
     R"(! Duplicate table correlation name 'A' found in source tables)"},
    {R"(SELECT * FROM t, t)",
     R"(! Duplicate table correlation name 't' found in source tables)"},
    {R"(SELECT a FROM t ORDER BY a UNION SELECT a FROM u)",
     R"(! You cannot use an ORDER BY clause within a UNIONed query)"},
    {R"(SELECT a FROM t UNION SELECT a FROM u ORDER BY 1)",
     R"(SELECT; col a as a; from t; order #1; union q1 || SELECT; union-part; col a as a; from u)"},
    {R"(SELECT a FROM t UNION ALL SELECT a FROM u UNION SELECT a FROM v TOP 5)",
     R"(SELECT; col a as a; from t; union-all q1 || SELECT; union-part; col a as a; from u; union q2 || SELECT; union-part; col a as a; from v; top 5)"},
    {R"(SELECT a FROM t RANGE 1 TO 5)",
     R"(! End of SELECT statement expected, instead found 'RANGE')"},
    {R"(SELECT a FROM t LANGUAGE 'ANSI Standard' SORT 'Default Order')",
     R"(SELECT; col a as a; from t; language 0; sort 0)"},
    {R"(SELECT a FROM t LANGUAGE 'Klingon')",
     R"(! Invalid language constant 'Klingon' specified after LANGUAGE keyword)"},
    {R"(SELECT a FROM t LANGUAGE 'ANSI Standard' SORT 'Nope')",
     R"(! Invalid sort constant 'Nope' specified after SORT keyword)"},
    {R"(SELECT TOP 0 a FROM t)",
     R"(! FROM keyword expected, instead found '0')"},
    {R"(SELECT a FROM t TOP 0)",
     R"(SELECT; col a as a; from t; top 0)"},
    {R"(SELECT a FROM t TOP -1)",
     R"(! Integer value expected after TOP keyword, instead found '-')"},
    {R"(SELECT a FROM t TOP x)",
     R"(! Integer value expected after TOP keyword, instead found 'x')"},
    {R"(SELECT DISTINCT a, SUM(b), COUNT(*), AVG(c), MIN(d) AS lo, MAX(e + 1) FROM t GROUP BY a, t.c HAVING SUM(b) > 10)",
     R"(SELECT; distinct; avg; computed; col a as a; col b agg1; col * agg6; col c agg5; col d agg3 as lo (alias); col  agg4 expr[MAX(e + 1)]; from t; group a; group t.c; having (> (SUM b) 10))"},
    {R"(SELECT SUM(SUM(a)) FROM t)",
     R"(! Aggregate functions cannot be nested)"},
    {R"(SELECT SUM(a) + 1 FROM t)",
     R"(! Aggregate functions cannot be used within expressions)"},
    {R"(SELECT RUNSUM(a) FROM t)",
     R"(SELECT; col a agg2; from t)"},
    {R"(SELECT a FROM t GROUP a)",
     R"(! BY keyword expected after GROUP keyword, instead found 'a')"},
    {R"(SELECT a FROM t GROUP BY 'x')",
     R"(SELECT; col a as a; from t; group x)"},
    {R"(SELECT a FROM t GROUP BY +)",
     R"(! Column name or column number expected in GROUP BY clause, instead found '+')"},
    {R"(SELECT a FROM t ORDER a)",
     R"(! BY keyword expected after ORDER keyword, instead found 'a')"},
    {R"(SELECT a FROM t ORDER BY ,)",
     R"(! Column name or column number expected in ORDER BY clause, instead found ',')"},
    {R"(SELECT a INTO r FROM t)",
     R"(SELECT; table r; col a as a; from t)"},
    {R"(SELECT a INTO Data\r FROM t)",
     R"(SELECT; table Data\r; col a as a; from t)"},
    {R"(SELECT a INTO MEMORY FROM t)",
     R"(! FROM keyword expected, instead found 't')"},
    {R"(SELECT a INTO MEMORY r FROM t)",
     R"(SELECT; memory; table r; col a as a; from t)"},
    {R"(SELECT a INTO 5 FROM t)",
     R"(! Result table name expected in INTO clause, instead found '5')"},
    {R"(SELECT a FROM t UNION SELECT a INTO r FROM u)",
     R"(! The INTO clause can only be used with the master query)"},
    {R"(SELECT a FROM t WHERE a IN (SELECT b FROM u WHERE c = ?))",
     R"(SELECT; col a as a; from t; where (IN a (SELECT)) || SELECT; sub; col b as b; from u; where (= c ?))"},
    {R"(SELECT a FROM t WHERE a IN (SELECT b INTO r FROM u))",
     R"(! The INTO clause can only be used with the master query)"},
    {R"(SELECT a FROM t WITH LOCKS)",
     R"(SELECT; locks; col a as a; from t)"},
    {R"(SELECT a FROM t WITH x)",
     R"(! LOCKS keyword expected after WITH keyword, instead found 'x')"},
    {R"(SELECT a FROM t ENCRYPTED WITH 'secret')",
     R"(SELECT; col a as a; from t; encrypted)"},
    {R"(SELECT a FROM t ENCRYPTED WITH '')",
     R"(SELECT; col a as a; from t; not-encrypted)"},
    {R"(SELECT a FROM t ENCRYPTED WITH 'secret)",
     R"(! Password expected after WITH keyword is not properly quoted)"},
    {R"(SELECT a FROM t NOJOINOPTIMIZE)",
     R"(SELECT; nojoinopt; col a as a; from t)"},
    {R"((SELECT a FROM t))",
     R"(SELECT; paren; col a as a; from t)"},
    {R"((SELECT a FROM t)",
     R"(! Right parentheses expected after SELECT statement, instead found '')"},
    {R"((INSERT INTO t VALUES (1)))",
     R"(! SELECT keyword expected, instead found 'INSERT')"},
    {R"(SELECT a FROM t;)",
     R"(SELECT; col a as a; from t)"},
    {R"(SELECT a FROM t WHERE)",
     R"(! WHERE clause is empty)"},
    {R"(SELECT a FROM t WHERE a LIKE ? AND b BETWEEN 1 AND 3 OR NOT c IS NULL)",
     R"(SELECT; col a as a; from t; where (OR (AND (LIKE a ?) (BETWEEN b 1 3)) (NOT (IS NULL c NULL))))"},
    {R"(SELECT a FROM t JOIN u ON u.x = ?)",
     R"(SELECT; multi; col a as a; from t; from u; join1 u on (= u.x ?))"},
    {R"(SELECT a FROM t HAVING a LIKE 'x')",
     R"(! Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in HAVING clause)"},
    {R"(SELECT ? FROM t)",
     R"(! Parameters are not allowed in source column expression)"},
    {R"(SELECT 科目名, 予算増減額２ AS 差 FROM 科目 k WHERE k.科目名 = '現金')",
     R"(SELECT; col 科目名 as 科目名; col 予算増減額２ as 差 (alias); from 科目 k; where (= k.科目名 '現金'))"},
    {R"(SELECT a FROM MEMORY t)",
     R"(SELECT; col a as a; from t (memory))"},
    {R"(SELECT a FROM MEMORY)",
     R"(! Table name expected after FROM keyword, instead found '')"},
    {R"(SELECT a FROM Data\t)",
     R"(SELECT; col a as a; from t in Data)"},
    {R"(SELECT a FROM Data\5)",
     R"(! Table name expected after FROM keyword, instead found '5')"},
    {R"(SELECT a FROM 'C:\data\Orders.DAT')",
     R"(SELECT; col a as a; from Orders in C:\data)"},
    {R"(SELECT a FROM 'Orders.dat')",
     R"(SELECT; col a as a; from Orders)"},
    {R"(SELECT a FROM 'Orders.txt')",
     R"(SELECT; col a as a; from Orders.txt)"},
    {R"()",
     R"(! SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found '')"},
    {R"(   /* only a comment */  )",
     R"(! SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found '')"},
    {R"(;)",
     R"(! SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found ';')"},
    {R"(SELECT a FROM t;;)",
     R"(SELECT; col a as a; from t)"},
    {R"(FOO)",
     R"(! SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found 'FOO')"},
    {R"(CREATE VIEW v)",
     R"(! TABLE, INDEX, UNIQUE, ASC, ASCENDING, DESC, DESCENDING, or NOCASE keyword expected, instead found 'VIEW')"},
    {R"(ALTER INDEX x)",
     R"(! TABLE keyword expected, instead found 'INDEX')"},
    {R"(DROP VIEW v)",
     R"(! TABLE or INDEX keyword expected, instead found 'VIEW')"},
    {R"(START WORK)",
     R"(! TRANSACTION keyword expected, instead found 'WORK')"},
    {R"(INSERT INTO t VALUES (1, 'a'))",
     R"(INSERT; from t; set * = 1; value 'a')"},
    {R"(INSERT INTO t (a, 'b') VALUES (?, ?))",
     R"(INSERT; from t; set a = ?; set b = ?)"},
    {R"(INSERT INTO t AS x VALUES (1))",
     R"(! VALUES or SELECT  keyword expected, instead found 'x')"},
    {R"(INSERT INTO t x VALUES (1))",
     R"(INSERT; from t x; set * = 1)"},
    {R"(INSERT INTO t SELECT a, b FROM u WHERE c = 1 COMMIT INTERVAL 100 FLUSH)",
     R"(INSERT; flush; interval 100; from t; insert-query q1; set * || SELECT; sub; col a as a; col b as b; from u; where (= c 1))"},
    {R"(INSERT INTO t SELECT a, b FROM u x NOAUTOINC)",
     R"(INSERT; noautoinc; from t; insert-query q1; set * || SELECT; sub; col a as a; col b as b; from u x)"},
    {R"(INSERT INTO t (SELECT a FROM u)",
     R"(INSERT; from t; insert-query q1; set * || SELECT; sub; col a as a; from u)"},
    {R"(INSERT INTO t (SELECT a FROM u))",
     R"(! End of INSERT statement expected, instead found ')')"},
    {R"(INSERT t VALUES (1))",
     R"(! INTO keyword expected, instead found 't')"},
    {R"(INSERT INTO 5 VALUES (1))",
     R"(! Table name expected after INTO clause, instead found '5')"},
    {R"(INSERT INTO MEMORY 5 VALUES (1))",
     R"(! Table name expected after INTO keyword, instead found '5')"},
    {R"(INSERT INTO t (a VALUES (1))",
     R"(! Right parentheses expected after list of table columns, instead found 'VALUES')"},
    {R"(INSERT INTO t VALUES 1)",
     R"(! Left parentheses expected after VALUES keyword, instead found '1')"},
    {R"(INSERT INTO t VALUES (1)",
     R"(! Right parentheses expected after list of values, instead found '')"},
    {R"(INSERT INTO t DEFAULT VALUES)",
     R"(! Left parentheses expected after VALUES keyword, instead found '')"},
    {R"(INSERT INTO t VALUES (1) COMMIT)",
     R"(! INTERVAL and/or FLUSH keywords expected after COMMIT keyword, instead found '')"},
    {R"(INSERT INTO t VALUES (1) COMMIT INTERVAL x)",
     R"(! Integer value expected after INTERVAL keyword, instead found 'x')"},
    {R"(INSERT INTO t VALUES (1) NOAUTOINC COMMIT FLUSH)",
     R"(INSERT; noautoinc; flush; from t; set * = 1)"},
    {R"(UPDATE t SET a = a + 1, b = ?)",
     R"(UPDATE; from t; set a = (+ a 1); set b = ?)"},
    {R"(UPDATE t SET a = b = c)",
     R"(UPDATE; from t; set a = (= b c))"},
    {R"(UPDATE t SET a = b LIKE 'x%')",
     R"(! Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in value expression)"},
    {R"(UPDATE t SET a = 1 FROM t, u WHERE t.k = u.k)",
     R"(UPDATE; multi; from t; from u; where (= t.k u.k); set a = 1)"},
    {R"(UPDATE t SET a = 1 FROM u)",
     R"(! The first source table specified in FROM clause must match the table being updated in the UPDATE statement)"},
    {R"(UPDATE t x SET a = 1 FROM t y)",
     R"(! The first source table specified in FROM clause must match the table being updated in the UPDATE statement)"},
    {R"(UPDATE t x SET a = 1 FROM t x)",
     R"(UPDATE; from t x; set a = 1)"},
    {R"(UPDATE t AS x SET x.a = 1 FROM t AS x JOIN u ON u.k = x.k WHERE u.z = 2 COMMIT INTERVAL 10 NOJOINOPTIMIZE)",
     R"(UPDATE; multi; nojoinopt; interval 10; from t x; from u; join1 u on (= u.k x.k); where (= u.z 2); set x.a = 1)"},
    {R"(UPDATE t SET a 1)",
     R"(! Assignment (=) operator expected after column name, instead found '1')"},
    {R"(UPDATE t a = 1)",
     R"(! SET keyword expected, instead found '=')"},
    {R"(UPDATE 5 SET a = 1)",
     R"(! Table name expected, instead found '5')"},
    {R"(UPDATE t SET a = 1 FROM MEMORY t)",
     R"(! The first source table specified in FROM clause must match the table being updated in the UPDATE statement)"},
    {R"(UPDATE MEMORY t SET a = 1 FROM MEMORY t)",
     R"(UPDATE; from t (memory); set a = 1)"},
    {R"(DELETE t WHERE a = 1)",
     R"(! FROM keyword expected, instead found 't')"},
    {R"(DELETE FROM t, u WHERE t.k = u.k)",
     R"(DELETE; multi; from t; from u; where (= t.k u.k))"},
    {R"(DELETE FROM t WHERE a IN (SELECT b FROM u) COMMIT FLUSH NOJOINOPTIMIZE)",
     R"(DELETE; nojoinopt; flush; from t; where (IN a (SELECT)) || SELECT; sub; col b as b; from u)"},
    {R"(START TRANSACTION)",
     R"(START TRANSACTION)"},
    {R"(START TRANSACTION x)",
     R"(! End of START TRANSACTION statement expected, instead found 'x')"},
    {R"(ROLLBACK WORK)",
     R"(ROLLBACK)"},
    {R"(COMMIT WORK FLUSH)",
     R"(COMMIT; flush)"},
    {R"(COMMIT INTERVAL 5)",
     R"(! End of COMMIT statement expected, instead found 'INTERVAL')"},
    {R"(CREATE TABLE IF NOT EXISTS Orders (No INTEGER NOT NULL, Name VARCHAR(40) DESCRIPTION 'customer' DEFAULT 'none' CHARCASE UPPER, Amount MONEY, PRIMARY KEY (No) COMPRESS FULL DESCRIPTION 'orders' USER MAJOR VERSION 2))",
     R"(CREATE TABLE; if-not-exists; table Orders; field No type6/0 size4 scale0 required; field Name type1/0 size41 scale0 desc[customer] default[none] case2; field Amount type7/21 size8 scale0; key (No) compress3; description[orders]; major 2)"},
    {R"(CREATE TABLE Orders (No INTEGER, PRIMARY KEY (No), DESCRIPTION 'x'))",
     R"(! Right parentheses expected after CREATE TABLE statement, instead found ',')"},
    {R"(CREATE TABLE t (a CHAR(5) CHARCASE UPPER NOT NULL))",
     R"(! Right parentheses expected after CREATE TABLE statement, instead found 'NOT')"},
    {R"(CREATE TABLE t (a CHAR(5) DEFAULT 'x' DESCRIPTION 'y'))",
     R"(CREATE TABLE; table t; field a type1/0 size6 scale0 default[x]; description[y])"},
    {R"(CREATE TABLE t (a INTEGER, LAST AUTOINC 5))",
     R"(! Right parentheses expected after CREATE TABLE statement, instead found '5')"},
    {R"(CREATE TABLE t (a INTEGER LAST AUTOINC 5))",
     R"(CREATE TABLE; table t; field a type6/0 size4 scale0; last-autoinc 5)"},
    {R"(CREATE TABLE t (a INTEGER LAST AUTOINC x))",
     R"(! Integer constant expected after AUTOINC keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a VARCHAR(0)))",
     R"(! Length argument must be an integer greater than 0 and less than or equal to 250 in table column)"},
    {R"(CREATE TABLE t (a VARCHAR(251)))",
     R"(! Length argument must be an integer greater than 0 and less than or equal to 250 in table column)"},
    {R"(CREATE TABLE t (a DECIMAL(10, 5)))",
     R"(! Scale argument must be an integer less than or equal to 4 but greater than or equal to 0 for the BCD data type table column)"},
    {R"(CREATE TABLE t (a DECIMAL(10, 4), b NUMERIC))",
     R"(CREATE TABLE; table t; field a type8/0 size34 scale4; field b type8/0 size34 scale0)"},
    {R"(CREATE TABLE t (a BLOB(0, 4)))",
     R"(! BLOB type argument must be an integer with a value of 1,2,3,5, or 7 in table column)"},
    {R"(CREATE TABLE t (a BLOB(0, 1), b BLOB, c MEMO, d GRAPHIC, e LONGVARBINARY))",
     R"(CREATE TABLE; table t; field a type3/22 size0 scale0; field b type3/23 size0 scale0; field c type3/22 size0 scale0; field d type3/26 size0 scale0; field e type3/23 size0 scale0)"},
    {R"(CREATE TABLE t (a SMALLINT, b WORD, c INT, d AUTOINC, e LARGEINT, f FLOAT, g BYTES(8), h DATE, i TIME, j TIMESTAMP, k BOOLEAN))",
     R"(CREATE TABLE; table t; field a type5/0 size2 scale0; field b type12/0 size2 scale0; field c type6/0 size4 scale0; field d type6/29 size4 scale0; field e type18/0 size8 scale0; field f type7/0 size8 scale0; field g type9/0 size8 scale0; field h type2/0 size4 scale0; field i type10/0 size4 scale0; field j type11/0 size8 scale0; field k type4/0 size2 scale0)"},
    {R"(CREATE TABLE t (a INTEGER DEFAULT CURRENT_DATE, b INTEGER DEFAULT -5 MIN 0 MAXIMUM +9))",
     R"(CREATE TABLE; table t; field a type6/0 size4 scale0 default[CURRENT_DATE]; field b type6/0 size4 scale0 default[-5] min[0] max[+9])"},
    {R"(CREATE TABLE t (a INTEGER DEFAULT NULL))",
     R"(! Default expression expected after DEFAULT keyword, instead found 'NULL')"},
    {R"(CREATE TABLE t (a INTEGER MIN x))",
     R"(! Minimum expression expected after MIN or MINIMUM keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a INTEGER MAX x))",
     R"(! Maximum expression expected after MAX or MAXIMUM keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a INTEGER NOT x))",
     R"(! NULL keyword expected after NOT keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a INTEGER CHARCASE x))",
     R"(! UPPER, LOWER, or NOCHANGE keyword expected after CHARCASE keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a FOO))",
     R"(! SQL data type keyword expected, instead found 'FOO' in table column)"},
    {R"(CREATE TABLE t a INTEGER)",
     R"(! Left parentheses expected before list of table columns, instead found 'a')"},
    {R"(CREATE TABLE (a INTEGER))",
     R"(! Table name expected after CREATE TABLE keywords, instead found '(')"},
    {R"(CREATE TABLE MEMORY Data\t (a INTEGER))",
     R"(CREATE TABLE; memory; table Data\t; field a type6/0 size4 scale0)"},
    {R"(CREATE TABLE t (a INTEGER, CONSTRAINT pk UNIQUE DESC NOCASE PRIMARY KEY (a) COMPRESS DUPBYTE))",
     R"(CREATE TABLE; table t; field a type6/0 size4 scale0; key (a) unique desc nocase compress1)"},
    {R"(CREATE TABLE t (a INTEGER PRIMARY (a)))",
     R"(! KEY keyword expected after PRIMARY keyword, instead found '(')"},
    {R"(CREATE TABLE t (a INTEGER UNIQUE KEY (a)))",
     R"(! PRIMARY keyword expected, instead found 'KEY')"},
    {R"(CREATE TABLE t (a INTEGER PRIMARY KEY (x.a)))",
     R"(! Invalid use of table correlation name 'x' specified in indexed columns)"},
    {R"(CREATE TABLE t (a INTEGER PRIMARY KEY a))",
     R"(! Left parentheses expected, instead found 'a')"},
    {R"(CREATE TABLE t (a INTEGER PRIMARY KEY (a COMPRESS FULL))",
     R"(! Right parentheses expected, instead found 'COMPRESS')"},
    {R"(CREATE TABLE t (a INTEGER PRIMARY KEY (a) COMPRESS SOME))",
     R"(! FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found 'SOME')"},
    {R"(CREATE TABLE t (a MEMO TEXT INDEX (a) STOP WORDS 'the a ' + 'an' SPACE CHARS ' -' INCLUDE CHARS '_'))",
     R"(CREATE TABLE; table t; field a type3/22 size0 scale0; text (a); stop-words 3)"},
    {R"(CREATE TABLE t (a MEMO TEXT (a)))",
     R"(! INDEX keyword expected after TEXT keyword, instead found '(')"},
    {R"(CREATE TABLE t (a MEMO TEXT INDEX a))",
     R"(! Left parentheses expected after TEXTINDEX keyword, instead found 'a')"},
    {R"(CREATE TABLE t (a MEMO TEXT INDEX (a))",
     R"(! Right parentheses expected after CREATE TABLE statement, instead found '')"},
    {R"(CREATE TABLE t (a MEMO TEXT INDEX (a) STOP 'x'))",
     R"(! WORDS keyword expected after STOP keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a MEMO TEXT INDEX (a) SPACE 'x'))",
     R"(! CHARS keyword expected after SPACE keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a MEMO TEXT INDEX (a) INCLUDE 'x'))",
     R"(! CHARS keyword expected after INCLUDE keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a INTEGER BLOB BLOCK SIZE 1024 LANGUAGE 'ANSI Standard' ENCRYPTED WITH 'pw' USER MINOR VERSION 3 USER MAJOR VERSION 4 LAST AUTOINC 100))",
     R"(CREATE TABLE; table t; language 0; encrypted; field a type6/0 size4 scale0; blob-block 1024; major 4; minor 3; last-autoinc 100)"},
    {R"(CREATE TABLE t (a INTEGER BLOB SIZE 1))",
     R"(! BLOCK keyword expected after BLOB keyword, instead found 'SIZE')"},
    {R"(CREATE TABLE t (a INTEGER BLOB BLOCK 1))",
     R"(! SIZE keyword expected after BLOCK keyword, instead found '1')"},
    {R"(CREATE TABLE t (a INTEGER BLOB BLOCK SIZE x))",
     R"(! Integer value expected after SIZE keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a INTEGER USER x))",
     R"(! MAJOR or MINOR keyword expected after USER keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a INTEGER USER MAJOR 1))",
     R"(! VERSION keyword expected after MAJOR keyword, instead found '1')"},
    {R"(CREATE TABLE t (a INTEGER USER MINOR 1))",
     R"(! VERSION keyword expected after MINOR keyword, instead found '1')"},
    {R"(CREATE TABLE t (a INTEGER USER MAJOR VERSION x))",
     R"(! Integer value expected after VERSION keyword, instead found 'x')"},
    {R"(CREATE TABLE t (a INTEGER LAST 5))",
     R"(! AUTOINC keyword expected after LAST keyword, instead found '5')"},
    {R"(CREATE TABLE t (a INTEGER ENCRYPTED 'pw'))",
     R"(! WITH keyword expected after ENCRYPTED keyword, instead found 'pw')"},
    {R"(CREATE TABLE t (a INTEGER ENCRYPTED WITH 'pw))",
     R"(! Password expected after WITH keyword is not properly quoted)"},
    {R"(CREATE TABLE IF EXISTS t (a INTEGER))",
     R"(! NOT keyword expected after IF keyword, instead found 'EXISTS')"},
    {R"(CREATE TABLE IF NOT t (a INTEGER))",
     R"(! EXISTS keyword expected after NOT keyword, instead found 't')"},
    {R"(CREATE TABLE 科目 (科目名 VARCHAR(40), 予算増減額２ MONEY, PRIMARY KEY (科目名)))",
     R"(CREATE TABLE; table 科目; field 科目名 type1/0 size41 scale0; field 予算増減額２ type7/21 size8 scale0; key (科目名))"},
    {R"(CREATE UNIQUE NOCASE INDEX ByName ON Orders (Name) COMPRESS DUPBYTE)",
     R"(CREATE INDEX; table Orders; key ByName (Name) unique nocase compress1)"},
    {R"(CREATE INDEX IF NOT EXISTS ByName ON Orders (Name, 'No'))",
     R"(CREATE INDEX; if-not-exists; table Orders; key ByName (Name,No))"},
    {R"(CREATE INDEX ByName ON Orders (o.Name))",
     R"(! Invalid use of table correlation name 'o' specified in indexed columns)"},
    {R"(CREATE INDEX ON Orders (Name))",
     R"(! ON keyword expected after index name, instead found 'Orders')"},
    {R"(CREATE INDEX ByName Orders (Name))",
     R"(! ON keyword expected after index name, instead found 'Orders')"},
    {R"(CREATE INDEX ByName ON (Name))",
     R"(! Table name expected after ON keyword, instead found '(')"},
    {R"(CREATE DESC X ByName ON t (a))",
     R"(! INDEX keyword expected, instead found 'X')"},
    {R"(ALTER TABLE Orders ADD COLUMN Note MEMO AT 2, REDEFINE Name Title VARCHAR(60), DROP Amount, DROP PRIMARY KEY, ADD PRIMARY KEY (No))",
     R"(ALTER TABLE; table Orders; add Note type3/22 size0 scale0 at2; redefine Name -> Title type1/0 size61 scale0; drop Amount; key (); key (No) add)"},
    {R"(ALTER TABLE Orders ADD x INTEGER, y INTEGER)",
     R"(! End of ALTER TABLE statement expected, instead found 'y')"},
    {R"(ALTER TABLE Orders DESCRIPTION 'new' NOBACKUP)",
     R"(ALTER TABLE; nobackup; table Orders; description[new])"},
    {R"(ALTER TABLE Orders ADD x INTEGER AT 1 DESCRIPTION 'd' NOT NULL DEFAULT 0 MIN 0 MAX 9 CHARCASE NOCHANGE)",
     R"(ALTER TABLE; table Orders; add x type6/0 size4 scale0 at1 desc[d] required default[0] min[0] max[9] case0)"},
    {R"(ALTER TABLE Orders REDEFINE x AT 99)",
     R"(ALTER TABLE; table Orders; redefine x at99)"},
    {R"(ALTER TABLE Orders REDEFINE x VARCHAR(10) AT 2)",
     R"(ALTER TABLE; table Orders; redefine x type1/0 size11 scale0 at2)"},
    {R"(ALTER TABLE Orders ADD x INTEGER AT y)",
     R"(! Integer value expected after AT keyword, instead found 'y')"},
    {R"(ALTER TABLE Orders ADD x)",
     R"(! SQL data type keyword expected, instead found '' in table column)"},
    {R"(ALTER TABLE Orders REDEFINE CONSTRAINT k PRIMARY KEY (a, b))",
     R"(ALTER TABLE; table Orders; key (a,b) redefine)"},
    {R"(ALTER TABLE Orders DROP CONSTRAINT k PRIMARY KEY)",
     R"(ALTER TABLE; table Orders; key ())"},
    {R"(ALTER TABLE Orders DROP CONSTRAINT k KEY)",
     R"(! PRIMARY keyword expected, instead found 'KEY')"},
    {R"(ALTER TABLE Orders DROP PRIMARY x)",
     R"(! KEY keyword expected after PRIMARY keyword, instead found 'x')"},
    {R"(ALTER TABLE 5 ADD x INTEGER)",
     R"(! Table name expected after ALTER TABLE keywords, instead found '5')"},
    {R"(ALTER TABLE Orders ADD x INTEGER, RENAME y)",
     R"(! End of ALTER TABLE statement expected, instead found 'RENAME')"},
    {R"(DROP TABLE IF EXISTS Orders)",
     R"(DROP TABLE; if-exists; table Orders)"},
    {R"(DROP TABLE IF Orders)",
     R"(! EXISTS keyword expected after IF keyword, instead found 'Orders')"},
    {R"(DROP TABLE MEMORY Orders)",
     R"(DROP TABLE; memory; table Orders)"},
    {R"(DROP TABLE 5)",
     R"(! Table name expected after DROP TABLE keywords, instead found '5')"},
    {R"(DROP INDEX Orders.ByName)",
     R"(DROP INDEX; table Orders; index ByName)"},
    {R"(DROP INDEX Data\Orders.ByName)",
     R"(DROP INDEX; table Data\Orders; index ByName)"},
    {R"(DROP INDEX IF EXISTS MEMORY Orders.ByName)",
     R"(DROP INDEX; memory; if-exists; table Orders; index ByName)"},
    {R"(DROP INDEX 5)",
     R"(! Table name expected after DROP INDEX keywords, instead found '5')"},
    {R"(DROP INDEX Data\5)",
     R"(! Table name expected after DROP INDEX keywords, instead found '5')"},
    {R"(SELECT Order, [Select], "From" FROM Select WHERE Where = 1)",
     R"(SELECT; computed; col Order as Order; col Select as Select; col  expr["From"]; from Select; where (= Where 1))"},
    {R"(SELECT a FROM t "Order" ORDER BY a)",
     R"(SELECT; col a as a; from t Order; order a)"},
    {R"(SELECT a FROM u WHERE a IN (SELECT b FROM v UNION SELECT c FROM w) AND b NOT IN (SELECT d FROM x))",
     R"(SELECT; col a as a; from u; where (AND (IN a (SELECT)) (NOT IN b (SELECT))) || SELECT; sub; col b as b; from v; union q2 || SELECT; union-part; col c as c; from w || SELECT; sub; col d as d; from x)"},
    {R"(INSERT INTO t SELECT a FROM u COMMIT INTERVAL 5)",
     R"(INSERT; interval 5; from t; insert-query q1; set * || SELECT; sub; col a as a; from u)"},
    {R"(INSERT INTO t SELECT a FROM u NOAUTOINC)",
     R"(INSERT; noautoinc; from t; insert-query q1; set * || SELECT; sub; col a as a; from u)"},
    {R"(SELECT a FROM t WHERE a IN (SELECT b FROM u NOAUTOINC))",
     R"(SELECT; col a as a; from t; where (IN a (SELECT)) || SELECT; sub; col b as b; from u NOAUTOINC)"},
    {R"(SELECT a FROM t; SELECT b FROM u)",
     R"(SELECT; col a as a; from t)"},
};

// Holds no data of its own, so tests can't affect each other through it. ParseToText is protected
// because TEST_F makes each test a class derived from this one. It suits tests that need just the
// dump or the message; those that look at what(), Params or the number of queries build their own
// statement.
class SqlParserTest : public testing::CursorTableTest {
 protected:
  // The dump of the parsed text, or "! " and the error's message.
  std::string ParseToText(std::string_view utf8) {
    // A new statement for each text keeps queries, flags and markers of one row out of the next.
    // It is declared outside the try block, so it is still alive while the handler runs and is
    // destroyed when the function returns, whichever way the parse went.
    TQueryStatement statement(&Directory());
    try {
      // The parser works on CP932 bytes, where the second byte of a two-byte character may equal
      // an ASCII character. The column name 予算増減額２ tests this: 予 is the bytes 97 5C, and 5C alone
      // is the backslash that separates a folder from a table name in Data\t. A parser that looked
      // at single bytes would split the name there. Passing the UTF-8 text straight in would lose
      // that check.
      statement.Parse(platform::Utf8ToCp932(utf8));
      // Converting back lets the expected strings stay in UTF-8 and keeps failure output readable.
      // The dump is made inside the try block, so an EKuraEngineError raised while dumping also
      // comes back as a "! " string. An exception of another type is not caught here and fails the
      // test.
      return platform::Cp932ToUtf8(testing::DumpStatement(statement));
    } catch (const EKuraEngineError& e) {
      // The code is checked here because the returned string carries just the message, so each row
      // that expects an error also requires KURA_SQLPARSE. It has to be an EXPECT: the ASSERT
      // macros return without a value and don't compile in a function that returns a string. It
      // also lets the message comparison go ahead after a wrong code.
      EXPECT_EQ(e.ErrorCode, KURA_SQLPARSE);
      // Message is the bare text, without the "SQL error - " that what() puts before it. The "! "
      // mark keeps the two outcomes apart: a text that parses when it should fail yields a dump
      // such as "SELECT; ...", which can't match a row that expects an error.
      return "! " + platform::Cp932ToUtf8(e.Message);
    }
  }
};

// All rows run in one test, and a mismatch doesn't stop the loop, so a single run lists every row
// that a parser change has altered.
TEST_F(SqlParserTest, GoldenTable) {
  for (const TSqlGoldenCase& c : kSqlGoldenCases) {
    // The SQL text is added to the failure output because the rows have no names or numbers, and
    // the dump alone often fits several of them. "SELECT; col a as a; from t", for one, is the
    // result for a plain select, for one with a trailing semicolon and for one followed by a
    // second statement.
    EXPECT_EQ(ParseToText(c.sql), c.expected) << c.sql;
  }
}

// Covers the text a caller sees through what(), which the golden table leaves out because it
// compares Message. It ties the two together: the same wording as in the table, with "SQL error -
// " in front.
TEST_F(SqlParserTest, ErrorTextReadsSqlError) {
  TQueryStatement statement(&Directory());
  try {
    // The misspelt FORM is not the word reported. A name after a column is read as its alias, as
    // in the row SELECT a b FROM t, so FORM becomes the alias of a. The next word, t, stands where
    // FROM must be, and the message names it. The text is plain ASCII, which has the same bytes in
    // CP932, so it needs no conversion.
    statement.Parse("SELECT a FORM t");
    // FAIL records the failure and leaves the test. Without it, a text that parsed would skip the
    // handler and the test would pass with nothing checked.
    FAIL() << "parsed";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_SQLPARSE);
    // Searches for the wording instead of comparing the whole string, so what() may hold more text
    // before or after it. The full string is printed on failure to show what was there instead.
    EXPECT_NE(std::string(e.what()).find("SQL error - FROM keyword expected, instead found 't'"),
              std::string::npos)
        << e.what();
  }
}

// A table password written in the text must not reach an error text,
// whatever goes wrong around it.
TEST_F(SqlParserTest, PasswordNeverInErrorText) {
  // Syntax errors usually repeat the word they stopped at, as in "instead found 'x'", so a
  // password that is itself the unexpected word could end up in the message. The texts put it in
  // different spots: in an unclosed single quote, double quote or bracket, without quotes, and
  // correctly quoted with the error just after it. CREATE, ALTER and SELECT INTO are all covered,
  // as each accepts the ENCRYPTED clause. A new clause that takes a password belongs in this list
  // too.
  const std::string_view texts[] = {
      "CREATE TABLE t (a INTEGER ENCRYPTED WITH 'Hunter2)",
      "CREATE TABLE t (a INTEGER ENCRYPTED WITH 'Hunter2' x)",
      "CREATE TABLE t (a INTEGER ENCRYPTED WITH Hunter2 USER MAJOR VERSION x)",
      "SELECT a INTO r FROM t ENCRYPTED WITH 'Hunter2' RANGE",
      "SELECT a INTO r FROM t ENCRYPTED WITH \"Hunter2",
      "ALTER TABLE t ENCRYPTED WITH [Hunter2",
  };
  for (const std::string_view text : texts) {
    // Built anew for each text, so a password remembered from an earlier parse can't be the reason
    // a later text fails the check.
    TQueryStatement statement(&Directory());
    try {
      statement.Parse(text);
      // Each text here is meant to be refused, since without an error there is no message to
      // search. ADD_FAILURE is used instead of FAIL because it doesn't return, so the remaining
      // texts are still tried.
      ADD_FAILURE() << "parsed: " << text;
    } catch (const EKuraEngineError& e) {
      // Both strings are searched because they are different texts: what() adds wording around
      // Message, and a password could enter either one. The error code is left unchecked, as the
      // rule holds for whichever engine error is raised.
      EXPECT_EQ(std::string(e.what()).find("Hunter2"), std::string::npos) << e.what();
      EXPECT_EQ(e.Message.find("Hunter2"), std::string::npos) << e.Message;
    }
  }
}

// Sub-selects nest and UNION parts chain only so far: past the bound the
// text is refused with an SQL error, long before the parser or the engine
// could run out of stack, files or memory.
TEST_F(SqlParserTest, NestingOfSubSelectsAndUnionChainsIsBounded) {
  // Builds a text with the given number of sub-selects inside one another, so it holds levels + 1
  // SELECTs. nested(1) is "SELECT a FROM t WHERE a IN (SELECT a FROM t)". Each opening parenthesis
  // gets its closing one, so the text is valid SQL at any depth and depth alone can be the reason
  // for refusing it.
  const auto nested = [](int levels) {
    std::string sql;
    for (int i = 0; i < levels; ++i) sql += "SELECT a FROM t WHERE a IN (";
    // The round brackets matter: with braces, std::string would take the count and the character
    // as a list of two characters. The cast matches the unsigned count that the constructor takes.
    return sql + "SELECT a FROM t" + std::string(static_cast<std::size_t>(levels), ')');
  };
  // Builds one select followed by the given number of UNION parts, so it holds unions + 1 SELECTs,
  // side by side rather than nested.
  const auto chain = [](int unions) {
    std::string sql = "SELECT a FROM t";
    // UNION ALL at even positions and plain UNION at odd ones, so the bound is shown to count both
    // forms together. chain(2) gives "SELECT a FROM t UNION ALL SELECT a FROM t UNION SELECT a
    // FROM t". With one form alone, a parser that kept a separate count for each would go
    // unnoticed.
    for (int i = 0; i < unions; ++i) sql += i % 2 == 0 ? " UNION ALL SELECT a FROM t" : " UNION SELECT a FROM t";
    return sql;
  };
  // Reduces a parse to a short string, so that accepted and refused texts can be compared in the
  // same way. It takes the text without conversion, as the generated SQL is pure ASCII.
  const auto parse = [&](const std::string& sql) -> std::string {
    TQueryStatement statement(&Directory());
    try {
      statement.Parse(sql);
      // Queries holds the main select together with its sub-selects and UNION parts, so the count
      // proves that the whole text was parsed and nothing was dropped near the bound.
      return std::to_string(statement.Queries.size()) + " queries";
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_SQLPARSE);
      // Cuts the message before the first " in ", so the tests don't depend on what follows it. If
      // " in " is absent, find returns npos and substr(0, npos) keeps the whole message.
      return e.Message.substr(0, e.Message.find(" in "));
    }
  };
  // The deepest text accepted: 63 sub-selects plus the outermost select make 64 queries. One level
  // more, in the next check, is refused, which fixes the bound exactly.
  EXPECT_EQ(parse(nested(63)), "64 queries");
  EXPECT_EQ(parse(nested(64)), "Expression nested too deeply");
  // Far past the bound, the message must be the same as one level past it. This shows that the
  // parser stops at the bound and doesn't first descend through all 6000 levels.
  EXPECT_EQ(parse(nested(6000)), "Expression nested too deeply");
  // The bound counts the UNION parts after the first select, not the selects themselves. So 256 of
  // them are accepted and give 257 queries, and the 257th is refused.
  EXPECT_EQ(parse(chain(256)), "257 queries");
  EXPECT_EQ(parse(chain(257)), "More than 256 UNION parts");
  // A long chain has to end in the same error as one that is a single part too long, so its cost
  // stays tied to the bound and not to the length of the text.
  EXPECT_EQ(parse(chain(30000)), "More than 256 UNION parts");
  // A chain inside a sub-select counts its own parts.
  EXPECT_EQ(parse("SELECT a FROM t WHERE a IN (" + chain(256) + ")"), "258 queries");
}

TEST_F(SqlParserTest, ParameterMarkersInTextOrder) {
  // One statement serves both parses in this test. The second one fails after the first succeeded,
  // which shows that markers from an earlier success are cleared as well.
  TQueryStatement statement(&Directory());
  // One marker sits in the ON condition, one in the outer WHERE and one inside the sub-select. All
  // three must reach the single list on the statement, though the last belongs to a different
  // query from the other two.
  statement.Parse("SELECT a FROM t JOIN u ON u.k = ? WHERE a = ? AND b IN (SELECT c FROM v WHERE d = ?)");
  // An ASSERT, so a wrong count ends the test here instead of going on to markers that aren't the
  // expected ones.
  ASSERT_EQ(statement.Params.size(), 3u);
  // The list holds plain pointers to tokens inside the parsed expression trees. They are good
  // until the statement is parsed again, so a caller must not keep them across a second Parse.
  for (TExpToken* marker : statement.Params) EXPECT_EQ(marker->IsParameter, 1);
  // A failed parse drops the markers of the trees it freed.
  EXPECT_NE(RaisedCode([&] { statement.Parse("SELECT a FROM t WHERE a = ? AND"); }), 0);
  // The failing text breaks off after AND, when its own marker has already been read. The list
  // must therefore lose both that marker and the three from the first parse; one left behind would
  // point to a freed token.
  EXPECT_TRUE(statement.Params.empty());
}

}  // namespace
}  // namespace kura
