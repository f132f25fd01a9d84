#pragma once
// Objects of the budget statements' layouts that print on some rows only:
// "rowShape" (a shape, e.g. the grey shading of the large-account rows) and
// "rowLine" (a line, e.g. the stroke through a difference that has no
// meaning) each print where their "when" expression is true for the row.
// Both are registered once, before a layout that places them is loaded.

namespace app {

void RegisterStatementObjects();

}  // namespace app
