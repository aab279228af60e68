// remote_manifest_reader: inflates the publisher's gzip manifest as it arrives and parses its
// lines.
#pragma once

#include "http/file_manifest.h"
#include "util/fixed_string.h"

#include <cstdint>
#include <zlib.h>

// What the network can grow while the manifest is read. The publisher's manifest of a few
// thousand sounds inflates to well under a megabyte; 16 MB and 200 000 entries are far above
// any honest pack and far below what would hurt the client (a gzip bomb stops here).
constexpr int64_t remote_manifest_max_inflated = 16ll << 20;
constexpr int remote_manifest_max_entries = 200000;
// The compressed manifest is never larger than what it inflates to, give or take the headers.
constexpr int64_t remote_manifest_max_compressed = remote_manifest_max_inflated + 65536;
// Longest remote line kept (a fixed_string); longer lines are dropped whole, never cut.
constexpr int remote_manifest_line_max = fixed_string::max_length;
// zlib's output block.
constexpr int remote_manifest_inflate_block = 65536;

// Inflates the bytes of a gzip (or zlib) manifest as they arrive and parses its lines.
class remote_manifest_reader {
  public:
    remote_manifest_reader();
    ~remote_manifest_reader();
    remote_manifest_reader(const remote_manifest_reader&) = delete;
    remote_manifest_reader& operator=(const remote_manifest_reader&) = delete;

    // Takes received bytes. 1 to go on; 0 to abort the transfer (inflate error, a bad line,
    // a cap passed; logged).
    int feed(const char* bytes, int length);
    // The transfer is over: 1 when the compressed stream ended (its last line, without a line
    // feed, is parsed too); 0 when it was cut short or failed.
    int finish();
    // The parsed entries in file order; the caller owns them afterwards.
    manifest_entry* take_entries();
    int count() const { return entries; }
    int64_t inflated() const { return inflated_bytes; }

  private:
    int take_line();
    int split(const char* bytes, size_t length);

    z_stream zs;
    bool zs_ready = false;
    bool stream_ended = false;
    bool failed = false;
    int64_t inflated_bytes = 0;
    fixed_string line;
    bool line_overlong = false;
    manifest_entry* head = nullptr;
    manifest_entry* tail = nullptr;
    int entries = 0;
};
