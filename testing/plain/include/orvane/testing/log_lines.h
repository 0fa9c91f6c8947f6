#pragma once
// The lines a test captured from a log, with their level; safe to fill from any thread.
// The log captures (Qt messages, the engine log) keep their lines here, and a test that
// installs some other log sink records into one directly.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

class LogLines {
public:
    struct Line {
        int level = 0;
        std::string text;
    };

    void add(std::string text, int level = 0)
    {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::move(text)});
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

    std::vector<std::string> lines() const { return select([](const Line&) { return true; }); }
    std::vector<std::string> matching(std::string_view fragment) const
    {
        return select([&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
    }
    std::vector<std::string> atLevel(int level) const
    {
        return select([&](const Line& l) { return l.level == level; });
    }
    bool contains(std::string_view fragment) const { return !matching(fragment).empty(); }
    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    std::size_t count(int level) const { return atLevel(level).size(); }
    // The line at `index`, or an empty text past the end (so a failing expectation reads well).
    std::string at(std::size_t index) const
    {
        std::lock_guard lock(mutex_);
        return index < lines_.size() ? lines_[index].text : std::string();
    }
    // Every line, one per row: for the message of a failing expectation.
    std::string all() const
    {
        std::string text;
        for (const auto& line : lines())
            text += line + "\n";
        return text;
    }

private:
    template <typename Keep>
    std::vector<std::string> select(Keep keep) const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& line : lines_)
            if (keep(line))
                out.push_back(line.text);
        return out;
    }

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

} // namespace orvane::testing
