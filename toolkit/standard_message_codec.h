#pragma once
// The binary form of channel values and of the method-call envelopes the messenger carries.
//
// A value is one type byte followed by its payload, little-endian throughout:
//   0 null | 1 true | 2 false | 3 int32 | 4 int64 | 6 float64 | 7 string (size, UTF-8 bytes)
//   8 bytes (size, bytes) | 9 int32 array | 10 int64 array | 11 float64 array
//   12 list (size, values) | 13 map (size, key/value pairs) | 14 float32 array
// Sizes are variable-length: below 254 one byte; 254 then a uint16; 255 then a uint32.
// Typed arrays are packed without alignment padding.
//
// Decoding checks every length against the bytes that remain and limits nesting, so
// truncated or hostile input yields an error and never reads out of bounds.
#include "channel_value.h"
#include "method_call.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

struct DecodeResult {
    ChannelValue value;
    QString error; // empty on success

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
};

class StandardMessageCodec {
public:
    // Nesting deeper than this is refused when decoding (and never produced by our encoder
    // in practice); it bounds the recursion of the decoder.
    static constexpr int kMaxDepth = 256;

    static QByteArray encode(const ChannelValue& value);
    static DecodeResult decode(const QByteArray& bytes);

    // Appends one value to a buffer (used by the envelope encoders).
    static void writeValue(QByteArray& out, const ChannelValue& value);
};

// Envelopes:
//   method call  = value(string method) value(arguments)
//   success      = byte 0, value
//   error        = byte 1, value(string code), value(message: string or null), value(details)
//   not implemented = an empty message
class StandardMethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    // Fills *error (when given) and answers nothing on malformed input.
    static std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes, QString* error = nullptr);

    static QByteArray encodeSuccessEnvelope(const ChannelValue& value);
    static QByteArray encodeErrorEnvelope(const QString& code, const QString& message,
                                          const ChannelValue& details);
    // Encodes any result; not implemented becomes an empty message.
    static QByteArray encodeResult(const MethodResult& result);
    // An empty message is "not implemented"; a malformed one becomes the error "codec_error".
    static MethodResult decodeEnvelope(const QByteArray& bytes);
};

} // namespace orvane
