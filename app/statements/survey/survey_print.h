#pragma once
// The survey pages: the three columnar statements (a first page with the
// total and department columns 1 to 3, continuation pages with four
// department columns each) and the balance sheet, from the survey tables
// the survey screen has just filled.

#include "app/statements/survey/survey_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

platform::TPreparedReport PrepareSurveyPage(TProgram& program, const TSurveyPage& page);

// Shows the page in a preview of its own.
void PreviewSurveyPage(TProgram& program, const TSurveyPage& page, QWidget* owner);

}  // namespace app
