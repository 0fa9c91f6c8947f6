#pragma once
// Runs an action only after the back key that asked for it has been released, and swallows that
// key-up, so it does not reach the screen below (the player closes its route this way).
// PressedKeys tracks which logical keys are down (an application event filter, installed once
// at start).
//
//   auto cancel = runAfterBackKeyUp([this] { closeRoute(); });
#include <QObject>
#include <QSet>

#include <functional>

namespace orvane {

class PressedKeys : public QObject {
public:
    static PressedKeys* install();
    static const QSet<int>& keys();
    static bool anyBackKeyDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Returns a function that cancels the pending action.
std::function<void()> runAfterBackKeyUp(std::function<void()> action);

} // namespace orvane
