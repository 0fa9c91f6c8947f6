#pragma once
// UserRepository: the user of the active session, and a signal for every change of it (also a
// change to none).
#include <QObject>

#include <optional>

#include "app/auth/models/user.h"

namespace orvane {

class UserRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<PrivateUser>& currentUser() const { return currentUser_; }
    void setCurrentUser(std::optional<PrivateUser> user)
    {
        currentUser_ = std::move(user);
        emit currentUserChanged();
    }

signals:
    void currentUserChanged();

private:
    std::optional<PrivateUser> currentUser_;
};

} // namespace orvane
