#include "folder_picker.h"

#include <orvane/testing/run_task.h>

#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace zerivu {
namespace {

// The real dialog of QtQuick.Dialogs, driven through its own accept/reject.
TEST(QuickFolderPicker, AnswersOnceWhenTheDialogCloses)
{
    QQuickView window;
    window.resize(1200, 760);
    window.show();
    QuickFolderPicker picker(*window.engine(), &window);
    QTemporaryDir folder;

    int answers = 0;
    std::optional<QString> chosen = QStringLiteral("unset");
    const auto record = [&](std::optional<QString> answer) {
        ++answers;
        chosen = std::move(answer);
    };

    picker.pickFolder(record);
    QPointer<QObject> dialog = picker.openDialog();
    ASSERT_NE(dialog, nullptr) << "QtQuick.Dialogs is missing";
    EXPECT_EQ(answers, 0) << "modeless: nothing is answered while the dialog is open";
    QMetaObject::invokeMethod(dialog, "reject");
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(chosen.has_value());
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return dialog.isNull(); })) << "the dialog is released";

    picker.pickFolder(record);
    dialog = picker.openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder.path()));
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(chosen, folder.path());
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return dialog.isNull(); }));
}

} // namespace
} // namespace zerivu
