// The "Additional Information" dialog and its job, against pygopherd (a Gopher+ server),
// gophernicus (which is not one) and scripted peers.

#include "menuwin/GopherPlusDialog.h"

#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/PyGopherServer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "transport/ConnectionSlots.h"
#include "widgets/TextView.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

std::shared_ptr<const GopherItem> itemAt(const char *display, const std::string &selector,
                                         int port) {
    auto item = std::make_shared<GopherItem>();
    item->assign({"0", display, selector, "127.0.0.1", std::to_string(port), "+"});
    return item;
}

bool leftNothingBehind() {
    for (const auto &entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind("info", 0) == 0)
            return false;
    return SlotsFree();
}

// Opens the dialog for `item` and waits for its job.
std::string shown(GopherPlusDialog &dialog) {
    EXPECT_TRUE(ServeUntil([&] { return dialog.request()->busy.load() == 0; }, 10000));
    ServeMessagesFor();
    return dialog.view()->toPlainText().toStdString();
}

TEST(GopherPlusDialogTest, PygopherdsAttributeBlocksAreShownWithoutTheirHeaders) {
    TempDir dir;
    ASSERT_TRUE(PyGopherServer::available()) << "pygopherd is not installed";
    PyGopherServer server;
    server.addFile("about.txt", "hello\n");
    GopherPlusDialog dialog(nullptr, itemAt("About this server", "/about.txt", server.port()));
    EXPECT_EQ(dialog.windowTitle(),
              QStringLiteral("Additional Information for \"About this server\""));
    const std::string text = shown(dialog);
    // "+-2", "+INFO", "+ADMIN" and "+VIEWS" are headers; the ADMIN and VIEWS lines remain,
    // one empty line between the two blocks.
    const std::size_t admin = text.find(" Admin: ");
    const std::size_t views = text.find("\n\n text/plain");
    EXPECT_EQ(admin, 0u) << text;
    EXPECT_NE(text.find("\n Mod-Date: "), std::string::npos) << text;
    EXPECT_NE(views, std::string::npos) << text;
    EXPECT_EQ(text.find('+'), std::string::npos) << text;
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << text;
    EXPECT_TRUE(leftNothingBehind());
}

TEST(GopherPlusDialogTest, AServerWithoutGopherPlusHasItsReplyShownByTheSameRules) {
    TempDir dir;
    ASSERT_TRUE(GopherServer::available()) << "gophernicus is not installed";
    GopherServer server;
    server.addFile("note.txt", "+ a line like a header\nplain line\n");
    // It takes the "!" for no part of the selector and sends the document.
    GopherPlusDialog dialog(nullptr, itemAt("Note", "/note.txt", server.port()));
    EXPECT_EQ(shown(dialog), "plain line\n\n");
    EXPECT_TRUE(leftNothingBehind());
}

TEST(GopherPlusDialogTest, AnUnreachableHostLeavesTheViewEmpty) {
    TempDir dir;
    GopherPlusDialog dialog(nullptr, itemAt("Gone", "/x", 1));
    EXPECT_EQ(shown(dialog), "");
    EXPECT_TRUE(leftNothingBehind());
}

TEST(GopherPlusDialogTest, ClosingTheDialogWhileTheReplyIsOnItsWayLeavesNothingBehind) {
    TempDir dir;
    ScriptedPeer peer({peer::readLine(), peer::send("+-1\r\n+INFO: 0x\r\n"), peer::pause(400),
                       peer::send("+ADMIN:\r\n Admin: me\r\n.\r\n"), peer::awaitClientClose(5000)});
    auto dialog = std::make_unique<GopherPlusDialog>(nullptr, itemAt("X", "/x", peer.port()));
    const std::shared_ptr<GopherPlusRequest> request = dialog->request();
    QPointer<TextView> view = dialog->view();
    ASSERT_TRUE(ServeUntil(
        [&] { return view->toPlainText() == QStringLiteral("Loading Gopher+ information..."); }));
    ServeMessagesFor(150);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("Loading Gopher+ information..."));
    dialog.reset();
    ASSERT_TRUE(view.isNull());
    ASSERT_TRUE(ServeUntil([&] { return request->busy.load() == 0; }, 10000));
    EXPECT_TRUE(leftNothingBehind());
    EXPECT_EQ(peer.finish(), std::vector<std::string>{"/x\t!\r\n"});
}

// A server that accepts and never answers would hold the job for the whole time limit; the
// dialog's close ends the wait at once and gives the slot back.
TEST(GopherPlusDialogTest, ClosingTheDialogOnASilentServerEndsTheWaitAtOnce) {
    TempDir dir;
    ScriptedPeer peer({peer::readLine(), peer::awaitClientClose(20000)});
    auto dialog = std::make_unique<GopherPlusDialog>(nullptr, itemAt("X", "/x", peer.port()));
    const std::shared_ptr<GopherPlusRequest> request = dialog->request();
    ServeMessagesFor(300);
    ASSERT_NE(request->busy.load(), 0);
    dialog.reset();
    ASSERT_TRUE(ServeUntil([&] { return request->busy.load() == 0; }, 3000));
    EXPECT_TRUE(leftNothingBehind());
    EXPECT_EQ(peer.finish(), std::vector<std::string>{"/x\t!\r\n"});
}

} // namespace
