#pragma once
// CertificateUploadServer: a small HTTP server on the local network that serves one page at a
// secret path, through which another device sends a PKCS#12 client certificate and its password.
//
// It listens only on the addresses the owner shows to the user, accepts one certificate and
// then closes, stops after a few wrong passwords, and stops by itself after ten minutes.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <orvane_core/clock.h>

#include "orvane_net/pkcs12_decoder.h"

class QTcpServer;
class QTcpSocket;

namespace orvane {

class CertificateUploadServer : public QObject {
    Q_OBJECT
public:
    using FailureDescriber = std::function<QString(const Pkcs12Exception&)>;

    static constexpr qint64 kMaxBodyBytes = 65536;
    static constexpr std::chrono::seconds kLifetime{600};
    // Wrong passwords (or unreadable bundles) after which the server stops listening.
    static constexpr int kMaxFailedAttempts = 5;
    // Connections served at once; further ones wait in the system's queue until one ends.
    static constexpr int kMaxConnections = 16;
    // A connection whose request head is not complete by then is closed; one whose body is
    // not complete by the second limit too.
    static constexpr std::chrono::seconds kHeadDeadline{10};
    static constexpr std::chrono::seconds kRequestDeadline{60};
    // After the system refuses to hand over a connection (out of descriptors, say), accepting
    // pauses this long instead of being retried at once.
    static constexpr std::chrono::seconds kAcceptBackoff{1};

    explicit CertificateUploadServer(FailureDescriber describer, Clock& clock = defaultClock(),
                                     QObject* parent = nullptr);
    ~CertificateUploadServer() override;

    // Listens on each given address, all on one port the system picks, and starts the expiry
    // timer. Throws std::runtime_error when the list is empty, holds an address that is not one
    // interface's own (0.0.0.0, ::, broadcast, multicast), a bind fails, or the server has
    // already been started (a server is never restarted).
    void start(const QList<QHostAddress>& addresses);
    // Stops listening and drops open connections; safe to call more than once and before start.
    void close();

    // "/" followed by 32 lower-case hexadecimal digits, made once per server.
    const QString& uploadPath() const { return uploadPath_; }
    // The port the listeners share; 0 before start.
    quint16 port() const { return port_; }
    bool isListening() const;
    // "http://<address>:<port><upload path>", one per address listened on.
    QStringList uploadAddresses() const;
    int failedAttempts() const { return failedAttempts_; }
    // Connections currently served (at most kMaxConnections).
    int connectionCount() const { return int(connections_.size()); }
    // A received bundle is being decoded (on a worker thread; the server keeps answering).
    bool isDecoding() const { return decoding_; }
    // The key-derivation iterations one upload may cost (kPkcs12IterationBudget by default).
    void setIterationBudget(std::uint64_t iterations) { iterationBudget_ = iterations; }

    // The received certificate, once one was accepted.
    const std::optional<Pkcs12Decoded>& result() const { return result_; }
    // Completes with the received certificate; never completes when the server ends without one.
    QCoro::Task<Pkcs12Decoded> waitForResult();

    // The private IPv4 addresses of this machine (10/8, 172.16/12, 192.168/16): the ones the
    // dialog shows and the server listens on.
    static QList<QHostAddress> privateIpv4Addresses();
    static bool isPrivateIpv4(const QHostAddress& address);
    // The upload page.
    static QByteArray pageHtml();

signals:
    void certificateReceived();
    void closed();

private:
    struct Connection;
    void onNewConnection(QTcpServer* listener);
    void onAcceptError(QTcpServer* listener);
    void setAccepting(bool accepting);
    void dropConnection(QTcpSocket* socket);
    void armDeadline(QTcpSocket* socket, Connection& c, std::chrono::seconds limit);
    void startDecode(QTcpSocket* socket, QByteArray bundle, QString password);
    void finishDecode(QTcpSocket* socket, const std::optional<Pkcs12Decoded>& decoded,
                      const std::optional<Pkcs12Exception>& failure);
    void onReadyRead(QTcpSocket* socket);
    void handleHead(QTcpSocket* socket, Connection& c);
    void handleBody(QTcpSocket* socket, Connection& c);
    // Checks an upload body and starts decoding it; answers at once when it is refused.
    void accept(QTcpSocket* socket, const QByteArray& body);
    void answer(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body);
    void finishAnswer(QTcpSocket* socket);

    FailureDescriber describer_;
    Clock& clock_;
    QString uploadPath_;
    std::vector<std::unique_ptr<QTcpServer>> listeners_;
    QList<QHostAddress> addresses_;
    quint16 port_ = 0;
    bool started_ = false;
    ScopedTimer expiry_;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
    std::optional<Pkcs12Decoded> result_;
    int failedAttempts_ = 0;
    bool decoding_ = false;
    bool acceptErrorPause_ = false;
    ScopedTimer acceptBackoff_;
    std::uint64_t iterationBudget_ = kPkcs12IterationBudget;
};

} // namespace orvane
