#pragma once
// The notes (注記) of the statements: one text file per department and
// statement in the data folder ("cyuki", "cyuki2", "cyuki3" + department +
// ".txt"), CP932 with CR LF line ends, falling back to the program folder's
// template for the editor only. The editor's text is written back every time
// it closes, so a template's text becomes the department's own file.

#include <optional>
#include <string>

#include "platform/os/cp932.h"

namespace app {

class TProgram;

// "cyuki", "cyuki2", "cyuki3" for the statements 0 to 2; empty for the
// personnel breakdown, which has no notes.
std::string NotesStem(int statement);
// The department's file: DataPath + stem + DeptIdText + ".txt".
std::string DeptNotesPath(const TProgram& program, int statement);
// The program folder's template: ProgramDir + stem + ".txt".
std::string NotesTemplatePath(const TProgram& program, int statement);
// The editor's heading: "貸借対照表の脚注" … (UTF-8).
std::string NotesHeading(int statement);

// The text a file holds, its lines each ended by CR LF (a last line without
// an ending gets one); nullopt when there is no such file.
std::optional<platform::Cp932String> ReadNotesFile(const std::string& path);
// What the editor opens with: the department's file, else the template,
// else nothing.
platform::Cp932String NotesForEditor(const TProgram& program, int statement);
// Writes the text's lines, each followed by CR LF, as the department's file
// (whole or not at all); std::runtime_error naming the file on failure.
void WriteNotesFile(const std::string& path, const platform::Cp932String& text);

// The notes as the print shows them: "注記", a carriage return, two line
// feeds, then the department's text; nullopt when the department has no
// file (the layout's notes stay as designed).
std::optional<platform::Cp932String> PrintedNotes(const TProgram& program, int statement);

}  // namespace app
