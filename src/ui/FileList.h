#pragma once

#include "store/Paths.h"

#include <QListWidget>

namespace store { class Store; }

namespace ui {

// A list of the names of the files in one shared folder, extension included, sorted ignoring letter
// case. It reads the folder through the store, so it works on any share, and never shows the
// program's own lock and scratch files. It reads only when told to.
class FileList : public QListWidget {
    Q_OBJECT
public:
    FileList(store::Store& store, QWidget* parent = nullptr);

    // Points the list at `folder`, to show the files whose names end in `suffix` (ignoring case);
    // an empty suffix shows every file. The folder is read at the next refresh().
    void setFolder(const store::StorePath& folder, const QString& suffix = {});
    bool hasFolder() const { return hasFolder_; }

    // Reads the folder anew; afterwards nothing is selected. Throws store::StoreError, leaving the
    // list empty, when the folder cannot be read.
    void refresh();

    // The selected file name; empty when nothing is selected.
    QString selectedName() const;

signals:
    // An entry was chosen: clicked, or reached with the keyboard.
    void entryClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    store::Store& store_;
    store::StorePath folder_;
    QString suffix_;
    bool hasFolder_ = false;
    bool byKeyboard_ = false;
};

} // namespace ui
