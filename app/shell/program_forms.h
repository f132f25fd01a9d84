#pragma once
// The long-lived parts the program makes once at its start and keeps until
// it ends, beside the shared state (TProgram, which holds the data module
// TDM): the table maker and the login. The progress window is the form
// layer's gauge (platform::QtProgressGauge).
//
// The totals engine (TCalc1, TCalc2) and the period dialogs' models live
// here too, so that the dialogs keep their choices between showings, with
// the check list's holder TCalcM and the breakdown dialog Tkikan3C, and the
// heading-name module TFanc the ledgers call. The voucher entry's budget
// pop-up and template list and the slip forms are made on each opening by
// their screens instead.

#include "app/journal/entry/heading_names.h"
#include "app/program/program.h"
#include "app/shell/pass_chk_model.h"
#include "app/totals/period_dialog_model.h"
#include "app/tables/make_table.h"
#include "app/totals/calc1.h"
#include "app/totals/account_check_list.h"
#include "app/totals/breakdown_dialog_model.h"
#include "app/totals/calc2.h"

namespace app {

struct TProgramForms {
  explicit TProgramForms(TProgram& program)
      : MakeTable(program),
        PassChk(program),
        Calc1(program.DM()),
        Calc2(program.DM()),
        CalcM(program.DM()),
        kikan(program, TPeriodDialogKind::Tkikan, Calc1, Calc2),
        kikan1B(program, TPeriodDialogKind::Tkikan1B, Calc1, Calc2),
        kikan3C(program),
        kikanD(program, TPeriodDialogKind::TkikanD, Calc1, Calc2),
        Fanc(program.DM()) {}

  TMakeTable MakeTable;
  TPassChk PassChk;
  TCalc1 Calc1;
  TCalc2 Calc2;
  TCalcM CalcM;
  PeriodDialogModel kikan;
  PeriodDialogModel kikan1B;
  BreakdownDialogModel kikan3C;
  PeriodDialogModel kikanD;
  TFanc Fanc;
};

}  // namespace app
