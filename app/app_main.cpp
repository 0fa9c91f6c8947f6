#include "app_main.h"

#include "app/router/app_shell.h"
#include "app/router/single_instance.h"
#include "app/ui/navigation/shell_qml.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QUrl>

namespace orvane {

bool forwardToRunningInstance(const QStringList& arguments)
{
    const QList<QUrl> links = SingleInstance::linksIn(arguments);
    if (links.isEmpty())
        return false;
    return SingleInstance().forwardToRunningInstance(links);
}

int appMain(QQuickView& window)
{
    registerShellQmlTypes();
    // The session answers come from the start-up wiring; until it plugs them in, the shell runs
    // signed out.
    auto* shell = new AppShell(AppShell::Options{}, &window);
    shell->setObjectName(QStringLiteral("orvaneShell"));
    shell->attachWindow(&window);
    shell->start();

    window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    window.setInitialProperties({{QStringLiteral("appShell"), QVariant::fromValue<QObject*>(shell)}});
    window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/Main.qml")));
    if (window.status() != QQuickView::Ready || !window.rootObject()) {
        for (const QQmlError& error : window.errors())
            qWarning("orvane: %s", qPrintable(error.toString()));
        return 1;
    }
    return 0;
}

void listenForDeepLinks(QQuickView& window, const QStringList& arguments)
{
    auto* shell = window.findChild<AppShell*>(QStringLiteral("orvaneShell"));
    if (!shell)
        return;
    auto* instance = new SingleInstance(SingleInstance::defaultSocketPath(), &window);
    if (!instance->listen())
        qWarning("orvane: another instance holds %s; links will not reach this one", qPrintable(instance->socketPath()));
    QObject::connect(instance, &SingleInstance::linkReceived, shell, [shell](const QUrl& link) {
        shell->deepLinks().handleLink(link);
    });
    for (const QUrl& link : SingleInstance::linksIn(arguments))
        shell->deepLinks().handleLink(link);
}

} // namespace orvane
