#pragma once
// Asks the user for a folder without blocking: the answer comes later, when the dialog
// closes. The download-folder channel takes a picker so tests can answer without a dialog.
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QQmlEngine;
class QWindow;

namespace zerivu {

class FolderPicker {
public:
    // The chosen folder's path, or none when the user cancelled or no folder came back.
    using Completion = std::function<void(std::optional<QString> folder)>;
    virtual ~FolderPicker() = default;
    virtual void pickFolder(Completion completion) = 0;
};

// A modeless folder dialog of QtQuick.Dialogs (FolderDialog) created on the given engine.
// It needs no widgets: Qt shows the platform's dialog where the platform theme offers one
// and its own Quick dialog otherwise.
class QuickFolderPicker : public FolderPicker {
public:
    QuickFolderPicker(QQmlEngine& engine, QWindow* parentWindow);
    void pickFolder(Completion completion) override;
    // The dialog currently open (the last one opened), or null.
    QObject* openDialog() const { return m_dialog; }

private:
    QPointer<QObject> m_dialog;
    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_parentWindow;
};

} // namespace zerivu
