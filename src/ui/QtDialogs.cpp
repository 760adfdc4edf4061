/*
 * Carries out the Dialogs calls with Qt's standard dialogs. Each dialog is parented to the active
 * window and run modally with exec before the answer is returned. Local helpers translate the Icon
 * values and the "description|pattern" filters into Qt's forms. shareLogin hands off to
 * ShareLoginDialog and returns its answer only when accepted.
 */
#include "ui/QtDialogs.h"

#include "ui/ShareLoginDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace ui {

namespace {

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    // Icon::None falls out of the switch into NoIcon.
    return QMessageBox::NoIcon;
}

// "Microsoft Agent Characters (*.acs)|*.acs" becomes "Microsoft Agent Characters (*.acs) (*.acs)" in
// Qt's spelling, unless the description already shows the pattern.
QString qtFilter(const QString& filter)
{
    // Without a '|', the description is the whole filter and the pattern is empty, so the filter
    // is returned unchanged.
    const QString description = filter.section('|', 0, 0);
    const QString pattern = filter.section('|', 1, 1);
    // "Text (*.txt)|*.txt" already shows its pattern and is returned as "Text (*.txt)", without
    // the pattern being shown twice.
    if (pattern.isEmpty() || description.contains(QStringLiteral("(%1)").arg(pattern)))
        return description;
    return QStringLiteral("%1 (%2)").arg(description, pattern);
}

} // namespace

Answer QtDialogs::message(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    const auto standard = buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(qtIcon(icon), title, text, standard, QApplication::activeWindow());
    // Messages carry names and reasons from the store: never markup, links or pictures.
    box.setTextFormat(Qt::PlainText);
    const int answer = box.exec();
    // With Ok alone, any way of closing the box counts as Ok. With YesNo, anything other than Yes,
    // such as closing the window, counts as No.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtDialogs::input(const QString& prompt, const QString& title)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal, {}, &ok);
    // Cancelling and accepting an empty text both give an empty string, so callers cannot tell
    // them apart.
    return ok ? text : QString();
}

std::optional<QString> QtDialogs::openFile(const FileDialogSettings& settings)
{
    QFileDialog dialog(QApplication::activeWindow(), settings.title, settings.initialFolder, qtFilter(settings.filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QString suffix = settings.defaultExtension;
    // Qt's default suffix is written without a dot, so ".txt" becomes "txt".
    if (suffix.startsWith('.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!settings.fileName.isEmpty())
        dialog.selectFile(settings.fileName);
    if (!settings.sidebarFolders.isEmpty()) {
        // Extra folders are added after the places the dialog already offers, and any that is
        // already listed is skipped.
        QList<QUrl> places = dialog.sidebarUrls();
        for (const QString& folder : settings.sidebarFolders) {
            const QUrl place = QUrl::fromLocalFile(folder);
            if (!places.contains(place))
                places.append(place);
        }
        dialog.setSidebarUrls(places);
    }
    if (settings.hideReadOnly)
        dialog.setOption(QFileDialog::ReadOnly, false);
    // An accepted dialog with no selected file is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<ShareLogin> QtDialogs::shareLogin(const QString& share)
{
    ShareLoginDialog dialog(share, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

} // namespace ui
