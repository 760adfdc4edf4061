#pragma once

#include "GuiFixture.h"

#include "admin/UserAdmin.h"
#include "admin/frmRoomAdmin.h"
#include "ui/Controls.h"
#include "ui/FileList.h"
#include "ui/TextBoxes.h"

#include <QDir>
#include <QListWidget>
#include <QStringList>
#include <QTest>

// The names a file list shows, in order.
inline QStringList entries(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

// Clicks the entry `name` with the mouse, as a person picks a user or a room.
inline void clickEntry(ui::FileList* list, const QString& name)
{
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString() << " is not listed";
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

// A store with an administrator signed in.
class AdminTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(QDir(root()).mkpath("Chat/Users"));
    }

    // Starts the administrator's program: the sign-in screen is up.
    std::unique_ptr<Client> administrator()
    {
        auto admin = client("administrator");
        admin->start();
        EXPECT_TRUE(admin->login().isVisible());
        return admin;
    }
    admin::UserAdmin& openUserAdmin(Client& admin)
    {
        QTest::mouseClick(admin.login().Image5, Qt::LeftButton);
        return admin.program().userAdmin();
    }
    admin::frmRoomAdmin& openRoomAdmin(Client& admin)
    {
        QTest::mouseClick(admin.login().Label1, Qt::LeftButton);
        return admin.program().roomAdmin();
    }
};
