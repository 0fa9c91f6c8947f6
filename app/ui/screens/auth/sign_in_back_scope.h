#pragma once
// SignInBackScope: what Back does on a sign-in screen. While it exists it is registered with
// the inline Back interceptor; a Back that reaches it while its page is the router's top page
// runs the screen's own Back action (`back`) instead of popping the page. A page covered by
// another page lets Back pass.
#include "app/router/back_handling.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace orvane {

class SignInBackScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Whether the scope's page is the current, topmost page.
    Q_PROPERTY(bool current READ current WRITE setCurrent NOTIFY currentChanged)
public:
    explicit SignInBackScope(QQuickItem* parent = nullptr);
    ~SignInBackScope() override;

    bool current() const { return current_; }
    void setCurrent(bool current);
    // Answers whether the scope consumed Back.
    bool handleBack();

signals:
    void currentChanged();
    void back();

private:
    bool current_ = false;
    InlineBackInterceptor::Token token_ = 0;
};

} // namespace orvane
