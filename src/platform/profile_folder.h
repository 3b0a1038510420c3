#pragma once

#include <QString>

namespace kelvra {

class Environment;

// The variable that names the user's profile folder: USERPROFILE on Windows, HOME elsewhere.
QString profileVariableName();

// The profile folder with "/" separators; throws FileSystemError("Windows user profile was not
// found.") with an empty path when the variable is unset or empty.
QString profileFolder(const Environment &environment);

} // namespace kelvra
