#include "sign_in_back_scope.h"

#include <QPointer>

namespace orvane {

SignInBackScope::SignInBackScope(QQuickItem* parent) : QQuickItem(parent)
{
    QPointer<SignInBackScope> self(this);
    token_ = InlineBackInterceptor::add([self] { return self && self->handleBack(); });
}

SignInBackScope::~SignInBackScope() { InlineBackInterceptor::remove(token_); }

void SignInBackScope::setCurrent(bool current)
{
    if (current == current_)
        return;
    current_ = current;
    emit currentChanged();
}

bool SignInBackScope::handleBack()
{
    if (!current_)
        return false;
    emit back();
    return true;
}

} // namespace orvane
