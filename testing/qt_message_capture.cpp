#include <orvane/testing/qt_message_capture.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane::testing {
namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<QtMessageCapture*>& captures()
{
    static std::vector<QtMessageCapture*> live;
    return live;
}

QtMessageHandler& previousHandler()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::string text = message.toStdString();
    bool expected = false;
    {
        std::lock_guard lock(registryMutex());
        for (auto* capture : captures()) {
            capture->add(text, static_cast<int>(type));
            expected = expected || capture->expects(text);
        }
    }
    const bool warning = type == QtWarningMsg || type == QtCriticalMsg;
    if (warning && !expected && ::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "unexpected Qt " << (type == QtWarningMsg ? "warning" : "critical message") << ": " << text
                      << " (a test whose point is this message declares it with QtMessageCapture::expect)";
    if (previousHandler() && !(warning && expected))
        previousHandler()(type, context, message);
}

} // namespace

QtMessageCapture::QtMessageCapture()
{
    std::lock_guard lock(registryMutex());
    captures().push_back(this);
}

QtMessageCapture::~QtMessageCapture()
{
    std::lock_guard lock(registryMutex());
    auto& live = captures();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

QtMessageCapture& QtMessageCapture::expect(const QString& fragment)
{
    std::lock_guard lock(expectedMutex_);
    expected_.push_back(fragment.toStdString());
    return *this;
}

bool QtMessageCapture::expects(const std::string& message) const
{
    std::lock_guard lock(expectedMutex_);
    return std::any_of(expected_.begin(), expected_.end(),
                       [&](const std::string& fragment) { return message.find(fragment) != std::string::npos; });
}

void installQtMessageCheck()
{
    previousHandler() = qInstallMessageHandler(handle);
}

} // namespace orvane::testing
