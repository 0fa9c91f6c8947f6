#include "standard_message_codec.h"

#include <QStringDecoder>

#include <bit>
#include <cstring>
#include <limits>

namespace orvane {

namespace {

enum Tag : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kLargeInt = 5, // never written; refused on reading
    kFloat64 = 6,
    kString = 7,
    kBytes = 8,
    kInt32Array = 9,
    kInt64Array = 10,
    kFloat64Array = 11,
    kList = 12,
    kMap = 13,
    kFloat32Array = 14,
};

static_assert(std::endian::native == std::endian::little,
              "the codec copies typed arrays as little-endian memory");

template <typename T>
void writeRaw(QByteArray& out, T value)
{
    char buffer[sizeof(T)];
    std::memcpy(buffer, &value, sizeof(T));
    out.append(buffer, sizeof(T));
}

void writeSize(QByteArray& out, std::size_t size)
{
    if (size < 254) {
        out.append(static_cast<char>(size));
    } else if (size <= 0xffff) {
        out.append(static_cast<char>(254));
        writeRaw<quint16>(out, static_cast<quint16>(size));
    } else {
        out.append(static_cast<char>(255));
        writeRaw<quint32>(out, static_cast<quint32>(size));
    }
}

template <typename T>
void writeArray(QByteArray& out, quint8 tag, const std::vector<T>& values)
{
    out.append(static_cast<char>(tag));
    writeSize(out, values.size());
    if (!values.empty())
        out.append(reinterpret_cast<const char*>(values.data()), static_cast<qsizetype>(values.size() * sizeof(T)));
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const quint8*>(bytes.constData()))
        , m_size(static_cast<std::size_t>(bytes.size()))
    {
    }

    bool atEnd() const { return m_pos == m_size; }
    std::size_t remaining() const { return m_size - m_pos; }
    std::size_t position() const { return m_pos; }
    const QString& error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }

    bool fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 at byte %2").arg(message).arg(m_pos);
        return false;
    }

    bool readByte(quint8& out)
    {
        if (remaining() < 1)
            return fail(QStringLiteral("truncated message"));
        out = m_data[m_pos++];
        return true;
    }

    template <typename T>
    bool readRaw(T& out)
    {
        if (remaining() < sizeof(T))
            return fail(QStringLiteral("truncated message"));
        std::memcpy(&out, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }

    bool readSize(std::size_t& out)
    {
        quint8 first = 0;
        if (!readByte(first))
            return false;
        if (first < 254) {
            out = first;
        } else if (first == 254) {
            quint16 v = 0;
            if (!readRaw(v))
                return false;
            out = v;
        } else {
            quint32 v = 0;
            if (!readRaw(v))
                return false;
            out = v;
        }
        return true;
    }

    // Reads `count` elements of `elementSize` bytes, refusing counts the input cannot hold.
    bool readBlock(std::size_t count, std::size_t elementSize, const quint8*& out)
    {
        if (elementSize != 0 && count > remaining() / elementSize)
            return fail(QStringLiteral("length %1 exceeds the remaining %2 bytes").arg(count).arg(remaining()));
        out = m_data + m_pos;
        m_pos += count * elementSize;
        return true;
    }

    template <typename T>
    bool readArray(std::vector<T>& out)
    {
        std::size_t count = 0;
        const quint8* block = nullptr;
        if (!readSize(count) || !readBlock(count, sizeof(T), block))
            return false;
        out.resize(count);
        if (count)
            std::memcpy(out.data(), block, count * sizeof(T));
        return true;
    }

    bool readValue(ChannelValue& out, int depth)
    {
        if (depth > StandardMessageCodec::kMaxDepth)
            return fail(QStringLiteral("nesting deeper than %1").arg(StandardMessageCodec::kMaxDepth));
        quint8 tag = 0;
        if (!readByte(tag))
            return false;
        switch (tag) {
        case kNull: out = ChannelValue(); return true;
        case kTrue: out = ChannelValue(true); return true;
        case kFalse: out = ChannelValue(false); return true;
        case kInt32: {
            qint32 v = 0;
            if (!readRaw(v))
                return false;
            out = ChannelValue(static_cast<qint64>(v));
            return true;
        }
        case kInt64: {
            qint64 v = 0;
            if (!readRaw(v))
                return false;
            out = ChannelValue(v);
            return true;
        }
        case kFloat64: {
            double v = 0;
            if (!readRaw(v))
                return false;
            out = ChannelValue(v);
            return true;
        }
        case kString: {
            std::size_t size = 0;
            const quint8* block = nullptr;
            if (!readSize(size) || !readBlock(size, 1, block))
                return false;
            const char* chars = reinterpret_cast<const char*>(block);
            bool ascii = true;
            for (std::size_t i = 0; i < size && ascii; ++i)
                ascii = block[i] < 0x80;
            if (ascii) {
                out = ChannelValue(QString::fromLatin1(chars, static_cast<qsizetype>(size)));
                return true;
            }
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(QByteArrayView(chars, static_cast<qsizetype>(size)));
            if (decoder.hasError())
                return fail(QStringLiteral("string is not valid UTF-8"));
            out = ChannelValue(std::move(text));
            return true;
        }
        case kBytes: {
            std::size_t size = 0;
            const quint8* block = nullptr;
            if (!readSize(size) || !readBlock(size, 1, block))
                return false;
            out = ChannelValue(QByteArray(reinterpret_cast<const char*>(block), static_cast<qsizetype>(size)));
            return true;
        }
        case kInt32Array: {
            std::vector<std::int32_t> v;
            if (!readArray(v))
                return false;
            out = ChannelValue(std::move(v));
            return true;
        }
        case kInt64Array: {
            std::vector<std::int64_t> v;
            if (!readArray(v))
                return false;
            out = ChannelValue(std::move(v));
            return true;
        }
        case kFloat32Array: {
            std::vector<float> v;
            if (!readArray(v))
                return false;
            out = ChannelValue(std::move(v));
            return true;
        }
        case kFloat64Array: {
            std::vector<double> v;
            if (!readArray(v))
                return false;
            out = ChannelValue(std::move(v));
            return true;
        }
        case kList: {
            std::size_t count = 0;
            if (!readSize(count))
                return false;
            // Every element takes at least one byte: refuse counts the input cannot hold
            // before reserving memory for them.
            if (count > remaining())
                return fail(QStringLiteral("list of %1 elements exceeds the remaining %2 bytes").arg(count).arg(remaining()));
            ChannelList list;
            list.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                ChannelValue element;
                if (!readValue(element, depth + 1))
                    return false;
                list.push_back(std::move(element));
            }
            out = ChannelValue(std::move(list));
            return true;
        }
        case kMap: {
            std::size_t count = 0;
            if (!readSize(count))
                return false;
            if (count > remaining() / 2)
                return fail(QStringLiteral("map of %1 entries exceeds the remaining %2 bytes").arg(count).arg(remaining()));
            ChannelMap map;
            map.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                ChannelValue key;
                ChannelValue value;
                if (!readValue(key, depth + 1) || !readValue(value, depth + 1))
                    return false;
                map.insert(std::move(key), std::move(value));
            }
            out = ChannelValue(std::move(map));
            return true;
        }
        case kLargeInt:
            return fail(QStringLiteral("unsupported type 5 (large integer)"));
        default:
            --m_pos;
            return fail(QStringLiteral("unknown type %1").arg(tag));
        }
    }

private:
    const quint8* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    QString m_error;
};

} // namespace

void StandardMessageCodec::writeValue(QByteArray& out, const ChannelValue& value)
{
    using Type = ChannelValue::Type;
    switch (value.type()) {
    case Type::Null: out.append(static_cast<char>(kNull)); return;
    case Type::Bool: out.append(static_cast<char>(value.toBool() ? kTrue : kFalse)); return;
    case Type::Int: {
        const qint64 v = value.toInt();
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            out.append(static_cast<char>(kInt32));
            writeRaw<qint32>(out, static_cast<qint32>(v));
        } else {
            out.append(static_cast<char>(kInt64));
            writeRaw<qint64>(out, v);
        }
        return;
    }
    case Type::Double:
        out.append(static_cast<char>(kFloat64));
        writeRaw<double>(out, value.toDouble());
        return;
    case Type::String: {
        const QByteArray utf8 = value.toString().toUtf8();
        out.append(static_cast<char>(kString));
        writeSize(out, static_cast<std::size_t>(utf8.size()));
        out.append(utf8);
        return;
    }
    case Type::Bytes: {
        const QByteArray bytes = value.toBytes();
        out.append(static_cast<char>(kBytes));
        writeSize(out, static_cast<std::size_t>(bytes.size()));
        out.append(bytes);
        return;
    }
    case Type::Int32Array: writeArray(out, kInt32Array, value.toInt32Array()); return;
    case Type::Int64Array: writeArray(out, kInt64Array, value.toInt64Array()); return;
    case Type::Float32Array: writeArray(out, kFloat32Array, value.toFloat32Array()); return;
    case Type::Float64Array: writeArray(out, kFloat64Array, value.toFloat64Array()); return;
    case Type::List: {
        const ChannelList& list = value.toList();
        out.append(static_cast<char>(kList));
        writeSize(out, list.size());
        for (const ChannelValue& v : list)
            writeValue(out, v);
        return;
    }
    case Type::Map: {
        const ChannelMap& map = value.toMap();
        out.append(static_cast<char>(kMap));
        writeSize(out, static_cast<std::size_t>(map.size()));
        for (const auto& [k, v] : map) {
            writeValue(out, k);
            writeValue(out, v);
        }
        return;
    }
    }
}

QByteArray StandardMessageCodec::encode(const ChannelValue& value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

DecodeResult StandardMessageCodec::decode(const QByteArray& bytes)
{
    Reader reader(bytes);
    DecodeResult result;
    if (!reader.readValue(result.value, 0)) {
        result.value = {};
        result.error = reader.error();
        return result;
    }
    if (!reader.atEnd()) {
        result.value = {};
        result.error = QStringLiteral("%1 trailing bytes after the value").arg(reader.remaining());
    }
    return result;
}

// ---- Method envelopes --------------------------------------------------------------------

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call)
{
    QByteArray out;
    StandardMessageCodec::writeValue(out, ChannelValue(call.method));
    StandardMessageCodec::writeValue(out, call.arguments);
    return out;
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const QByteArray& bytes, QString* error)
{
    Reader reader(bytes);
    ChannelValue method;
    ChannelValue arguments;
    auto failWith = [&](const QString& message) -> std::optional<MethodCall> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (!reader.readValue(method, 0))
        return failWith(reader.error());
    if (!method.isString())
        return failWith(QStringLiteral("method name is %1, not a string").arg(QLatin1String(method.typeName())));
    if (!reader.readValue(arguments, 0))
        return failWith(reader.error());
    if (!reader.atEnd())
        return failWith(QStringLiteral("%1 trailing bytes after the method call").arg(reader.remaining()));
    return MethodCall{method.toString(), std::move(arguments)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const ChannelValue& value)
{
    QByteArray out;
    out.append(static_cast<char>(0));
    StandardMessageCodec::writeValue(out, value);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString& code, const QString& message,
                                                    const ChannelValue& details)
{
    QByteArray out;
    out.append(static_cast<char>(1));
    StandardMessageCodec::writeValue(out, ChannelValue(code));
    StandardMessageCodec::writeValue(out, message.isEmpty() ? ChannelValue() : ChannelValue(message));
    StandardMessageCodec::writeValue(out, details);
    return out;
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult& result)
{
    switch (result.kind()) {
    case MethodResult::Kind::Success: return encodeSuccessEnvelope(result.value());
    case MethodResult::Kind::Error:
        return encodeErrorEnvelope(result.errorCode(), result.errorMessage(), result.errorDetails());
    case MethodResult::Kind::NotImplemented: return {};
    }
    return {};
}

MethodResult StandardMethodCodec::decodeEnvelope(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    Reader reader(bytes);
    auto malformed = [&](const QString& why) {
        return MethodResult::error(QStringLiteral("codec_error"),
                                   QStringLiteral("Malformed result envelope: %1").arg(why));
    };
    quint8 kind = 0;
    reader.readByte(kind);
    if (kind == 0) {
        ChannelValue value;
        if (!reader.readValue(value, 0))
            return malformed(reader.error());
        if (!reader.atEnd())
            return malformed(QStringLiteral("%1 trailing bytes").arg(reader.remaining()));
        return MethodResult::success(std::move(value));
    }
    if (kind == 1) {
        ChannelValue code;
        ChannelValue message;
        ChannelValue details;
        if (!reader.readValue(code, 0) || !reader.readValue(message, 0) || !reader.readValue(details, 0))
            return malformed(reader.error());
        if (!code.isString())
            return malformed(QStringLiteral("error code is not a string"));
        if (!message.isString() && !message.isNull())
            return malformed(QStringLiteral("error message is neither a string nor null"));
        if (!reader.atEnd())
            return malformed(QStringLiteral("%1 trailing bytes").arg(reader.remaining()));
        return MethodResult::error(code.toString(), message.toString(), std::move(details));
    }
    return malformed(QStringLiteral("unknown envelope kind %1").arg(kind));
}

} // namespace orvane
