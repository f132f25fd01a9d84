#!/usr/bin/env python3
"""totals_run on a data folder made by --init and filled through sql_run:
the department's totals for a period and the voucher modes, the carry-over
on a copy of the folder, and the exit statuses of bad calls."""

import argparse
import hashlib
import json
import pathlib
import subprocess
import sys
import tempfile

FILL = """
INSERT INTO Head (会計期首) VALUES ('2024-04-01');
INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, A00, A01, A02) VALUES ('50220', '光熱水費', 0, 2, 0, 100, 60, 40);
INSERT INTO Mkamoku (B_ID, code, 科目名, FlgA, FlgB, FlgC, 期首繰越) VALUES (1, '10110', '現金', 0, 1, 0, 500000);
INSERT INTO Mkamoku (B_ID, code, 科目名, FlgA, FlgB, FlgC, 予算) VALUES (1, '50100', '人件費', 0, 2, 0, 100000);
INSERT INTO Mkamoku (B_ID, code, 科目名, FlgA, FlgB, FlgC) VALUES (1, '50220', '光熱水費', 0, 2, 0);
INSERT INTO Mkamoku (B_ID, code, 科目名, FlgA, FlgB, FlgC, 期首繰越) VALUES (2, '10110', '現金', 0, 1, 0, 100);
INSERT INTO Mkamoku (B_ID, code, 科目名, FlgA, FlgB, FlgC) VALUES (2, '50220', '光熱水費', 0, 2, 0);
INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD, 補助科目名) VALUES (1, '10110', '001', '小口');
INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, RHcode, Lkingaku, Rkingaku, FlgT, FlgU, FlgV)
  VALUES (1, 1, '2024-04-15', '50100', '10110', '001', 30000, 30000, 1, 0, 0);
INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgU, FlgV)
  VALUES (2, 1, '2024-05-10', '50100', '10110', 20000, 20000, 1, 1, 0);
INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgU, FlgV)
  VALUES (3, 1, '2024-05-20', '50220', '10110', 1001, 1001, 0, 0, 0)
"""


def folder_digest(folder):
    digest = hashlib.sha256()
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if path.is_file():
            digest.update(path.name.encode() + b"\0" + path.read_bytes())
    return digest.hexdigest()


def run(command, stdin=None):
    return subprocess.run(command, input=stdin, capture_output=True, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--totals-run", required=True)
    parser.add_argument("--sql-run", required=True)
    args = parser.parse_args()
    failures = []

    def check(name, got, want):
        if got != want:
            failures.append(f"{name}: got {got!r}, want {want!r}")

    with tempfile.TemporaryDirectory() as data:
        made = run([args.totals_run, "--data", data, "--init"])
        check("init status", (made.returncode, made.stderr), (0, ""))
        filled = run([args.sql_run, "--data", data], FILL)
        check("fill status", (filled.returncode, filled.stderr), (0, ""))

        def totals(dept, *modes):
            result = run([args.totals_run, "--data", data, "--dept", str(dept), "--from", "2024-05-01",
                          "--to", "2024-05-31", *modes])
            check(f"department {dept} {modes} status", (result.returncode, result.stderr), (0, ""))
            out = json.loads(result.stdout or "{}")
            return ({row["code"]: row for row in out.get("accounts", [])},
                    {row["code"] + "/" + row["sub"]: row for row in out.get("sub_accounts", [])})

        accounts, subs = totals(1)
        check("salaries", [accounts["50100"][k] for k in ("前残高", "借方", "残高合計", "差異", "比")],
              [30000, 20000, 50000, 50000, 50])
        check("cash", [accounts["10110"][k] for k in ("前残高", "貸方", "残高合計")], [470000, 20601, 449399])
        check("utilities share", accounts["50220"]["借方"], 601)
        check("petty cash", [subs["10110/001"][k] for k in ("name", "前残高")], ["小口", -30000])
        raw, _ = totals(1, "--raw")
        check("tidied budget", accounts["10110"]["予算"], 0)
        check("raw budget before the tidying", raw["10110"]["予算"], None)
        check("raw salaries", [raw["50100"][k] for k in ("前残高", "借方", "残高合計")], [30000, 20000, 50000])
        full = json.loads(run([args.totals_run, "--data", data, "--dept", "1", "--from", "2024-05-01",
                               "--to", "2024-05-31"]).stdout)
        check("budget corrections of an account", [k in full["accounts"][0] for k in ("当初予算", "補正額１", "補正額５")],
              [True, True, True])
        check("a fund line's opening and corrections", [k in full["fund_lines"][0] for k in ("期首繰越", "補正額３")]
              if full["fund_lines"] else [True, True], [True, True])
        check("a sub-account's budget and ratio", [k in full["sub_accounts"][0] for k in ("予算", "比")], [True, True])
        salaries = [(d["前残高"], d["借方"], d["残高合計"], d["Cnt"]) for d in full["descriptions"] if d["code"] == "50100"]
        check("salaries by description", salaries, [(30000, 20000, 50000, 2)])
        accounts, _ = totals(1, "--adjust", "1")
        check("without adjusting vouchers", accounts["50100"]["残高合計"], 30000)
        accounts, _ = totals(1, "--adjust", "2")
        check("adjusting vouchers only", [accounts["50100"][k] for k in ("前残高", "借方")], [30000, 20000])
        accounts, _ = totals(2)
        check("department 2", [accounts["10110"]["残高合計"], accounts["50220"]["残高合計"]], [100 - 400, 400])
        check("department 2 ratio", accounts["50220"]["比"], None)

        # The carry-over at April 30: department 1's cash opens the new year
        # with 500,000 − 30,000 and its petty cash with −30,000; the lines
        # after the closing date are renumbered from 1. The folder given
        # stays as it was.
        before = folder_digest(data)
        result = run([args.totals_run, "--data", data, "--carry-over", "--to", "2024-04-30", "--dept", "1"])
        check("carry-over status", (result.returncode, result.stderr), (0, ""))
        carried = json.loads(result.stdout or "{}")
        accounts = {row["code"]: row for row in carried.get("accounts", [])}
        check("carried cash", accounts.get("10110", {}).get("期首繰越"), 470000)
        check("carried petty cash", [(row["code"], row["sub"], row["期首繰越"]) for row in carried.get("sub_accounts", [])],
              [("10110", "001", -30000)])
        check("carried journal",
              [(line["SNo"], line["Sub_No"], line["hizuke"], line["Lcode"], line["Lkingaku"], line["FlgT"])
               for line in carried.get("journal", [])],
              [(1, 1, "2024-05-10", "50100", 20000, 1), (2, 1, "2024-05-20", "50220", 1001, 0)])
        check("the folder given is untouched", folder_digest(data), before)
        accounts, _ = totals(1)
        check("salaries after the carry-over", accounts["50100"]["残高合計"], 50000)

        # The consolidation: departments 1 and 2 as columns 1 and 2, the common
        # line split once with its shares numbered from 990001.
        departments = run([args.sql_run, "--data", data],
                          "INSERT INTO BUMON (code, Bumonmei, F1) VALUES (1, 'A', 1);\n"
                          "INSERT INTO BUMON (code, Bumonmei, F1) VALUES (2, 'B', 1)")
        check("departments status", (departments.returncode, departments.stderr), (0, ""))
        result = run([args.totals_run, "--data", data, "--consolidate", "--journal", "--dept", "0",
                      "--from", "2024-05-01", "--to", "2024-05-31"])
        check("consolidation status", (result.returncode, result.stderr), (0, ""))
        journal = json.loads(result.stdout or "{}").get("journal", [])
        check("consolidated journal",
              [(line["SNo"], line["Lcode"], line["Lkingaku"], line["Rkingaku"], line["FlgT"]) for line in journal],
              [(1, "50100", 30000, 30000, 1), (2, "50100", 20000, 20000, 1),
               (990001, "50220", 601, 601, 1), (990002, "50220", 400, 400, 2)])

        # The breakdown over the same two columns, from the master chart's rows.
        chart = run([args.sql_run, "--data", data],
                    "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC) VALUES ('10110', '現金', 0, 1, 0);\n"
                    "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC) VALUES ('50100', '人件費', 0, 2, 0)")
        check("chart status", (chart.returncode, chart.stderr), (0, ""))

        def breakdown(*modes):
            result = run([args.totals_run, "--data", data, "--breakdown", "--from", "2024-04-01",
                          "--to", "2024-05-31", *modes])
            check(f"breakdown {modes} status", (result.returncode, result.stderr), (0, ""))
            out = json.loads(result.stdout or "{}")
            return out.get("columns", []), {row["code"]: row for row in out.get("accounts", [])}

        columns, rows = breakdown()
        check("breakdown columns", [(c["k"], c["dept"], c["name"], c["F1"]) for c in columns],
              [(1, 1, "A", 1), (2, 2, "B", 1)])
        check("breakdown cash", [c["部門"] for c in rows["10110"]["columns"]], [449399, -300])
        check("breakdown cash balances", [c["残高"] for c in rows["10110"]["columns"]], [500000, 100])
        check("breakdown salaries", [rows["50100"]["columns"][0][k] for k in ("部門", "予算")], [50000, 100000])
        check("breakdown utilities", [[c["部門"] for c in rows["50220"]["columns"]], rows["50220"]["部門合計"]],
              [[601, 400], 1001])
        _, rows = breakdown("--adjust", "1")
        check("breakdown without adjusting vouchers", rows["50100"]["columns"][0]["部門"], 30000)

        for name, command, status, named in [
            ("no data folder", ["--data", data + "/missing", "--dept", "1", "--from", "2024-05-01",
                                "--to", "2024-05-31"], 1, ""),
            ("department out of range", ["--data", data, "--dept", "21", "--from", "2024-05-01",
                                         "--to", "2024-05-31"], 2, "--dept takes a department 0 to 20, not '21'"),
            ("no date", ["--data", data, "--dept", "1", "--to", "2024-05-31"], 2, "--dept needs --from and --to"),
            ("bad date", ["--data", data, "--dept", "1", "--from", "2024-02-30", "--to", "2024-05-31"], 2,
             "--from takes a date YYYY-MM-DD, not '2024-02-30'"),
            ("bad mode", ["--data", data, "--dept", "1", "--from", "2024-05-01", "--to", "2024-05-31",
                          "--adjust", "3"], 2, "--adjust takes 0, 1 or 2, not '3'"),
            ("breakdown of a department", ["--data", data, "--breakdown", "--dept", "1", "--from", "2024-05-01",
                                           "--to", "2024-05-31"], 2, "--breakdown takes no --dept"),
            ("breakdown without a period", ["--data", data, "--breakdown", "--from", "2024-05-01"], 2,
             "--breakdown needs --from and --to"),
            ("an unknown argument", ["--data", data, "--dept", "1", "--from", "2024-05-01", "--to", "2024-05-31",
                                     "--carry"], 2, "unknown argument '--carry'"),
            ("a value missing at the end", ["--data", data, "--dept"], 2, "--dept needs a value"),
            ("raw without a department", ["--data", data, "--init", "--raw"], 2, "--raw goes only with --dept"),
            ("carry-over without a closing date", ["--data", data, "--carry-over"], 2, "--carry-over needs --to"),
            ("carry-over with a bad closing date", ["--data", data, "--carry-over", "--to", "2025-03-32"], 2,
             "--to takes a date YYYY-MM-DD, not '2025-03-32'"),
            ("carry-over with a start", ["--data", data, "--carry-over", "--from", "2024-04-01", "--to", "2025-03-31"],
             2, "--carry-over takes no --from"),
            ("carry-over with voucher modes", ["--data", data, "--carry-over", "--to", "2025-03-31", "--adjust", "1"],
             2, "--carry-over takes no --adjust or --unsettled"),
            ("carry-over of the consolidation", ["--data", data, "--carry-over", "--to", "2025-03-31",
                                                 "--consolidate"], 2, "--carry-over takes no --consolidate"),
        ]:
            result = run([args.totals_run, *command])
            check(name, (result.returncode, result.stdout, bool(result.stderr)), (status, "", True))
            if named:
                check(name + " is named", result.stderr.splitlines()[0], "totals_run: " + named)

    with tempfile.TemporaryDirectory() as empty:
        result = run([args.totals_run, "--data", empty, "--dept", "1", "--from", "2024-05-01", "--to", "2024-05-31"])
        check("a folder without tables", (result.returncode, result.stdout), (1, ""))
        check("a folder without tables says so", "does not exist" in result.stderr, True)

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
