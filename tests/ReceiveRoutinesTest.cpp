/*
 * Exercises three receive routines, NetFetchText, NetFetchBinary and NetSendAndStore, against a
 * ScriptedPeer on the loopback address. transfer() claims a slot, opens it, runs the routine and
 * releases the slot, as jobs do, then collects the lines the peer read and the contents of the
 * target file. The cases pin down how a text reply ends at its lone dot line however the chunks
 * split it, how a binary runs until the close, how the plain exchange stops at its final status
 * line, and which result (0, -4, kNoReply, kReplyCut) each kind of ending gives. Time limits are
 * shortened through SetTimeLimits or detail::exchangeIdleLimitMs where a case must wait for one.
 */
#include "transport/ReceiveRoutines.h"

#include "tests/support/ScriptedPeer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "transport/ConnectionSlots.h"
#include "transport/SocketOps.h"
#include "transport/TimeLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using Routine = std::function<int(int slot)>;

struct Outcome {
    // -99 when the connection could not be opened, otherwise the routine's return value.
    int result;
    // "<no file>" when the target does not exist after the transfer, which tells a missing file
    // apart from an empty one.
    std::string file;
    std::vector<std::string> lines; // what the peer received
};

// One transfer the way every job does it: claim a slot, open, transfer, release.
Outcome transfer(std::vector<PeerStep> script, const Routine &routine, const char *path = "k.art") {
    ScriptedPeer server(std::move(script));
    const int slot = NetGetConnection();
    // -99 is the sentinel for an open that failed, since the routine is then never run.
    Outcome o{-99, {}, {}};
    if (NetOpenConnection(slot, server.port(), "127.0.0.1") == 0)
        o.result = routine(slot);
    // Released whether or not the open succeeded, so no case leaves a slot claimed.
    NetReleaseConnection(slot);
    // Called after the slot is released, and gives back the lines the peer read.
    o.lines = server.finish();
    o.file = std::filesystem::exists(path) ? ReadFile(path) : "<no file>";
    return o;
}

Routine fetchText(const char *selector = "/sel") {
    // A null window handle, so no progress is reported; the target is always k.art.
    return [selector](int slot) { return NetFetchText({}, slot, selector, "k.art"); };
}

// Two menu lines, each ending in CRLF, used as the body of most text replies.
const std::string kMenu = "1Docs\t/docs\tgopher.example\t70\r\n"
                          "0About\t/about.txt\tgopher.example\t70\r\n";

struct TextCase {
    const char *name;
    std::vector<PeerStep> script;
    std::string file;
    int result;
};

class ReceiveRoutinesTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(ReceiveRoutinesTest, TextRepliesAreStoredUpToTheLoneDotLine) {
    using S = ScriptedPeer;
    const std::string nul("a\0b\r\n", 5);
    // The terminator is ".\r\n" at the start of a line: it is found however the chunks split it
    // and is never stored. A dot line followed by more in the same chunk is stored as text.
    // Without a terminator the result is -4 but what came is kept, so "closed after half a
    // terminator" stores kMenu plus ".\r".
    const TextCase cases[] = {
        {"one chunk ending in the terminator", S::chunks({kMenu + ".\r\n"}), kMenu, 0},
        {"terminator as a chunk of its own", S::chunks({kMenu, ".\r\n"}), kMenu, 0},
        {"terminator split after its dot", S::chunks({kMenu + ".", "\r\n"}), kMenu, 0},
        {"terminator split inside its line end", S::chunks({kMenu + ".\r", "\n"}), kMenu, 0},
        {"terminator split before its line end",
         S::chunks({kMenu.substr(0, kMenu.size() - 1), "\n.\r\n"}), kMenu, 0},
        {"a line ending in a dot whose line end comes short",
         S::chunks({"x.", "\r\n", "y\r\n.\r\n"}), "x.\r\ny\r\n", 0},
        {"lines ending in dots before the terminator", S::chunks({"a.\r\n.b\r\n..\r\n.\r\n"}),
         "a.\r\n.b\r\n..\r\n", 0},
        {"empty menu", S::chunks({".\r\n"}), "", 0},
        {"more after a dot line in the same chunk: it was text", S::chunks({"a\r\n.\r\nb\r\n"}),
         "a\r\n.\r\nb\r\n", -4},
        {"more after a dot line that ended a chunk: it was text",
         S::chunks({"a\r\n.\r\n", "b\r\n.\r\n"}, 100), "a\r\n.\r\nb\r\n", 0},
        {"a text dot line split across chunks, then the terminator",
         S::chunks({"a\r\n.", "\r\nb\r\n", ".\r\n"}), "a\r\n.\r\nb\r\n", 0},
        {"two text dot lines running into the terminator", S::chunks({".\r\n.\r\n", ".\r\n"}),
         ".\r\n.\r\n", 0},
        {"closed without terminator", S::chunks({kMenu}), kMenu, -4},
        {"closed after half a terminator", S::chunks({kMenu + ".\r"}), kMenu + ".\r", -4},
        {"NUL bytes are stored", S::chunks({nul + nul, nul + ".\r\n"}), nul + nul + nul, 0},
        {"reset in the middle",
         {peer::readLine(), peer::send("part\r\n"), peer::pause(40), peer::reset()},
         "part\r\n",
         kReplyCut},
        {"closed before anything came", {peer::readLine(), peer::close()}, "<no file>", kNoReply},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so a case that receives nothing shows "<no file>" instead of the previous
        // case's file.
        std::filesystem::remove("k.art");
        const Outcome o = transfer(c.script, fetchText());
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.file, c.file);
        ASSERT_FALSE(o.lines.empty());
        // The first line the peer read is the selector followed by CRLF.
        EXPECT_EQ(o.lines[0], "/sel\r\n");
    }
}

TEST_F(ReceiveRoutinesTest, NothingReceivedLeavesAnOlderFileAlone) {
    // A file from an earlier fetch must survive a fetch that receives not a byte.
    WriteFile("k.art", "from an earlier fetch");
    const Outcome o = transfer({peer::readLine(), peer::close()}, fetchText());
    EXPECT_EQ(o.result, kNoReply);
    EXPECT_EQ(o.file, "from an earlier fetch");
}

// A dot line that ends what has arrived is the end of the reply only when nothing follows
// soon: a server that holds the connection open after it is not waited on for long, and
// one that is merely slow with the rest is not cut short.
TEST_F(ReceiveRoutinesTest, ADotLineEndsTheReplyOnlyWhenNothingFollowsSoon) {
    using Clock = std::chrono::steady_clock;
    // The peer waits up to 10 s for the client to close, so a routine that waited for the close
    // would exceed atMostMs.
    const auto held = peer::awaitClientClose(10000);
    struct Case {
        const char *name;
        std::vector<PeerStep> script;
        std::string file;
        int result;
        // Upper bound in ms for the whole transfer, connection setup included.
        int atMostMs;
    } cases[] = {
        {"terminator, then the connection held open",
         {peer::readLine(), peer::send(kMenu + ".\r\n"), held},
         kMenu,
         0,
         900},
        {"a dot line, then more after 100 ms, then the terminator held open",
         {peer::readLine(), peer::send("a\r\n.\r\n"), peer::pause(100), peer::send("b\r\n.\r\n"),
          held},
         "a\r\n.\r\nb\r\n",
         0,
         1600},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        const Outcome o = transfer(std::move(c.script), fetchText());
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.file, c.file);
        EXPECT_LT(took.count(), c.atMostMs);
    }
}

// The receive time limit, told apart from a failed connection: before anything came the
// server never answered; after some text the reply broke off and what came is kept.
TEST_F(ReceiveRoutinesTest, ASilentServerIsToldApartFromOneThatAnswered) {
    // Only the receive limit is cut to 300 ms; the connect limit keeps its usual value.
    SetTimeLimits({kConnectTimeLimit, std::chrono::milliseconds(300)});
    const auto held = peer::awaitClientClose(10000);
    // silent sends nothing after reading the request, while stalled sends one line and then stops.
    const Outcome silent = transfer({peer::readLine(), held}, fetchText());
    const Outcome stalled = transfer({peer::readLine(), peer::send("part\r\n"), held}, fetchText());
    SetTimeLimits({});
    EXPECT_EQ(silent.result, kNoReply);
    EXPECT_EQ(silent.file, "<no file>");
    EXPECT_EQ(stalled.result, kReplyCut);
    EXPECT_EQ(stalled.file, "part\r\n");
}

TEST_F(ReceiveRoutinesTest, ProgressCountsEveryByteOnTheWindowThread) {
    StatusWindow window;
    // 995 x's plus "\r\n" plus the 3-byte ".\r\n" make the 1000 bytes checked below.
    const std::string body(1000 - 5, 'x');
    const std::string reply = body + "\r\n" + ".\r\n"; // 1000 bytes, the last 3 the dot line
    ASSERT_EQ(reply.size(), 1000u);
    Outcome o;
    // The transfer runs as a job while this thread serves messages, so progress messages reach the
    // window here.
    RunJobServingMessages([&] {
        o = transfer(ScriptedPeer::chunks({reply.substr(0, 600), reply.substr(600)}),
                     [&](int slot) { return NetFetchText(window.handle(), slot, "", "k.art"); });
    });
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.file, body + "\r\n");
    const auto texts = window.statusTexts();
    ASSERT_FALSE(texts.empty());
    // The count covers all 1000 bytes received, the dot line included, although the file holds
    // only 997.
    EXPECT_EQ(texts.back(), "1000 bytes transferred ");
    for (const auto &r : window.received)
        EXPECT_EQ(r.thread, std::this_thread::get_id());
}

TEST_F(ReceiveRoutinesTest, BinariesAreStoredWholeUntilTheClose) {
    StatusWindow window;
    // NUL, 0xFF and ".\r\n" lines inside the data, since a binary is not scanned for a terminator;
    // the first chunk ends after 5 bytes.
    std::string binary = std::string("\x00\xff\r\n.\r\n", 7) + std::string(3000, '\x7f') + ".\r\n";
    Outcome o;
    RunJobServingMessages([&] {
        o = transfer(
            ScriptedPeer::chunks({binary.substr(0, 5), binary.substr(5)}),
            [&](int slot) { return NetFetchBinary(window.handle(), slot, "/bin", "k.gif"); },
            "k.gif");
    });
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.file, binary);
    EXPECT_EQ(o.lines.at(0), "/bin\r\n");
    EXPECT_EQ(window.statusTexts().back(), std::to_string(binary.size()) + " bytes transferred ");

    const Outcome broken = transfer(
        {peer::readLine(), peer::send("abc"), peer::pause(40), peer::reset()},
        [](int slot) { return NetFetchBinary({}, slot, "/bin", "k.gif"); }, "k.gif");
    // A reset after "abc" gives -4, and the bytes that came are kept.
    EXPECT_EQ(broken.result, -4);
    EXPECT_EQ(broken.file, "abc");

    // Not a byte is no file, however the server ended.
    const Outcome empty = transfer(
        {peer::readLine(), peer::close()},
        [](int slot) { return NetFetchBinary({}, slot, "/bin", "k.gif"); }, "k.gif");
    EXPECT_EQ(empty.result, kNoReply);
}

TEST_F(ReceiveRoutinesTest, PlainExchangeEndsAtTheFinalLineOfTheReply) {
    const auto exchange = [](int slot) {
        return NetSendAndStore(slot, "query name=x\r\n", "k.sch");
    };
    // Lines starting with "-" continue the reply; the first line without a leading dash, such as
    // "200:Ok.", is its final line.
    const std::string entries = "102:There were 2 matches to your request.\r\n"
                                "-200:1:   name: Ann Lee\r\n"
                                "-200:2:   name: Bo Lee\r\n";
    // 16 characters of prefix, 480 fills and CRLF make a 498-byte continuation line, long enough
    // to fill a receive chunk by itself.
    const std::string fill = "-200:2:   text: " + std::string(480, 'f') + "\r\n";
    // The server keeps the connection open for the next command, so each reply must end by
    // itself: held open for 5 s, every case would fail on its own time limit instead.
    const auto keepOpen = peer::awaitClientClose(5000);
    struct Case {
        const char *name;
        std::vector<PeerStep> script;
        std::string file;
        int result;
    } cases[] = {
        {"one segment",
         {peer::readLine(), peer::send(entries + "200:Ok.\r\n"), keepOpen},
         entries + "200:Ok.\r\n",
         0},
        {"split inside an entry line",
         {peer::readLine(), peer::send(entries.substr(0, 60)), peer::pause(100),
          peer::send(entries.substr(60) + "200:Ok.\r\n"), keepOpen},
         entries + "200:Ok.\r\n",
         0},
        {"split before the final line",
         {peer::readLine(), peer::send(entries), peer::pause(100), peer::send("200:Ok.\r\n"),
          keepOpen},
         entries + "200:Ok.\r\n",
         0},
        {"a full chunk, then the rest", ScriptedPeer::chunks({fill, fill + "200:Ok.\r\n"}),
         fill + fill + "200:Ok.\r\n", 0},
        {"nothing matched",
         {peer::readLine(), peer::send("501:No matches to your query.\r\n"), keepOpen},
         "501:No matches to your query.\r\n",
         0},
        {"closed before the final line", ScriptedPeer::chunks({entries}), entries, -4},
        {"closed before a byte came", ScriptedPeer::chunks({}), "", kNoReply},
        {"what follows the final line is no part of the reply",
         {peer::readLine(), peer::send("200:Ok.\r\n200:Bye!\r\n"), keepOpen},
         "200:Ok.\r\n",
         0},
    };
    for (auto &c : cases) {
        // Any case that ended only on its time limit would take the 5 s of keepOpen and fail.
        const Outcome o = transfer(std::move(c.script), exchange, "k.sch");
        EXPECT_EQ(o.result, c.result) << c.name;
        EXPECT_EQ(o.file, c.file) << c.name;
        EXPECT_EQ(o.lines.at(0), "query name=x\r\n") << c.name;
    }
}

TEST_F(ReceiveRoutinesTest, PlainExchangeGivesUpOnASilentServer) {
    // exchange() sets the idle limit to 300 ms and returns the old value, which is put back at
    // once after the transfer.
    const int limit = detail::exchangeIdleLimitMs.exchange(300);
    const Outcome o = transfer(
        {peer::readLine(), peer::send("-200:1:   name: Ann\r\n"), peer::awaitClientClose(10000),
         peer::send("200:Ok.\r\n")},
        [](int slot) { return NetSendAndStore(slot, "query name=x\r\n", "k.sch"); }, "k.sch");
    detail::exchangeIdleLimitMs = limit;
    EXPECT_EQ(o.result, -4);
    EXPECT_EQ(o.file, "-200:1:   name: Ann\r\n");
}

// Every wait of a transfer ends as soon as the window its job works for closes, with the
// usual limits of half a minute and a minute in force: a server that accepts and says
// nothing more holds no slot past the close.
TEST_F(ReceiveRoutinesTest, EveryWaitEndsWhenTheHoldersWindowCloses) {
    // The idle limit must be back at its usual value, so that the window closing, not a shortened
    // limit, is what ends each wait.
    ASSERT_EQ(detail::exchangeIdleLimitMs.load(), kReceiveTimeLimit.count());
    const auto held = peer::awaitClientClose(60000);
    struct Case {
        const char *name;
        std::vector<PeerStep> script;
        Routine routine;
    } cases[] = {
        {"a text reply", {peer::readLine(), held}, fetchText()},
        {"a text reply part-way", {peer::readLine(), peer::send("part\r\n"), held}, fetchText()},
        {"a binary",
         {peer::readLine(), peer::send("GIF8"), held},
         [](int slot) { return NetFetchBinary({}, slot, "/b", "k.gif"); }},
        {"the plain exchange",
         {peer::readLine(), held},
         [](int slot) { return NetSendAndStore(slot, "query name=x\r\n", "k.sch"); }},
        {"the plain exchange part-way",
         {peer::readLine(), peer::send("102:There were"), held},
         [](int slot) { return NetSendAndStore(slot, "query name=x\r\n", "k.sch"); }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer server(std::move(c.script));
        CloseFlag closed;
        // The flag is tied to the slot when it is claimed; setting it later stands for the
        // holder's window closing.
        const int slot = NetGetConnection(&closed);
        ASSERT_EQ(NetOpenConnection(slot, server.port(), "127.0.0.1"), 0);
        auto result = std::async(std::launch::async, c.routine, slot);
        // Still running after 300 ms shows the routine is really waiting on the silent peer.
        ASSERT_EQ(result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        closed.set();
        // It must end within 3 s, far below the half-minute and one-minute limits.
        ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready);
        EXPECT_LT(result.get(), 0);
        NetReleaseConnection(slot);
        server.finish(); // the server has seen the connection closed
    }
}

TEST_F(ReceiveRoutinesTest, UncreatableTargetClaimsNothingAndTheSlotIsReleased) {
    // The directory does not exist, so the target file cannot be created.
    const char *path = "missing/dir/k.art";
    const Routine routines[] = {
        [&](int slot) { return NetFetchText({}, slot, "", path); },
        [&](int slot) { return NetFetchBinary({}, slot, "", path); },
        [&](int slot) { return NetSendAndStore(slot, "x\r\n", path); },
    };
    for (const auto &routine : routines) {
        const Outcome o = transfer(ScriptedPeer::chunks({"data\r\n.\r\n"}), routine, path);
        // Each routine gives -4 and creates no file, although the peer sent a complete reply.
        EXPECT_EQ(o.result, -4);
        EXPECT_EQ(o.file, "<no file>");
    }
    // Every slot's busy flag is 0 again after the three failed transfers.
    for (int slot = 0; slot < kConnectionSlotCount; ++slot)
        EXPECT_EQ(connectionSlots[slot].busy.load(), 0);
}

} // namespace
