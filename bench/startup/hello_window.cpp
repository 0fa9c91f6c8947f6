// The baseline of the start-up benchmark: the smallest Qt Quick program that shows a window
// with a scene and quits on its first presented frame, started like zerivu.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 760);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nRectangle { objectName: \"hello\"; color: \"#0a0a0a\" }", QUrl());
    view.setContent(QUrl(), &component, component.create());
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [] {
        std::fprintf(stderr, "hello: first frame\n");
        QCoreApplication::exit(0);
    }, Qt::SingleShotConnection);
    view.show();
    return application.exec();
}
