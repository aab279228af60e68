// The Ogg Vorbis wrapper: vorbisfile over an in-memory copy of the file, sizes checked in 64 bits.
#include "audio/ogg_decode.h"

#include "util/debug_log.h"
#include "util/relative_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

namespace {

// Log categories of this file.
constexpr int category_usage = 2;
constexpr int category_warning = 64;
constexpr int category_detail = 128;
// vorbisfile hands out at most this much per read.
constexpr int read_block_bytes = 4096;
// Anything under this cannot hold a sound worth playing; a caller passing less has a bug.
constexpr int64_t smallest_max_bytes = 1024;

// Every message of this file goes to the debug log under the ogg module, filtered by category.
void log_message(const char* message, int category) {
    vorn_client_debug_log_flagged(message, category, log_module_ogg);
}

// The encoded file as vorbisfile reads it.
struct memory_source {
    const uint8_t* bytes;
    size_t length;
    size_t position;
};

// vorbisfile's read callback, in fread style. Only whole items are copied: with 10 bytes left and
// size 4 it copies 2 items (8 bytes). Size 0 returns before it is divided by.
size_t memory_read(void* ptr, size_t size, size_t count, void* source) {
    memory_source* m = (memory_source*)source;
    if (size == 0)
        return 0;
    const size_t left = m->length - m->position;
    size_t items = left / size;
    if (items > count)
        items = count;
    memcpy(ptr, m->bytes + m->position, items * size);
    m->position += items * size;
    return items;
}

// vorbisfile's seek callback. A position may be anything from 0 to length; any other target, and
// any unknown whence, gives -1 and leaves position unchanged. With length 100, SEEK_END and offset
// -30 give 70, while offset 1 is refused.
int memory_seek(void* source, ogg_int64_t offset, int whence) {
    memory_source* m = (memory_source*)source;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = (int64_t)m->position;
    else if (whence == SEEK_END)
        base = (int64_t)m->length;
    else if (whence != SEEK_SET)
        return -1;
    // Checked before adding: a hostile offset near the ends of the range must not wrap.
    if ((offset > 0 && offset > (int64_t)m->length - base) || (offset < 0 && -offset > base))
        return -1;
    m->position = (size_t)(base + offset);
    return 0;
}

// Reports the offset that memory_read and memory_seek keep.
long memory_tell(void* source) {
    return (long)((memory_source*)source)->position;
}

} // namespace

void ogg_decode_result::release() {
    // free of null does nothing, so release works on an empty result, and the destructor calls it.
    free(data);
    data = nullptr;
    size = 0;
}

uint8_t* ogg_decode_result::take() {
    uint8_t* d = data;
    data = nullptr;
    size = 0;
    return d;
}

int vorn_ogg_decode_from_memory(const uint8_t* bytes, size_t length, int64_t max_bytes,
                                ogg_decode_result* result) {
    if (!result)
        return ogg_decode_cannot_open;
    // The result is emptied first, so every failure below leaves no data in it.
    result->release();
    result->rate = 0;
    result->channels = 0;
    // A max_bytes under 1024 is refused as too large before anything is parsed.
    if (max_bytes < smallest_max_bytes) {
        log_message("vorn_ogg_decode_from_file_to_memory() - max size smaller than 1024 bytes.",
                    category_usage);
        return ogg_decode_too_large;
    }
    // A null buffer passes only with length 0.
    if (!bytes && length)
        return ogg_decode_cannot_open;

    memory_source source = {bytes, length, 0};
    // There is no close callback: source is a local of this call, so ov_clear has nothing to
    // close.
    ov_callbacks callbacks = {memory_read, memory_seek, nullptr, memory_tell};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) {
        log_message("Warning in vorn_ogg_decode_from_file_to_memory() - not an Ogg bitstream?",
                    category_warning);
        return ogg_decode_bad_stream;
    }
    int code = ogg_decode_ok;
    vorbis_info* info = nullptr;
    // Rewinds to the first sample, then takes the current stream's info; if either fails, the file
    // is cleared and the stream is reported bad.
    if (ov_pcm_seek(&file, 0) != 0 || !(info = ov_info(&file, -1))) {
        log_message(
            "Warning in vorn_ogg_decode_from_file_to_memory() - unable to fetch vfile info.",
            category_warning);
        ov_clear(&file);
        return ogg_decode_bad_stream;
    }
    // info->rate is a long, so values past INT32_MAX are clamped to fit the int. Rate and channels
    // are stored before the format check, so a bad_format result still reports both.
    result->rate = info->rate > 0x7fffffffl ? 0x7fffffff : (int)info->rate;
    result->channels = info->channels;

    // A chain of streams may change rate and channels midway; a sound is one stream.
    if (ov_streams(&file) != 1) {
        log_message("Warning in vorn_ogg_decode_from_file_to_memory() - chained bitstream refused.",
                    category_warning);
        code = ogg_decode_bad_stream;
    } else if (info->channels < 1 || info->channels > ogg_playable_max_channels ||
               info->rate != ogg_playable_rate) {
        code = ogg_decode_bad_format;
    }
    // The total is the stream's own claim: 64 bits, and both ends checked, before allocating.
    const int64_t frames = code == ogg_decode_ok ? (int64_t)ov_pcm_total(&file, -1) : 0;
    int64_t expected = 0;
    if (code == ogg_decode_ok) {
        if (frames < 0) {
            log_message("Warning in vorn_ogg_decode_from_file_to_memory() - bad sample count.",
                        category_warning);
            code = ogg_decode_bad_stream;
        } else if (frames > max_bytes / (2 * (int64_t)info->channels)) {
            char message[200];
            // The estimate saturates at INT64_MAX once frames * 4 could overflow; channels is at
            // most 2 here, so frames*2*channels never exceeds frames*4.
            snprintf(message, sizeof message,
                     "Warning in vorn_ogg_decode_from_file_to_memory() - file is too large for "
                     "constraint, estimated size %lld.",
                     frames > INT64_MAX / 4 ? (long long)INT64_MAX
                                            : (long long)(frames * 2 * info->channels));
            log_message(message, category_warning);
            code = ogg_decode_too_large;
        } else {
            expected = frames * 2 * info->channels;
        }
    }
    uint8_t* buffer = nullptr;
    // A stream of zero frames allocates nothing and succeeds with null data and size 0.
    if (code == ogg_decode_ok && expected > 0) {
        buffer = (uint8_t*)malloc((size_t)expected);
        if (!buffer) {
            log_message("Warning in vorn_ogg_decode_from_file_to_memory() - out of memory.",
                        category_warning);
            code = ogg_decode_too_large;
        }
    }
    int64_t got = 0;
    if (code == ogg_decode_ok) {
        char block[read_block_bytes];
        while (got < expected) {
            int section = 0;
            // The arguments ask for little-endian (0), 16-bit (2), signed (1) samples, the layout
            // sample_at reads.
            const long n = ov_read(&file, block, (int)sizeof block, 0, 2, 1, &section);
            if (n == 0)
                break;
            if (n < 0) {
                log_message("Warning in vorn_ogg_decode_from_file_to_memory() - error in ogg "
                            "bitstream.",
                            category_warning);
                code = ogg_decode_bad_stream;
                break;
            }
            int64_t take = n;
            // Samples past the claimed total are cut: with 1000 bytes left and a read of 4096, it
            // copies 1000 and the loop ends.
            if (got + take > expected) {
                char message[200];
                snprintf(message, sizeof message,
                         "Warning in vorn_ogg_decode_from_file_to_memory() - read data past end "
                         "of buffer?  Got %ld, expected %ld.",
                         (long)(got + take), (long)expected);
                log_message(message, category_detail);
                take = expected - got;
            }
            memcpy(buffer + got, block, (size_t)take);
            got += take;
        }
    }
    // The decoder is freed on every path from here, and on failure the buffer too, so result stays
    // empty.
    ov_clear(&file);
    if (code != ogg_decode_ok) {
        free(buffer);
        return code;
    }
    // A stream shorter than its claim still succeeds and is only logged; size is then the bytes
    // actually decoded.
    if (got != expected) {
        char message[200];
        snprintf(message, sizeof message,
                 "Warning in vorn_ogg_decode_from_file_to_memory() - done reading, total size "
                 "%ld, expected %ld.",
                 (long)got, (long)expected);
        log_message(message, category_detail);
    }
    result->data = buffer;
    result->size = got;
    return ogg_decode_ok;
}

int vorn_ogg_decode_from_fd(int fd, int64_t max_bytes, ogg_decode_result* result) {
    struct stat info;
    // Only regular files pass, so a FIFO, a device or a directory is refused before any read.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return ogg_decode_cannot_open;
    // Checked before allocating, so the encoded copy never exceeds ogg_max_file_bytes.
    if (info.st_size > ogg_max_file_bytes) {
        log_message("Warning in vorn_ogg_decode_from_file_to_memory() - encoded file too large.",
                    category_warning);
        return ogg_decode_too_large;
    }
    const int64_t size = (int64_t)info.st_size;
    // At least one byte is asked for, so that a null return means failure, even for an empty file.
    uint8_t* encoded = (uint8_t*)malloc(size > 0 ? (size_t)size : 1);
    if (!encoded)
        return ogg_decode_too_large;
    if (!read_whole(fd, encoded, size)) {
        free(encoded);
        return ogg_decode_cannot_open;
    }
    // The encoded copy is freed whatever the result; the decoded PCM is a separate buffer owned by
    // result.
    const int code = vorn_ogg_decode_from_memory(encoded, (size_t)size, max_bytes, result);
    free(encoded);
    return code;
}

int vorn_ogg_decode_from_file_to_memory(const char* path, int64_t max_bytes,
                                        ogg_decode_result* result) {
    // O_NOFOLLOW refuses a path whose last component is a symbolic link, and O_NONBLOCK keeps open
    // from waiting on a FIFO, which the regular-file check then refuses. A null path becomes fd
    // -1.
    const int fd =
        path ? open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    const int code =
        fd < 0 ? ogg_decode_cannot_open : vorn_ogg_decode_from_fd(fd, max_bytes, result);
    // Closed here because vorn_ogg_decode_from_fd leaves the descriptor open.
    if (fd >= 0)
        close(fd);
    // Only cannot_open is logged here. The path is cut to 200 characters, so the message fits its
    // buffer.
    if (code == ogg_decode_cannot_open) {
        char message[300];
        snprintf(message, sizeof message,
                 "Warning in vorn_ogg_decode_from_file_to_memory() - unable to open file '%.200s'.",
                 path ? path : "(null)");
        log_message(message, category_warning);
    }
    return code;
}
