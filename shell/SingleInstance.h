#pragma once

// One program per data directory. Two processes writing one cache tree and one profile lose
// data, so the first start in a directory takes a lock file in it and listens on a local
// socket named after the directory; a later start there hands its text (a link, or nothing
// for "raise your main window") to that program and ends without touching the directory.
//
// Wire format, one text per connection: the text as a netstring ("<length>:<bytes>,"), so a
// text arrives whole or not at all whatever bytes it holds; the listener answers "OK\n" once
// it has it.

#include <QDeadlineTimer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
public:
    enum class Start {
        Primary,    // the lock is ours and we listen: run the program
        HandedOver, // another program has the directory and took our text: end with 0
        Unguarded,  // the lock cannot be made at all (no write access): run without it
        Failed,     // another program holds the lock but did not take the text: end non-zero
    };
    using Receiver = std::function<void(const std::string &)>;

    static constexpr int kMaxText = 8192; // a link is a few KB at most
    static constexpr int kConnectionLimit = 8;
    static constexpr int kPeerMilliseconds = 2000;     // a peer's whole hand-over, as listener
    static constexpr int kHandOverMilliseconds = 3000; // our whole hand-over, as a later start
    static constexpr const char *kLockFile = "tarvel.lock";

    explicit SingleInstance(const QString &directory, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the directory's lock, or hands `text` over to the program that holds it.
    Start start(const std::string &text);
    // Called on the window thread with each text a later start hands over, never from inside
    // the socket's own handlers.
    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
    // No more hand-overs; the lock stays until this object goes.
    void stopListening();
    // Why start() gave Unguarded or Failed, or why listening failed, for stderr.
    const QString &problem() const { return problem_; }

    // The local socket for a directory: short, and different for every canonical path.
    static QString serverName(const QString &directory);

private:
    bool handOver(const std::string &text, const QDeadlineTimer &deadline);
    void listen();
    void accept();
    void read(QLocalSocket *socket);

    QString directory_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    Receiver receiver_;
    QString problem_;
    int connections_ = 0;
};
