/*
 * Runs the conversion export for the program's folder and product code, and asks for the screen to
 * close once it has succeeded.
 */
#include "app/upkeep/x_to_y_model.h"

#include "app/program/program.h"
#include "app/upkeep/conv_export.h"

namespace app {

TXtoYModel::TXtoYModel(TProgram& program) : program_(program) {}

const char* TXtoYModel::TitleText() { return "学校会計Y9への変換用CSV出力"; }

const char* TXtoYModel::CaptionText() { return "学校会計Y9変換CSV出力"; }

void TXtoYModel::Button1Click() {
  // Cleared first, so that an export that throws leaves no request over from an earlier click.
  close_requested_ = false;
  ExportConversionFiles(program_.Folders().ProgramDir, program_.Settings().ProductCode);
  close_requested_ = true;
}

}  // namespace app
