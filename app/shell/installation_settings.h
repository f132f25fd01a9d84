#pragma once
// The installation's settings file "kura-accounting.conf" in the program
// folder: one "name=value" a line (UTF-8; '#' starts a comment line).
//   DefaultPassword=6093            the full-access password while HeadM stores none
//   AdministratorPasswordHash=...   MakePasswordHash's text; empty: no administrator login
//   HomePageAddress=https://...     the page the home-page button opens
// A missing file or name keeps the default. No password is ever written
// here in clear except the default one, which the login screen names anyway.

#include <string>

#include "app/program/program.h"

namespace app {

inline constexpr char kInstallationSettingsFile[] = "kura-accounting.conf";

// Reads the settings file of `program_dir` (a final '/' expected). A
// default password that is not four digits keeps "6093", so that a typing
// slip cannot leave an empty password that anyone passes. Unknown names are
// passed over; an unreadable file keeps every default.
TInstallationSettings LoadInstallationSettings(const std::string& program_dir);

// The settings of `text` (the file's contents).
TInstallationSettings ParseInstallationSettings(const std::string& text);

}  // namespace app
