// Test helper: gzip-compressed bytes of a text, as a publisher's tools would write a manifest.
#pragma once

#include <string>
#include <zlib.h>

inline std::string gzip_text(const std::string& text, int level = 6) {
    z_stream zs = {};
    // 15 bits of window plus 16: a gzip header and trailer.
    if (deflateInit2(&zs, level, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return "";
    std::string out(deflateBound(&zs, (uLong)text.size()) + 64, '\0');
    zs.next_in = (Bytef*)text.data();
    zs.avail_in = (uInt)text.size();
    zs.next_out = (Bytef*)&out[0];
    zs.avail_out = (uInt)out.size();
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : "";
}

// gzip of count bytes of c, made in pieces so a test can build a bomb without holding it.
inline std::string gzip_repeated(char c, size_t count) {
    z_stream zs = {};
    if (deflateInit2(&zs, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return "";
    const std::string block(1 << 20, c);
    std::string out;
    char buffer[1 << 16];
    size_t left = count;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const size_t n = left < block.size() ? left : block.size();
        zs.next_in = (Bytef*)block.data();
        zs.avail_in = (uInt)n;
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = (Bytef*)buffer;
            zs.avail_out = sizeof buffer;
            rc = deflate(&zs, flush);
            out.append(buffer, sizeof buffer - zs.avail_out);
        } while (zs.avail_out == 0);
        if (flush != Z_FINISH && rc != Z_OK)
            break;
    }
    deflateEnd(&zs);
    return out;
}
