#pragma once

// How a window's jobs learn that it closed. The window sets the flag in its close handling
// before it deletes anything; a job looks at it after every wait and every chunk, and then
// releases its slot and stops. Copies of a window's record share one flag, so a job that
// still holds an older copy learns of the close as well.

#include <atomic>
#include <memory>

class CloseFlag {
public:
    void set() const { flag_->store(true); }
    bool isSet() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};
