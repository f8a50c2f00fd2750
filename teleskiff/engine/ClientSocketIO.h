#pragma once

#include "ClientRecord.h"

#include <sys/uio.h>

#include <cstdint>
#include <optional>

namespace teleskiff {

// The protocol engine's only way to the server: reads, writes and waits on the connection a
// transport holds in its client record, through the record's TLS channel when it has one, else
// on the socket directly. The read loop reads while the update thread writes; the TLS channel
// keeps its OpenSSL connection to one thread at a time. Interrupted calls are resumed, and
// writes never raise SIGPIPE.

// One read of at most `size` bytes: the count read, 0 at the end of the stream, negative after
// an error.
std::int32_t readFromClient(client* record, void* buffer, std::int32_t size);

// One read as readFromClient that never waits: nothing when no byte is there yet, else what
// readFromClient gives. Bytes already there cost no call beyond the read itself.
std::optional<std::int32_t> readAvailableFromClient(client* record, void* buffer, std::int32_t size);
// The same into several places in turn, filling each before the next, in one call: the count
// read in all. Through TLS only the first place is filled.
std::optional<std::int32_t> readAvailableFromClient(client* record, const iovec* places, int count);

// Reads until `size` bytes have arrived: 1 when all came (at once for a size of 0 or less), 0 as
// soon as a read gives the end of the stream or an error (the buffer then holds a part).
int readExactlyFromClient(client* record, void* buffer, std::int32_t size);

// Writes all `size` bytes: 1 when all went (at once for a size of 0 or less), -1 as soon as a
// write fails or writes nothing.
int writeToClient(client* record, const void* data, std::int32_t size);

// One write that never waits, on a connection without TLS: the count of bytes the socket took
// (0 when it has no room), -1 after an error or on a TLS connection, whose channel one thread
// at a time must drive.
std::int32_t writeAvailableToClient(client* record, const void* data, std::int32_t size);

// Waits at most the time-out for bytes to read: 1 when there are some (or the stream has ended,
// so a read returns at once), 0 at the time-out, -1 after an error. Through TLS only decrypted
// bytes count, and the answer is 1 or 0. A time-out of 0 looks once without waiting.
int waitForClientData(client* record, long seconds, long microseconds);

// An IPv4 TCP socket listening on every interface at `port`, with address reuse on and a
// backlog of 5: its descriptor, or -1 with errno telling why and nothing left open when any
// step fails.
int listenOnTCPPort(std::uint16_t port);

}  // namespace teleskiff
