#pragma once

#include <QListWidget>
#include <QStringList>

namespace ui {

// A list of file names, extension included, sorted ignoring letter case. Whoever lists the folder
// hands the names over; the list itself reads nothing.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    // Shows `names` in place of what was shown; afterwards nothing is selected.
    void setNames(const QStringList& names);

    // The selected file name; empty when nothing is selected.
    QString selectedName() const;

signals:
    // An entry was chosen: clicked, or reached with the keyboard.
    void entryClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool byKeyboard_ = false;
};

} // namespace ui
