#include "ui/FileList.h"

#include "store/Store.h"
#include "ui/Controls.h"

#include <QKeyEvent>

namespace ui {

FileList::FileList(store::Store& store, QWidget* parent) : QListWidget(parent), store_(store)
{
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, &FileList::entryClicked);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (byKeyboard_ && row >= 0)
            emit entryClicked();
    });
}

void FileList::setFolder(const store::StorePath& folder, const QString& suffix)
{
    folder_ = folder;
    suffix_ = suffix;
    hasFolder_ = true;
}

void FileList::refresh()
{
    clear();
    if (!hasFolder_)
        return;
    for (const QString& name : store_.listFiles(folder_, suffix_))
        addItem(new CaselessItem(name));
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
