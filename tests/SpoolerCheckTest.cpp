// A print spooler that accepts and never answers, or whose connect never completes, must not
// hold the program: the Print command and printing itself give up after the spooler's time
// limit, say so, and print nothing. A machine without a spooler still hears "No printers
// defined" at once.
#include "article/SpoolerCheck.h"
#include "article/PrintArticle.h"
#include "article/PrintSettings.h"
#include "article/PrinterDialog.h"
#include "platform/UiSeams.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TempDir.h"

#include <QWidget>

#include <cups/cups.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Boxes = std::vector<std::pair<QString, QMessageBox::Icon>>;

class SpoolerCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSpoolerTimeLimit(300ms);
        SetMessageBoxHandler([this](QWidget *, const QString &text, QMessageBox::Icon icon) {
            boxes.emplace_back(text, icon);
        });
        std::ofstream("doc.txt") << "one line\n";
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetSpoolerTimeLimit(kSpoolerTimeLimit);
    }

    TempDir dir;
    QWidget owner;
    Boxes boxes;
};

TEST_F(SpoolerCheckTest, ASpoolerThatDoesNotAnswerIsNamedAndNothingIsPrinted) {
    const Boxes silent{{QStringLiteral("The print spooler does not answer"), QMessageBox::Warning}};
    const Boxes none{{QStringLiteral("No printers defined"), QMessageBox::Warning}};
    const LoopbackSocket refusing = BindLoopback(-1);
    const struct {
        const char *what;
        std::function<int()> spoolerPort; // the peer lives as long as the case
        SpoolerAnswer answer;
        Boxes boxes;
    } cases[] = {
        {"accepts and never answers",
         [peer = std::make_shared<ScriptedPeer>(
              std::vector<PeerStep>{peer::awaitClientClose(10000)})] { return peer->port(); },
         SpoolerAnswer::Silent, silent},
        {"connect never completes",
         [port = std::make_shared<UnansweredPort>()] { return port->port(); },
         SpoolerAnswer::Silent, silent},
        {"no spooler", [&] { return refusing.port; }, SpoolerAnswer::Unreachable, none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const std::string server = "127.0.0.1:" + std::to_string(c.spoolerPort());
        cupsSetServer(server.c_str());

        const auto start = Clock::now();
        EXPECT_EQ(CheckSpooler(300ms), c.answer);
        PrintSettings settings;
        EXPECT_EQ(SelectPrinter(&owner, settings, true), 0);
        EXPECT_FALSE(settings.selected);
        // Printing on a queue chosen before the spooler fell silent stops at the check too.
        settings.queueName = "Gone";
        settings.selected = true;
        PrintFile(settings, "doc.txt", QStringLiteral("A document"), &owner);
        // Each wait ends with the limit, not with the spooler: far below a minute in all.
        EXPECT_LT(Clock::now() - start, 20s);
        Boxes expected = c.boxes;
        if (c.answer == SpoolerAnswer::Silent)
            expected.insert(expected.end(), c.boxes.begin(), c.boxes.end());
        EXPECT_EQ(boxes, expected);
    }
    ::close(refusing.socket);
}

// However many waits the spooler makes the back end go through (an answer that trickles in
// a byte at a time restarts each of them), the check ends with its one limit: well under
// twice of it, where the trickle alone lasts several times as long.
TEST_F(SpoolerCheckTest, OneLimitHoldsForTheWholeCheck) {
    std::vector<PeerStep> trickle{peer::readLine(), peer::send("HTTP/1.1 200 OK\r\n")};
    for (int i = 0; i < 20; ++i) {
        trickle.push_back(peer::pause(150));
        trickle.push_back(peer::send("X"));
    }
    trickle.push_back(peer::awaitClientClose(10000));
    const struct {
        const char *what;
        std::vector<PeerStep> script;
    } cases[] = {
        {"accepts and never answers", {peer::awaitClientClose(10000)}},
        {"answers a byte at a time", trickle},
    };
    const auto limit = 1000ms;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPeer spooler(c.script);
        const std::string server = "127.0.0.1:" + std::to_string(spooler.port());
        cupsSetServer(server.c_str());
        const auto start = Clock::now();
        EXPECT_EQ(CheckSpooler(limit), SpoolerAnswer::Silent);
        EXPECT_LT(Clock::now() - start, 2 * limit);
    }
}

} // namespace
