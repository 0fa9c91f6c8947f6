#include "folder_picker.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>
#include <QWindow>

namespace zerivu {
namespace {

// Turns the dialog's accepted()/rejected() into exactly one completion, then deletes the
// dialog (and itself with it, as the dialog's child).
class FolderDialogWatcher : public QObject {
    Q_OBJECT
public:
    FolderDialogWatcher(QObject* dialog, FolderPicker::Completion completion)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_completion(std::move(completion))
    {
        connect(dialog, SIGNAL(accepted()), this, SLOT(onAccepted()));
        connect(dialog, SIGNAL(rejected()), this, SLOT(onRejected()));
    }
    // The dialog is going away without an answer (it is this object's parent).
    ~FolderDialogWatcher() override
    {
        m_dialog = nullptr;
        finish(std::nullopt);
    }

public slots:
    void onAccepted()
    {
        const QUrl folder = m_dialog->property("selectedFolder").toUrl();
        if (folder.isLocalFile() && !folder.toLocalFile().isEmpty())
            finish(folder.toLocalFile());
        else
            finish(std::nullopt);
    }
    void onRejected() { finish(std::nullopt); }

private:
    void finish(std::optional<QString> folder)
    {
        if (!m_completion)
            return;
        FolderPicker::Completion done = std::move(m_completion);
        m_completion = nullptr;
        if (m_dialog)
            m_dialog->deleteLater();
        done(std::move(folder));
    }

    QObject* m_dialog;
    FolderPicker::Completion m_completion;
};

} // namespace

QuickFolderPicker::QuickFolderPicker(QQmlEngine& engine, QWindow* parentWindow)
    : m_engine(&engine)
    , m_parentWindow(parentWindow)
{
}

void QuickFolderPicker::pickFolder(Completion completion)
{
    if (!m_engine) {
        completion(std::nullopt);
        return;
    }
    QQmlComponent component(m_engine);
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "import QtQuick.Dialogs\n"
                                        "FolderDialog { modality: Qt.NonModal }\n"),
                      QUrl(QStringLiteral("qrc:/zerivu/FolderPicker.qml")));
    QObject* dialog = component.create();
    if (!dialog) {
        qWarning("zerivu: the folder dialog could not be created: %s", qPrintable(component.errorString()));
        completion(std::nullopt);
        return;
    }
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    if (m_parentWindow)
        dialog->setProperty("parentWindow", QVariant::fromValue(m_parentWindow.data()));
    new FolderDialogWatcher(dialog, std::move(completion));
    m_dialog = dialog;
    QMetaObject::invokeMethod(dialog, "open");
    // A dialog that could not show itself (its implementation failed to load) would never
    // answer: drop it, which answers "no folder".
    if (!dialog->property("visible").toBool()) {
        qWarning("zerivu: the folder dialog did not open");
        delete dialog;
    }
}

} // namespace zerivu

#include "folder_picker.moc"
