#include "server_core/upload/certificate_upload_server.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QCoroSignal>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>
#include <orvane_core/outside_json.h>
#include <stdexcept>
#include <sys/socket.h>

namespace orvane {
namespace {

constexpr qsizetype kMaxHeadBytes = 16384;
// What a connection may have buffered at most: a full head and a chunked body with its framing.
constexpr qint64 kMaxBufferBytes = kMaxHeadBytes + 2 * CertificateUploadServer::kMaxBodyBytes;

// Addresses that are no single interface's own: listening there would reach every network.
bool isWildcardAddress(const QHostAddress& address)
{
    return address.isNull() || address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6) || address == QHostAddress(QHostAddress::Any)
        || address.isBroadcast() || address.isMulticast();
}

struct DecodeOutcome {
    std::optional<Pkcs12Decoded> decoded;
    std::optional<Pkcs12Exception> failure;
};

QString randomToken()
{
    QString token;
    for (int i = 0; i < 16; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0'));
    return token;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

const char kPage[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Orvane</title>
<style>
body { background: #111; color: #eee; font-family: sans-serif; margin: 0; padding: 24px; }
main { max-width: 420px; margin: 0 auto; }
input, button { display: block; width: 100%; box-sizing: border-box; margin: 12px 0; padding: 10px; font-size: 16px; }
#msg { white-space: pre-wrap; }
</style>
</head>
<body>
<main>
<h1>Send a client certificate</h1>
<p>Pick the .p12 or .pfx file and enter its password. It goes straight to your TV over this network.</p>
<input type="file" id="file" accept=".p12,.pfx">
<input type="password" id="password" placeholder="Password">
<button id="send">Send</button>
<div id="msg"></div>
</main>
<script>
(function () {
  var msg = document.getElementById('msg');
  function show(text) { msg.textContent = text; }
  document.getElementById('send').addEventListener('click', function () {
    var file = document.getElementById('file').files[0];
    if (!file) { show('Choose a file first.'); return; }
    var reader = new FileReader();
    reader.onload = function () {
      var bytes = new Uint8Array(reader.result);
      var binary = '';
      for (var i = 0; i < bytes.length; i += 8192) {
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      }
      var base64 = btoa(binary);
      show('Sending...');
      fetch(window.location.pathname, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ p12Base64: base64, password: document.getElementById('password').value })
      }).then(function (response) {
        return response.text().then(function (text) {
          if (response.status >= 200 && response.status <= 299) { show('Sent. Finish on your TV.'); }
          else { show(text ? text : "That didn't work. Try again."); }
        });
      }, function () {
        show('The TV stopped listening. Start again from the TV.');
      });
    };
    reader.readAsArrayBuffer(file);
  });
})();
</script>
</body>
</html>
)HTML";

} // namespace

struct CertificateUploadServer::Connection {
    QByteArray buffer;
    bool headDone = false;
    bool answered = false;
    QByteArray method;
    QByteArray path;
    qint64 contentLength = 0;
    bool chunked = false;
    bool decoding = false; // the body is complete and being decoded
    QByteArray body; // de-chunked body of a chunked upload
    ScopedTimer deadline;
};

CertificateUploadServer::CertificateUploadServer(FailureDescriber describer, Clock& clock, QObject* parent)
    : QObject(parent)
    , describer_(std::move(describer))
    , clock_(clock)
    , uploadPath_(QLatin1Char('/') + randomToken())
{
}

CertificateUploadServer::~CertificateUploadServer()
{
    expiry_.cancel();
    for (auto& [socket, connection] : connections_) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    connections_.clear();
}

bool CertificateUploadServer::isPrivateIpv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    if (!ok || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == ((192u << 8) | 168u);
}

QList<QHostAddress> CertificateUploadServer::privateIpv4Addresses()
{
    QList<QHostAddress> out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (isPrivateIpv4(a) && !out.contains(a))
            out << a;
    return out;
}

QByteArray CertificateUploadServer::pageHtml()
{
    return QByteArray(kPage);
}

void CertificateUploadServer::start(const QList<QHostAddress>& addresses)
{
    if (started_)
        throw std::runtime_error("The certificate upload server has already been started");
    if (addresses.isEmpty())
        throw std::runtime_error("No address to listen on");
    for (const QHostAddress& address : addresses)
        if (isWildcardAddress(address))
            throw std::runtime_error("Not an interface's own address: " + address.toString().toStdString());
    started_ = true;
    for (const QHostAddress& address : addresses) {
        auto listener = std::make_unique<QTcpServer>(this);
        if (!listener->listen(address, port_)) {
            const std::string why = listener->errorString().toStdString();
            listeners_.clear();
            port_ = 0;
            throw std::runtime_error("Cannot listen on " + address.toString().toStdString() + ": " + why);
        }
        port_ = listener->serverPort();
        // Qt takes no more connections off the system's queue than the cap lets through.
        listener->setMaxPendingConnections(1);
        QTcpServer* raw = listener.get();
        connect(raw, &QTcpServer::newConnection, this, [this, raw] { onNewConnection(raw); });
        connect(raw, &QTcpServer::acceptError, this, [this, raw] { onAcceptError(raw); });
        listeners_.push_back(std::move(listener));
        addresses_ << address;
    }
    expiry_ = clock_.schedule(std::chrono::duration_cast<Clock::Duration>(kLifetime), this, [this] { close(); });
}

void CertificateUploadServer::close()
{
    expiry_.cancel();
    acceptBackoff_.cancel();
    const bool wasListening = !listeners_.empty();
    for (auto& listener : listeners_)
        listener->close();
    listeners_.clear();
    // Drop every connection except the ones still sending their answer.
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->second->answered) {
            ++it;
            continue;
        }
        QTcpSocket* socket = it->first;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        it = connections_.erase(it);
    }
    if (wasListening)
        emit closed();
}

bool CertificateUploadServer::isListening() const
{
    return !listeners_.empty();
}

QStringList CertificateUploadServer::uploadAddresses() const
{
    QStringList out;
    for (const QHostAddress& a : addresses_)
        out << QStringLiteral("http://%1:%2%3").arg(a.toString()).arg(port_).arg(uploadPath_);
    return out;
}

QCoro::Task<Pkcs12Decoded> CertificateUploadServer::waitForResult()
{
    if (!result_)
        co_await qCoro(this, &CertificateUploadServer::certificateReceived);
    co_return *result_;
}

void CertificateUploadServer::onNewConnection(QTcpServer* listener)
{
    while (int(connections_.size()) < kMaxConnections) {
        QTcpSocket* socket = listener->nextPendingConnection();
        if (!socket)
            break;
        socket->setParent(nullptr);
        // Qt buffers no more than a request may hold; the rest waits in the system.
        socket->setReadBufferSize(kMaxBufferBytes);
        auto& c = connections_[socket];
        c = std::make_unique<Connection>();
        armDeadline(socket, *c, kHeadDeadline);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A sender that went away before its body arrived gets no answer.
            dropConnection(socket);
        });
    }
    if (int(connections_.size()) >= kMaxConnections)
        setAccepting(false);
}

void CertificateUploadServer::onAcceptError(QTcpServer*)
{
    // Qt stops accepting after such an error; try again later, never in a tight loop.
    acceptErrorPause_ = true;
    setAccepting(false);
    acceptBackoff_ = clock_.schedule(std::chrono::duration_cast<Clock::Duration>(kAcceptBackoff), this, [this] {
        acceptErrorPause_ = false;
        setAccepting(int(connections_.size()) < kMaxConnections);
    });
}

void CertificateUploadServer::setAccepting(bool accepting)
{
    accepting = accepting && !acceptErrorPause_;
    for (auto& listener : listeners_) {
        if (accepting) {
            listener->resumeAccepting();
            // Connections Qt took before pausing are served first.
            if (listener->hasPendingConnections())
                QMetaObject::invokeMethod(this, [this, raw = listener.get()] { onNewConnection(raw); },
                                          Qt::QueuedConnection);
        } else {
            listener->pauseAccepting();
        }
    }
}

void CertificateUploadServer::dropConnection(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    socket->disconnect(this);
    connections_.erase(it);
    socket->abort();
    socket->deleteLater();
    if (int(connections_.size()) < kMaxConnections)
        setAccepting(true);
}

void CertificateUploadServer::armDeadline(QTcpSocket* socket, Connection& c, std::chrono::seconds limit)
{
    c.deadline = clock_.schedule(std::chrono::duration_cast<Clock::Duration>(limit), this, [this, socket] {
        auto it = connections_.find(socket);
        if (it != connections_.end() && !it->second->answered && !it->second->decoding)
            dropConnection(socket);
    });
}

void CertificateUploadServer::onReadyRead(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    Connection& c = *it->second;
    if (c.answered || c.decoding) {
        socket->readAll();
        return;
    }
    // Never more than a request may hold: an oversized one is refused below.
    c.buffer += socket->read(std::max<qint64>(0, kMaxBufferBytes + 1 - c.buffer.size()));
    if (c.buffer.size() > kMaxBufferBytes) {
        answer(socket, 413, "text/plain; charset=utf-8", {});
        return;
    }
    if (!c.headDone)
        handleHead(socket, c);
    else
        handleBody(socket, c);
}

void CertificateUploadServer::handleHead(QTcpSocket* socket, Connection& c)
{
    const qsizetype end = c.buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (c.buffer.size() > kMaxHeadBytes)
            answer(socket, 431, {}, {});
        return;
    }
    const QList<QByteArray> lines = c.buffer.left(end).split('\n');
    c.buffer.remove(0, end + 4);
    c.headDone = true;
    armDeadline(socket, c, kRequestDeadline);
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        answer(socket, 400, {}, {});
        return;
    }
    c.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype q = target.indexOf('?');
    c.path = q < 0 ? target : target.left(q);
    bool expectContinue = false;
    bool lengthOk = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            c.contentLength = value.toLongLong(&lengthOk);
        else if (name == "transfer-encoding")
            c.chunked = value.toLower().contains("chunked");
        else if (name == "expect")
            expectContinue = value.toLower() == "100-continue";
    }

    if (c.path != uploadPath_.toLatin1()) {
        answer(socket, 404, {}, {});
        return;
    }
    if (c.method == "GET") {
        answer(socket, 200, "text/html; charset=utf-8", pageHtml());
        return;
    }
    if (c.method != "POST") {
        answer(socket, 405, {}, {});
        return;
    }
    if (result_) {
        answer(socket, 410, "text/plain; charset=utf-8", {});
        return;
    }
    if (!lengthOk || c.contentLength < 0) {
        answer(socket, 400, "text/plain; charset=utf-8", {});
        return;
    }
    if (!c.chunked && c.contentLength > kMaxBodyBytes) {
        // Announced as too large: refused before a byte of it is read.
        answer(socket, 413, "text/plain; charset=utf-8", {});
        return;
    }
    if (expectContinue)
        socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    handleBody(socket, c);
}

void CertificateUploadServer::handleBody(QTcpSocket* socket, Connection& c)
{
    if (!c.chunked) {
        if (c.buffer.size() > kMaxBodyBytes) {
            answer(socket, 413, "text/plain; charset=utf-8", {});
            return;
        }
        if (c.buffer.size() < c.contentLength)
            return;
        accept(socket, c.buffer.left(c.contentLength));
        return;
    }
    // Chunked: take whole chunks off the buffer as they arrive.
    while (true) {
        const qsizetype lineEnd = c.buffer.indexOf("\r\n");
        if (lineEnd < 0) {
            if (c.buffer.size() > 64)
                answer(socket, 400, "text/plain; charset=utf-8", {});
            return;
        }
        bool ok = false;
        const QByteArray sizeText = c.buffer.left(lineEnd).split(';').value(0).trimmed();
        const qint64 size = sizeText.toLongLong(&ok, 16);
        if (!ok || size < 0) {
            answer(socket, 400, "text/plain; charset=utf-8", {});
            return;
        }
        // Compared without adding: a size near the integer limit must not wrap.
        if (size > kMaxBodyBytes - c.body.size()) {
            answer(socket, 413, "text/plain; charset=utf-8", {});
            return;
        }
        if (size == 0) {
            // The last chunk; trailers are ignored.
            if (c.buffer.indexOf("\r\n\r\n", lineEnd) < 0 && c.buffer.mid(lineEnd, 4) != "\r\n\r\n")
                return;
            accept(socket, c.body);
            return;
        }
        if (c.buffer.size() < lineEnd + 2 + size + 2)
            return;
        c.body += c.buffer.mid(lineEnd + 2, size);
        c.buffer.remove(0, lineEnd + 2 + size + 2);
    }
}

void CertificateUploadServer::finishAnswer(QTcpSocket* socket)
{
    // Once the answer is out, close only our sending side and drop whatever the peer still
    // sends: closing at once while body bytes arrive would reset the connection and the peer
    // could lose the answer (a 413 in the middle of an upload, say). The peer closes after
    // reading; one that does not is cut off after a while.
    auto halfClose = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, halfClose);
    halfClose();
    clock_.schedule(std::chrono::seconds(10), socket, [socket] { socket->abort(); });
}

void CertificateUploadServer::accept(QTcpSocket* socket, const QByteArray& body)
{
    const QByteArray plain = "text/plain; charset=utf-8";
    if (result_) {
        answer(socket, 410, plain, {});
        return;
    }
    QByteArray bundle;
    QString password;
    try {
        const nlohmann::json json = parseOutsideJson(std::string_view(body.constData(), std::size_t(body.size())));
        if (!json.is_object() || !json.contains("p12Base64") || !json["p12Base64"].is_string()
            || !json.contains("password") || !json["password"].is_string()) {
            answer(socket, 400, plain, {});
            return;
        }
        const QByteArray encoded = QByteArray::fromStdString(json["p12Base64"].get<std::string>());
        const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            answer(socket, 400, plain, {});
            return;
        }
        bundle = *decoded;
        password = QString::fromStdString(json["password"].get<std::string>());
    } catch (const std::exception&) {
        answer(socket, 400, plain, {}); // not UTF-8 JSON
        return;
    }
    if (decoding_) {
        // One bundle at a time: the sender tries again once the first is done.
        answer(socket, 503, plain, {});
        return;
    }
    startDecode(socket, std::move(bundle), std::move(password));
}

void CertificateUploadServer::startDecode(QTcpSocket* socket, QByteArray bundle, QString password)
{
    // Key derivation may take seconds: it runs on a worker thread, bounded by the budget, while
    // this thread keeps serving the page and refusing other uploads.
    auto it = connections_.find(socket);
    if (it != connections_.end()) {
        it->second->decoding = true;
        it->second->deadline.cancel();
    }
    decoding_ = true;
    const std::uint64_t budget = iterationBudget_;
    auto* watcher = new QFutureWatcher<DecodeOutcome>(this);
    connect(watcher, &QFutureWatcher<DecodeOutcome>::finished, this, [this, watcher, socket] {
        const DecodeOutcome outcome = watcher->result();
        watcher->deleteLater();
        decoding_ = false;
        finishDecode(socket, outcome.decoded, outcome.failure);
    });
    watcher->setFuture(QtConcurrent::run([bundle = std::move(bundle), password = std::move(password), budget] {
        DecodeOutcome outcome;
        try {
            outcome.decoded = decodePkcs12(bundle, password, budget);
        } catch (const Pkcs12Exception& e) {
            outcome.failure = e;
        }
        return outcome;
    }));
}

void CertificateUploadServer::finishDecode(QTcpSocket* socket, const std::optional<Pkcs12Decoded>& decoded,
                                           const std::optional<Pkcs12Exception>& failure)
{
    if (!isListening())
        return; // closed meanwhile (expired, or by its owner): the upload no longer counts
    int status = 200;
    QByteArray text;
    if (failure) {
        ++failedAttempts_;
        status = 422;
        text = describer_ ? describer_(*failure).toUtf8() : QByteArray();
    } else if (result_) {
        status = 410;
    } else {
        result_ = *decoded;
    }
    if (connections_.count(socket)) {
        answer(socket, status, "text/plain; charset=utf-8", text);
        return;
    }
    // The sender went away meanwhile: the outcome still counts.
    if (result_ && isListening()) {
        close();
        emit certificateReceived();
    } else if (failedAttempts_ >= kMaxFailedAttempts && isListening()) {
        close();
    }
}

void CertificateUploadServer::answer(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body)
{
    auto it = connections_.find(socket);
    if (it != connections_.end())
        it->second->answered = true;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    finishAnswer(socket);

    if (result_ && isListening()) {
        close();
        emit certificateReceived();
    } else if (failedAttempts_ >= kMaxFailedAttempts && isListening()) {
        // Too many wrong passwords: this address is burnt; the owner starts a new server.
        close();
    }
}

} // namespace orvane
