#include "server_core/upload/certificate_upload_server.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QCoroSignal>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <sys/socket.h>

namespace orvane {
namespace {

constexpr qsizetype kMaxHeadBytes = 16384;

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
    QByteArray body; // de-chunked body of a chunked upload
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
    started_ = true;
    for (const QHostAddress& address : addresses) {
        auto listener = std::make_unique<QTcpServer>();
        if (!listener->listen(address, port_)) {
            const std::string why = listener->errorString().toStdString();
            listeners_.clear();
            port_ = 0;
            throw std::runtime_error("Cannot listen on " + address.toString().toStdString() + ": " + why);
        }
        port_ = listener->serverPort();
        QTcpServer* raw = listener.get();
        connect(raw, &QTcpServer::newConnection, this, [this, raw] { onNewConnection(raw); });
        listeners_.push_back(std::move(listener));
        addresses_ << address;
    }
    expiry_ = clock_.schedule(std::chrono::duration_cast<Clock::Duration>(kLifetime), this, [this] { close(); });
}

void CertificateUploadServer::close()
{
    expiry_.cancel();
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
    while (QTcpSocket* socket = listener->nextPendingConnection()) {
        socket->setParent(nullptr);
        connections_[socket] = std::make_unique<Connection>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A sender that went away before its body arrived gets no answer.
            connections_.erase(socket);
            socket->deleteLater();
        });
    }
}

void CertificateUploadServer::onReadyRead(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    Connection& c = *it->second;
    if (c.answered) {
        socket->readAll();
        return;
    }
    c.buffer += socket->readAll();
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
        const auto [status, text] = accept(c.buffer.left(c.contentLength));
        answer(socket, status, "text/plain; charset=utf-8", text);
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
        if (c.body.size() + size > kMaxBodyBytes) {
            answer(socket, 413, "text/plain; charset=utf-8", {});
            return;
        }
        if (size == 0) {
            // The last chunk; trailers are ignored.
            if (c.buffer.indexOf("\r\n\r\n", lineEnd) < 0 && c.buffer.mid(lineEnd, 4) != "\r\n\r\n")
                return;
            const auto [status, text] = accept(c.body);
            answer(socket, status, "text/plain; charset=utf-8", text);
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

std::pair<int, QByteArray> CertificateUploadServer::accept(const QByteArray& body)
{
    if (result_)
        return {410, {}};
    QByteArray bundle;
    QString password;
    try {
        const nlohmann::json json = nlohmann::json::parse(body.constData(), body.constData() + body.size());
        if (!json.is_object() || !json.contains("p12Base64") || !json["p12Base64"].is_string()
            || !json.contains("password") || !json["password"].is_string())
            return {400, {}};
        const QByteArray encoded = QByteArray::fromStdString(json["p12Base64"].get<std::string>());
        const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {400, {}};
        bundle = *decoded;
        password = QString::fromStdString(json["password"].get<std::string>());
    } catch (const std::exception&) {
        return {400, {}}; // not UTF-8 JSON
    }
    Pkcs12Decoded decoded;
    try {
        decoded = decodePkcs12(bundle, password);
    } catch (const Pkcs12Exception& e) {
        ++failedAttempts_;
        return {422, describer_ ? describer_(e).toUtf8() : QByteArray()};
    }
    if (result_)
        return {410, {}};
    result_ = std::move(decoded);
    return {200, {}};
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
