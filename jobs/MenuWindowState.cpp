#include "jobs/MenuWindowState.h"

SearchText searchText;
std::shared_ptr<const GopherItem> currentItem;
WindowHandle currentMenuWindow;

void SetShortText(std::string &target, std::string_view value) {
    target.assign(value.substr(0, kShortTextLength));
}

std::string SearchText::get() const {
    std::lock_guard lock(mutex_);
    return text_;
}

void SearchText::set(std::string_view text) {
    std::lock_guard lock(mutex_);
    // The text is shown again in the search dialog: a character cut in half would turn the
    // whole text into Latin-1 there.
    SetShortText(text_, CutOnWholeCharacter(text, kShortTextLength));
}
