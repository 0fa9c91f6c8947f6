#pragma once
// A folder picker the test answers by hand, in place of the dialog.
#include "folder_picker.h"

namespace zerivu::testing {

class FakeFolderPicker : public FolderPicker {
public:
    void pickFolder(Completion completion) override
    {
        ++opened;
        pending = std::move(completion);
    }
    bool isOpen() const { return static_cast<bool>(pending); }
    void choose(std::optional<QString> folder)
    {
        Completion done = std::move(pending);
        pending = nullptr;
        done(std::move(folder));
    }

    int opened = 0;
    Completion pending;
};

} // namespace zerivu::testing
