#pragma once
// The open dialog driven as a user drives it: the path typed into its focused name box.

#include "modal.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

// Gives the dialog's name box the keyboard focus a user's typing has. The window that opened
// the dialog may take the activation back a moment later, so until the focus holds.
inline bool FocusNameBox(QFileDialog* dialog, QLineEdit* edit)
{
    return QTest::qWaitFor([&] {
        if (QApplication::focusWidget() == edit && QApplication::activeWindow() == dialog)
            return true;
        dialog->activateWindow();
        edit->setFocus();
        return false;
    }, 3000);
}

// Chooses path in the open dialog (typed into its name box) the next time it opens; an empty
// path cancels it.
inline void ChooseInDialog(const QString& path)
{
    OnModal<QFileDialog>([path](QFileDialog* dialog) {
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            ADD_FAILURE() << "no name box in the open dialog";
            dialog->reject();
            return;
        }
        // Typed into the focused name box, as a user does: the dialog then follows the typing
        // rather than the name it selected itself (the last file's).
        EXPECT_TRUE(FocusNameBox(dialog, edit));
        edit->clear();
        // Without the completer: under load its popup can take the Return meant for the dialog.
        edit->setCompleter(nullptr);
        QTest::keyClicks(edit, path);
        QTest::keyClick(edit, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << path.toStdString();
            dialog->reject();
        }
    });
}
