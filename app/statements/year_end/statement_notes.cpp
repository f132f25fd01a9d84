/*
 * Finds, reads and writes the footnote texts of the statements. A statement number gives a file
 * stem, from which the department's path and the template's path are built. Reading and writing
 * both pass the text through TStrings, so line ends come out alike in either direction. The editor
 * may fall back to the template, but printing uses the department's file alone.
 */
#include "app/statements/year_end/statement_notes.h"

#include <fstream>
#include <sstream>

#include "app/core/file_failure.h"
#include "app/core/file_replace.h"
#include "app/program/program.h"
#include "platform/data/strings.h"

namespace app {

using platform::Cp932String;

std::string NotesStem(int statement) {
  switch (statement) {
    case 0: return "cyuki";
    case 1: return "cyuki2";
    case 2: return "cyuki3";
    default: return "";
  }
}

std::string DeptNotesPath(const TProgram& program, int statement) {
  return program.Folders().DataPath + NotesStem(statement) + program.Department().DeptIdText.bytes() + ".txt";
}

std::string NotesTemplatePath(const TProgram& program, int statement) {
  return program.Folders().ProgramDir + NotesStem(statement) + ".txt";
}

std::string NotesHeading(int statement) {
  switch (statement) {
    case 0: return "貸借対照表の脚注";
    case 1: return "消費収支計算書の脚注";
    case 2: return "資金収支計算書の脚注";
    default: return "";
  }
}

std::optional<Cp932String> ReadNotesFile(const std::string& path) {
  // Binary mode keeps the platform from translating CR LF before TStrings splits the lines.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  platform::TStrings lines;
  lines.SetText(bytes.str());
  return Cp932String(lines.Text());
}

Cp932String NotesForEditor(const TProgram& program, int statement) {
  // Presence decides, not content: an empty department file still wins over the template.
  if (std::optional<Cp932String> own = ReadNotesFile(DeptNotesPath(program, statement))) return *own;
  if (std::optional<Cp932String> model = ReadNotesFile(NotesTemplatePath(program, statement))) return *model;
  return Cp932String();
}

void WriteNotesFile(const std::string& path, const Cp932String& text) {
  platform::TStrings lines;
  lines.SetText(text.bytes());
  if (const int error = ReplaceFileContents(path, lines.Text()); error != 0)
    throw EFileFailure("注記を保存できません。", path, error);
}

std::optional<Cp932String> PrintedNotes(const TProgram& program, int statement) {
  // Without this check an empty stem would yield a path made of the department and ".txt" alone.
  if (NotesStem(statement).empty()) return std::nullopt;
  std::optional<Cp932String> text = ReadNotesFile(DeptNotesPath(program, statement));
  if (!text) return std::nullopt;
  // An empty file prints as empty text without the heading, which differs from nullopt for no
  // file.
  if (text->empty()) return Cp932String();
  return Cp932String(Cp932String::FromUtf8("注記").bytes() + "\r\n\n" + text->bytes());
}

}  // namespace app
