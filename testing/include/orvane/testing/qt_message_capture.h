#pragma once
// The Qt messages logged while a capture lives, kept with their type (QtMsgType).
//
// The Qt test main fails the running test on every Qt warning or critical message that no
// live capture expects. A test whose point is a warning declares it:
//     QtMessageCapture messages;
//     messages.expect("cannot open");
// and may then check that it came (messages.count(QtWarningMsg), messages.contains(...)).
#include <orvane/testing/log_lines.h>

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::testing {

class QtMessageCapture : public LogLines {
public:
    QtMessageCapture();
    ~QtMessageCapture();
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    // Warnings containing the fragment are expected: they do not fail the test.
    QtMessageCapture& expect(const QString& fragment);
    bool expects(const std::string& message) const;

    std::size_t count(QtMsgType type) const { return LogLines::count(static_cast<int>(type)); }
    std::vector<std::string> warnings() const { return atLevel(QtWarningMsg); }

private:
    mutable std::mutex expectedMutex_;
    std::vector<std::string> expected_;
};

// Installs the handler that feeds the captures and fails a test on an unexpected warning
// (the Qt test main calls it once).
void installQtMessageCheck();

} // namespace orvane::testing
