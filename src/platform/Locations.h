#pragma once

#include <QString>

namespace platform {

// Where this client keeps its one setting, the server path: $XDG_CONFIG_HOME/Parlo.ini,
// or ~/.config/Parlo.ini.
QString localSettingsPath();

// Where this client keeps its choice about notices of new lines: a file of its own beside the
// local settings file at `localSettingsPath`, which keeps holding the server path alone.
QString noticeSettingsPath(const QString& localSettingsPath);

// Where this user's windows are kept as they were left (size, maximised): a file of its own beside
// the local settings file at `localSettingsPath`.
QString windowSettingsPath(const QString& localSettingsPath);

// A folder only this user can enter, for the scratch copy made while a member entry is removed:
// $XDG_RUNTIME_DIR/parlo, else ~/.cache/parlo, created with mode 0700. Never a shared /tmp name.
// Returns an empty string and sets `error` when the folder cannot be made private.
QString scratchFolder(QString* error);

// Where the dialog for character files opens: the installed characters folder
// (<prefix>/share/parlo/characters beside the program's bin folder), else the home folder.
QString charactersFolder();

// The user's own characters, offered by the same dialog: $XDG_DATA_HOME/parlo/characters, or
// ~/.local/share/parlo/characters. It may not exist yet.
QString ownCharactersFolder();

} // namespace platform
