#!/usr/bin/env python3
"""Differential test of the SQL engine against SQLite.

Generates a few tables of ASCII data (with NULLs, duplicates and ties) and
several hundred SELECTs and data-change scripts, runs each through
tests/tools/sql_run and through SQLite (Python's sqlite3 module), and compares
the rows: in order where ORDER BY orders every column, else as multisets.

Only the subset where the two dialects agree is generated. Where they differ
(written down with the dialects' words):
- NULL logic: SQLite takes every comparison with NULL as unknown; our
  expression language takes a NULL value as different from every constant,
  so NULL <> 3 is true in ours and unknown in SQLite, and NOT of a condition
  on a NULL value differs the same way; and two NULLs compare equal in ours
  (a join of NULL to NULL matches), unknown in SQLite. <> and NOT are only
  put on columns that hold no NULLs, and no join compares two columns that
  both hold NULLs.
- Empty text: our engine stores '' as NULL, so no data or constant is ''.
- TOP: our TOP n has no SQLite form (SQLite writes LIMIT n); not generated.
- Case in LIKE: SQLite's LIKE ignores the case of ASCII letters, ours does
  not; data and patterns are lower case only.
- HAVING: ours tests only aggregates that the select list computes ("Expression
  in HAVING clause not found in source columns" otherwise), SQLite any
  aggregate, and no "*" (so no COUNT(*)); a HAVING is generated on the
  selected aggregate only, never on COUNT(*).

  sql_differential.py --sql-run PATH [--seed N] [--queries N]
A fixed seed runs in CI; give another with --seed.
"""

import argparse
import json
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile

WORDS = ["ant", "bee", "cat", "dog", "eel", "fox", "gnu", "hen"]


def make_data(rng):
    t1 = []
    for i in range(1, 41):
        t1.append((i, rng.choice(["a", "b", "c", None]), rng.choice([None, 1, 2, 3, 5, 8, 13, 21]),
                   rng.choice(WORDS + [None])))
    t2 = []
    for i in range(1, 61):
        t2.append((i, rng.choice(list(range(1, 45)) + [None]), rng.choice([None, 10, 20, 30, 40, 50])))
    t3 = [(w[:2], w) for w in WORDS[:5]] + [("zz", "zebra"), ("aa", "ant")]
    return t1, t2, t3


def literal(v):
    if v is None:
        return "NULL"
    if isinstance(v, str):
        return "'" + v + "'"
    return str(v)


def setup_script(data):
    t1, t2, t3 = data
    lines = [
        "CREATE TABLE t1 (id INTEGER, grp VARCHAR(5), val INTEGER, name VARCHAR(10))",
        "CREATE TABLE t2 (id INTEGER, t1id INTEGER, amt INTEGER)",
        "CREATE TABLE t3 (code VARCHAR(5), label VARCHAR(10))",
    ]
    for table, rows in (("t1", t1), ("t2", t2), ("t3", t3)):
        for row in rows:
            lines.append("INSERT INTO %s VALUES (%s)" % (table, ", ".join(literal(v) for v in row)))
    return lines


def condition(rng, columns, nullable, depth=0):
    col = rng.choice(columns)
    kind = rng.randrange(9)
    if depth < 2 and kind == 0:
        return "(%s AND %s)" % (condition(rng, columns, nullable, depth + 1),
                                condition(rng, columns, nullable, depth + 1))
    if depth < 2 and kind == 1:
        return "(%s OR %s)" % (condition(rng, columns, nullable, depth + 1),
                               condition(rng, columns, nullable, depth + 1))
    name, kind_of = col
    if kind_of == "int":
        op = rng.choice(["=", "<", ">", "<=", ">="] + (["<>"] if name not in nullable else []))
        c = "%s %s %d" % (name, op, rng.choice([1, 2, 3, 5, 10, 20, 25]))
        pick = rng.randrange(5)
        if pick == 0:
            c = "%s BETWEEN %d AND %d" % (name, rng.choice([1, 2, 10]), rng.choice([5, 20, 40]))
        elif pick == 1:
            c = "%s IN (%s)" % (name, ", ".join(str(rng.choice([1, 2, 3, 8, 20, 30])) for _ in range(3)))
        elif pick == 2:
            c = "%s IS %sNULL" % (name, rng.choice(["", "NOT "]))
    else:
        pick = rng.randrange(4)
        if pick == 0:
            c = "%s LIKE '%s%%'" % (name, rng.choice("abcdefgh"))
        elif pick == 1:
            c = "%s = '%s'" % (name, rng.choice(WORDS + ["a", "b"]))
        elif pick == 2:
            c = "%s IS %sNULL" % (name, rng.choice(["", "NOT "]))
        else:
            c = "%s IN ('%s', '%s')" % (name, rng.choice(WORDS + ["a"]), rng.choice(WORDS + ["b"]))
    if name not in nullable and rng.randrange(5) == 0:
        c = "NOT (%s)" % c
    return c


T1_COLS = [("t1.id", "int"), ("t1.val", "int"), ("t1.grp", "text"), ("t1.name", "text")]
T2_COLS = [("t2.id", "int"), ("t2.t1id", "int"), ("t2.amt", "int")]
T3_COLS = [("t3.code", "text"), ("t3.label", "text")]
NULLABLE = {"t1.grp", "t1.val", "t1.name", "t2.t1id", "t2.amt"}


def make_select(rng):
    """A SELECT and whether its order is fully defined."""
    shape = rng.randrange(9)
    if shape == 0:
        cols = rng.sample(["t1.id", "t1.grp", "t1.val", "t1.name"], 2)
        return "SELECT %s FROM t1 WHERE %s" % (", ".join(cols), condition(rng, T1_COLS, NULLABLE)), False
    if shape == 1:
        return ("SELECT t1.id, t2.amt FROM t1 JOIN t2 ON t2.t1id = t1.id WHERE %s"
                % condition(rng, T1_COLS + T2_COLS, NULLABLE)), False
    if shape == 2:
        return ("SELECT t1.id, t1.name, t2.id FROM t1 LEFT JOIN t2 ON t2.t1id = t1.id AND t2.amt > %d"
                " WHERE %s" % (rng.choice([10, 20, 30]), condition(rng, T1_COLS, NULLABLE))), False
    if shape == 3:
        return ("SELECT t1.id, t2.amt, t3.label FROM t1, t2, t3 WHERE t2.t1id = t1.id AND "
                "t3.label = t1.name AND %s" % condition(rng, T1_COLS + T2_COLS, NULLABLE)), False
    if shape == 4:
        agg = rng.choice(["SUM(val)", "COUNT(*)", "MIN(val)", "MAX(val)", "COUNT(val)"])
        having = ""
        if rng.randrange(2) == 0 and agg != "COUNT(*)":
            having = " HAVING %s > %d" % (agg, rng.choice([1, 5, 20]))
        return "SELECT grp, %s FROM t1 WHERE %s GROUP BY grp%s" % (
            agg, condition(rng, T1_COLS, NULLABLE), having), False
    if shape == 5:
        col = rng.choice(["id", "val"])
        direction = rng.choice(["", " DESC"])
        return ("SELECT %s, name FROM t1 WHERE %s ORDER BY %s%s, name%s" % (
            col, condition(rng, T1_COLS, NULLABLE), col, direction, direction)), col == "id"
    if shape == 6:
        return "SELECT DISTINCT %s FROM t1 WHERE %s" % (
            rng.choice(["grp", "val", "grp, val"]), condition(rng, T1_COLS, NULLABLE)), False
    if shape == 7:
        return ("SELECT val FROM t1 WHERE %s UNION%s SELECT amt FROM t2 WHERE %s" % (
            condition(rng, T1_COLS, NULLABLE), rng.choice(["", " ALL"]),
            condition(rng, T2_COLS, NULLABLE))), False
    return ("SELECT id, name FROM t1 WHERE id %sIN (SELECT t1id FROM t2 WHERE %s)" % (
        rng.choice(["", "NOT "]) if False else "", condition(rng, T2_COLS, NULLABLE))), False


def make_change(rng):
    kind = rng.randrange(3)
    if kind == 0:
        return ["UPDATE t2 SET amt = amt + %d WHERE %s" % (rng.choice([1, 5]), condition(rng, T2_COLS, NULLABLE)),
                "SELECT id, t1id, amt FROM t2"]
    if kind == 1:
        return ["DELETE FROM t2 WHERE %s" % condition(rng, T2_COLS, NULLABLE),
                "SELECT id, t1id, amt FROM t2"]
    return ["INSERT INTO t2 SELECT id + 100, id, val FROM t1 WHERE %s" % condition(rng, T1_COLS, NULLABLE),
            "SELECT id, t1id, amt FROM t2"]


def make_more_change(rng, n):
    """Data changes beside the main stream (their own random numbers, so the
    statements of the fixed seed above stay as they are): INSERT … VALUES of
    some columns, UPDATE of two columns, and an index made under the rows."""
    kind = rng.randrange(3)
    if kind == 0:
        return ["INSERT INTO t2 (id, amt) VALUES (%d, %d)" % (200 + n, rng.choice([10, 60])),
                "SELECT id, t1id, amt FROM t2"]
    if kind == 1:
        return ["UPDATE t2 SET amt = amt * 2, t1id = %d WHERE %s" % (rng.choice([1, 2, 3]),
                                                                     condition(rng, T2_COLS, NULLABLE)),
                "SELECT id, t1id, amt FROM t2"]
    return ["CREATE INDEX IF NOT EXISTS t2_by_amt ON t2 (amt)",
            "SELECT id, amt FROM t2 WHERE amt >= %d" % rng.choice([20, 40])]


def normal(value):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, float):
        return round(value, 6) if value != int(value) else int(value)
    return value


def rows_of(result):
    return [tuple(normal(v) for v in row) for row in result.get("rows", [])]


def run_ours(sql_run, folder, text):
    done = subprocess.run([sql_run, "--data", folder], input=text.encode(), capture_output=True)
    if done.returncode != 0:
        return None, done.stderr.decode(errors="replace").strip()
    out = done.stdout.decode()
    if not out.strip():
        return [], None
    return rows_of(json.loads(out)), None


def run_ours_batch(sql_run, folder, texts):
    """Runs the texts one after the other in one program: a (rows, error) per text."""
    batch = "".join(text + "\n--;;\n" for text in texts)
    done = subprocess.run([sql_run, "--data", folder, "--batch"], input=batch.encode(), capture_output=True)
    lines = done.stdout.decode().splitlines()
    if done.returncode != 0 or len(lines) != len(texts):
        stopped = "sql_run stopped after %d of %d texts: %s" % (
            len(lines), len(texts), done.stderr.decode(errors="replace").strip())
        lines += [json.dumps({"error": stopped})] * (len(texts) - len(lines))
    results = []
    for line in lines:
        result = json.loads(line)
        results.append((None, result["error"]) if "error" in result else (rows_of(result), None))
    return results


def run_peer(db, text):
    rows = []
    for statement in text.split(";"):
        if statement.strip():
            rows = [tuple(normal(v) for v in row) for row in db.execute(statement).fetchall()]
    db.commit()
    return rows


def same(ours, peer, ordered):
    if ordered:
        return ours == peer
    key = lambda row: tuple((v is None, str(type(v)), v if v is not None else 0) for v in row)
    return sorted(ours, key=key) == sorted(peer, key=key)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sql-run", required=True)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("KURA_SQL_DIFF_SEED", "1")))
    parser.add_argument("--queries", type=int, default=300)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    folder = tempfile.mkdtemp(prefix="kura_sql_diff_")
    failures = []
    try:
        data = make_data(rng)
        setup = setup_script(data)
        _, error = run_ours(args.sql_run, folder, ";\n".join(setup))
        if error:
            print("setup failed: " + error)
            return 1
        db = sqlite3.connect(os.path.join(folder, "peer.db"))
        for line in setup:
            db.execute(line)
        db.commit()
        more_rng = random.Random(args.seed + 1000003)
        more_changes = max(args.queries // 30, 1)
        statements = []
        for n in range(args.queries + more_changes):
            if n >= args.queries:
                change, check = make_more_change(more_rng, n)
                statements.append((change + ";\n" + check, False))
            elif n % 10 == 9:
                change, check = make_change(rng)
                statements.append((change + ";\n" + check, False))
            else:
                statements.append(make_select(rng))
        results = run_ours_batch(args.sql_run, folder, [text for text, _ in statements])
        for (text, ordered), (ours, error) in zip(statements, results):
            try:
                peer = run_peer(db, text)
            except sqlite3.Error as e:
                failures.append("%s\n  SQLite refused: %s" % (text, e))
                continue
            if error is not None:
                failures.append("%s\n  ours failed: %s" % (text, error))
            elif not same(ours, peer, ordered):
                failures.append("%s\n  ours:   %s\n  SQLite: %s" % (text, ours[:12], peer[:12]))
        db.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print(failure)
    print("seed %d: %d statements, %d differences" % (args.seed, args.queries + more_changes, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
