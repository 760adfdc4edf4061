#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ui {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Information, Question, Critical };
enum class Answer { Ok, Yes, No };

// The program's name: the title of every message that names no other.
inline const QString programTitle = QStringLiteral("Parlo");

// How a file-open dialog is set up. The filter is "description|pattern".
struct FileDialogSettings {
    QString title;
    QString filter;
    QString defaultExtension;
    QString initialFolder;
    QStringList sidebarFolders;  // offered beside the folders the dialog lists by itself
    QString fileName;  // the file chosen last, where the dialog opens; empty for none
    bool hideReadOnly = false;
};

// A name and password for a share that lets no guests in: kept in memory, and in the desktop's
// keyring when `remember` is ticked.
struct ShareLogin {
    QString user;
    QString domain;
    QString password;
    bool remember = false;
};

// The modal dialogs the screens use. The Qt implementation shows real ones; tests script the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual Answer message(const QString& text, Buttons buttons, Icon icon, const QString& title) = 0;
    // The typed text; empty when cancelled.
    virtual QString input(const QString& prompt, const QString& title) = 0;
    // The chosen file; nothing when cancelled.
    virtual std::optional<QString> openFile(const FileDialogSettings& settings) = 0;
    // Asks for the user name, domain and password of a share such as \\machine\share that lets no
    // guests in; nothing when cancelled.
    virtual std::optional<ShareLogin> shareLogin(const QString& share) = 0;

    Answer message(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None)
    {
        return message(text, buttons, icon, programTitle);
    }

    // Shows `problem`, when there is one, as why what the user asked is not done; true then.
    bool refused(const QString& problem)
    {
        if (problem.isEmpty())
            return false;
        message(problem, Buttons::Ok, Icon::Critical);
        return true;
    }
};

} // namespace ui
