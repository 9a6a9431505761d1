// Sends, posts and handlers that name a message with the wrong types. Each case is compiled on
// its own by ctest (wrong_message_types.*) and must be refused for its types; without a case
// the file compiles, so a refusal is never an include gone wrong.

#include "platform/Messages.h"

#include <string>

void Wrong([[maybe_unused]] const WindowHandle &window) {
#if defined(WRONG_TEXT)
    SendMsg(window, UM_STATUS, std::string("a text, not a pointer to one"));
#elif defined(WRONG_POINTER)
    const GopherItem *item = nullptr;
    SendMsg(window, UM_OPENBOOKMARK, item); // a bookmark is wanted
#elif defined(WRONG_INTEGER)
    SendMsg(window, UM_LOADMENU, "3/1/", 1); // a flag, not a number
#elif defined(WRONG_PAIR)
    SendMsg(window, TBM_SETIMAGE, ParamPair{430, 0}, 611);
#elif defined(WRONG_RAW)
    SendMsg(window, UM_SETSERVER.number, 3, 0);
#elif defined(WRONG_POST)
    PostMsg(window, UM_STATUS, "a text that may be gone when it is handled");
#elif defined(WRONG_HANDLER)
    OnMessage(UM_SETSERVER, [](long, long) {}); // the host is a text
#else
    SendMsg(window, UM_STATUS, "fine");
    PostMsg(window, WM_COMMAND, 1);
    OnMessage(UM_SETSERVER, [](long, const char *) {});
#endif
}
