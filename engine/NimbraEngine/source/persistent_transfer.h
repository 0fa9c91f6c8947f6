#pragma once

namespace nimbra {

// The held transfer a network byte reader drives: a URL-session data task or the engine's own
// held HTTP/1.1 connection.
class PersistentTransfer {
public:
    virtual ~PersistentTransfer() = default;
    virtual void resume() = 0;
    // Safe from any thread, any number of times.
    virtual void cancel() = 0;
    // Returns the origin request slot once; later calls find none.
    virtual void releaseTicket() = 0;
    // True when the transfer asks its delegate for room before every read.
    virtual bool pacesItself() const = 0;
};

} // namespace nimbra
