/*
 * Shows file names that the caller hands over in a sorted, single-selection list, and emits
 * entryClicked when an entry is chosen by mouse click or by keyboard. keyPressEvent raises a flag
 * while the base class moves the current row, so only those row changes emit.
 */
#include "ui/FileList.h"

#include "ui/Controls.h"

#include <QKeyEvent>

namespace ui {

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, &FileList::entryClicked);
    // Row changes made by code, such as setNames clearing the list, arrive with the flag down and
    // emit nothing; row -1 means no row.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (byKeyboard_ && row >= 0)
            emit entryClicked();
    });
}

void FileList::setNames(const QStringList& names)
{
    clear();
    for (const QString& name : names)
        addItem(new CaselessItem(name));
    // Moving the current row to -1 as well as clearing the selection leaves selectedName empty
    // until the user picks again.
    setCurrentRow(-1);
    clearSelection();
}

QString FileList::selectedName() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    byKeyboard_ = true;
    QListWidget::keyPressEvent(event);
    byKeyboard_ = false;
}

} // namespace ui
