#pragma once
// The long-lived parts the program makes once at its start and keeps until
// it ends, beside the shared state (TProgram, which holds the data module
// TDM): the table maker and the login. The progress window is the form
// layer's gauge (platform::QtProgressGauge).
//
// Not made here yet, each left to the work that builds it: the totals
// engine (TCalc1, TCalc2, TCalcM), the period dialogs (Tkikan, Tkikan1B,
// Tkikan3C, TkikanD, opened by name when they exist). The parts of the
// voucher entry and the statements that live as long (TInput_Work3, TFanc,
// TShiwakeMem3, TCyosyoRep1) stand here as empty placeholders under their
// names in `pending`, until their own work replaces them.

#include "app/program/program.h"
#include "app/shell/pass_chk_model.h"
#include "app/tables/make_table.h"

namespace app {

namespace pending {
struct TInput_Work3 {};
struct TFanc {};
struct TShiwakeMem3 {};
struct TCyosyoRep1 {};
}  // namespace pending

struct TProgramForms {
  explicit TProgramForms(TProgram& program) : MakeTable(program), PassChk(program) {}

  TMakeTable MakeTable;
  TPassChk PassChk;
  pending::TInput_Work3 Input_Work3;
  pending::TFanc Fanc;
  pending::TShiwakeMem3 ShiwakeMem3;
  pending::TCyosyoRep1 CyosyoRep1;
};

}  // namespace app
