#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kLengthDigits = 5; // enough for kMaxText
// The longest hand-over a peer may send: the length, ':', the text and ','.
constexpr int kMaxWireBytes = kLengthDigits + 1 + SingleInstance::kMaxText + 1;
constexpr char kAcknowledgement[] = "OK\n";
constexpr int kRetryMilliseconds = 50;

enum class Parse { Incomplete, Done, Bad };

bool allDigits(const QByteArray &bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads one netstring from what a peer sent so far.
Parse parseHandOver(const QByteArray &bytes, std::string &text) {
    const qsizetype colon = bytes.indexOf(':');
    if (colon < 0)
        return bytes.size() <= kLengthDigits && allDigits(bytes) ? Parse::Incomplete : Parse::Bad;
    const QByteArray digits = bytes.left(colon);
    if (digits.isEmpty() || digits.size() > kLengthDigits || !allDigits(digits))
        return Parse::Bad;
    const int length = digits.toInt();
    if (length > SingleInstance::kMaxText)
        return Parse::Bad;
    const qsizetype end = colon + 1 + length; // where the ',' belongs
    if (bytes.size() <= end)
        return Parse::Incomplete;
    if (bytes.size() > end + 1 || bytes[end] != ',')
        return Parse::Bad;
    text.assign(bytes.constData() + colon + 1, static_cast<size_t>(length));
    return Parse::Done;
}

QByteArray wireForm(const std::string &text) {
    return QByteArray::number(static_cast<qulonglong>(text.size())) + ':' +
           QByteArray(text.data(), static_cast<qsizetype>(text.size())) + ',';
}

int remaining(const QDeadlineTimer &deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

} // namespace

SingleInstance::SingleInstance(const QString &directory, QObject *parent)
    : QObject(parent)
    , directory_(QDir(directory).absolutePath())
    , lock_(QDir(directory).absoluteFilePath(QString::fromLatin1(kLockFile))) {
    // The lock lives as long as the program: age alone must never make it stale, only a
    // holder that is gone.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    stopListening();
}

QString SingleInstance::serverName(const QString &directory) {
    QString path = QFileInfo(directory).canonicalFilePath();
    if (path.isEmpty())
        path = QDir(directory).absolutePath();
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("tarvel-") + QString::fromLatin1(hash);
    // The user's own runtime directory keeps other users from the socket; without one the
    // socket goes where Qt puts them, the temporary directory.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + name;
    return name;
}

SingleInstance::Start SingleInstance::start(const std::string &text) {
    const QDeadlineTimer deadline(kHandOverMilliseconds);
    for (;;) {
        // A lock whose holder is gone is removed and taken here.
        if (lock_.tryLock(0)) {
            listen();
            return Start::Primary;
        }
        if (lock_.error() != QLockFile::LockFailedError) {
            problem_ = QStringLiteral("Tarvel: cannot lock %1; another Tarvel could use it too")
                           .arg(directory_);
            return Start::Unguarded;
        }
        if (text.size() > static_cast<size_t>(kMaxText)) {
            problem_ = QStringLiteral("Tarvel: a link of more than %1 bytes cannot be handed to "
                                      "the Tarvel that runs in %2")
                           .arg(kMaxText)
                           .arg(directory_);
            return Start::Failed;
        }
        if (handOver(text, deadline))
            return Start::HandedOver;
        // Between the holder's lock and its listening, or past its end: try the lock again.
        if (deadline.hasExpired()) {
            problem_ =
                QStringLiteral("Tarvel: the Tarvel that runs in %1 does not answer; not started")
                    .arg(directory_);
            return Start::Failed;
        }
        QThread::msleep(std::min(kRetryMilliseconds, remaining(deadline)));
    }
}

// True once the holder acknowledged the text. False when nobody listens yet, or when the
// deadline passed (then start() gives up).
bool SingleInstance::handOver(const std::string &text, const QDeadlineTimer &deadline) {
    QLocalSocket socket;
    socket.connectToServer(serverName(directory_));
    if (!socket.waitForConnected(remaining(deadline)))
        return false;
    socket.write(wireForm(text));
    QByteArray answer;
    while (answer.size() < qsizetype(sizeof kAcknowledgement - 1) && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(remaining(deadline)))
            break;
        answer += socket.read(qsizetype(sizeof kAcknowledgement - 1) - answer.size());
    }
    return answer == kAcknowledgement;
}

void SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kConnectionLimit);
    const QString name = serverName(directory_);
    // We hold the lock, so a socket of that name is a crashed holder's, listened on by nobody.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        problem_ = QStringLiteral("Tarvel: cannot listen on %1 (%2); later starts in %3 will "
                                  "not reach this one")
                       .arg(name, server_->errorString(), directory_);
        server_.reset();
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
}

void SingleInstance::stopListening() {
    server_.reset(); // and with it every connection still open
}

void SingleInstance::accept() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        if (connections_ >= kConnectionLimit) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        connect(socket, &QObject::destroyed, this, [this] { --connections_; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Bounds what a peer can hold: its bytes in the socket's buffer and its time.
        socket->setReadBufferSize(kMaxWireBytes + 1);
        QTimer::singleShot(kPeerMilliseconds, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket) {
    const QByteArray bytes = socket->peek(kMaxWireBytes + 1);
    std::string text;
    switch (parseHandOver(bytes, text)) {
    case Parse::Incomplete:
        return;
    case Parse::Bad:
        socket->abort();
        socket->deleteLater();
        return;
    case Parse::Done:
        break;
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->readAll();
    socket->write(kAcknowledgement);
    socket->disconnectFromServer();
    // Out of the socket's handler: the receiver may open dialogs with loops of their own.
    QTimer::singleShot(0, this, [this, text] {
        if (receiver_)
            receiver_(text);
    });
}
