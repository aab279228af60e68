// vorn_socket_data_queue: a byte queue chained from fixed buffers that are recycled, never freed.
#include "net/vorn_socket_data_queue.h"

#include "util/debug_log.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Either compiler's AddressSanitizer signal sets the macro: clang's feature test or GCC's
// predefined macro. Both may define it to the same value.
#define KESTREL_QUEUE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_QUEUE_ASAN 1
#endif

#ifdef KESTREL_QUEUE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Head of the process-wide stack of released buffers, linked through their next field.
// free_list_count holds its length, and both are read and changed only under free_list_mutex.
private_socket_queue_buffer* free_list = nullptr;
int free_list_count = 0;
// Queues live on the download thread, but a lock costs nothing next to filling 4 KB and keeps
// the list sound if a second thread ever uses one.
std::mutex free_list_mutex;

// While a buffer is on the free list its data may not be touched; under AddressSanitizer a use
// after release is reported.
void poison_data(private_socket_queue_buffer* buffer) {
#ifdef KESTREL_QUEUE_ASAN
    // Only data is poisoned. length, read_position and next stay addressable, because the free
    // list itself links through next.
    ASAN_POISON_MEMORY_REGION(buffer->data, sizeof buffer->data);
#else
    (void)buffer;
#endif
}

void unpoison_data(private_socket_queue_buffer* buffer) {
#ifdef KESTREL_QUEUE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(buffer->data, sizeof buffer->data);
#else
    (void)buffer;
#endif
}

} // namespace

// Pops the buffer released last under the lock and unpoisons it; a malloc fallback runs outside
// the lock. Every buffer handed out, recycled or new, has its counters and link reset, so nothing
// from its previous queue carries over.
private_socket_queue_buffer* private_socket_queue_buffer::get_buffer() {
    private_socket_queue_buffer* buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(free_list_mutex);
        if (free_list) {
            buffer = free_list;
            free_list = buffer->next;
            free_list_count--;
            unpoison_data(buffer);
        }
    }
    if (!buffer)
        buffer = (private_socket_queue_buffer*)malloc(sizeof(private_socket_queue_buffer));
    if (buffer) {
        buffer->length = 0;
        buffer->read_position = 0;
        buffer->next = nullptr;
    }
    return buffer;
}

void private_socket_queue_buffer::release(private_socket_queue_buffer* buffer) {
    if (!buffer)
        return;
    // Pushes on the front, so the next get_buffer reuses this buffer first.
    std::lock_guard<std::mutex> lock(free_list_mutex);
    poison_data(buffer);
    buffer->next = free_list;
    free_list = buffer;
    free_list_count++;
}

int private_socket_queue_buffer::free_list_length() {
    std::lock_guard<std::mutex> lock(free_list_mutex);
    return free_list_count;
}

vorn_socket_data_queue::vorn_socket_data_queue(int max_buffers)
    : head(nullptr), write_buffer(nullptr), max_buffers(max_buffers), number_of_buffers(0),
      full(false), tail(nullptr) {}

vorn_socket_data_queue::~vorn_socket_data_queue() {
    clear();
}

int vorn_socket_data_queue::try_create_new_buffer() {
    // A max_buffers of zero or less means no limit. With max_buffers 2 and two buffers already
    // chained, the call sets full and returns 0 without allocating.
    if (max_buffers > 0 && number_of_buffers >= max_buffers) {
        full = true;
        return 0;
    }
    private_socket_queue_buffer* buffer = private_socket_queue_buffer::get_buffer();
    if (!buffer) {
        vorn_client_debug_log_flagged(
            "Error in vorn_socket_data_queue::try_create_new_buffer(), memory allocation fail in "
            "private_socket_queue_buffer::get_buffer().",
            1, log_module_network);
        return 0;
    }
    // The new buffer becomes both the tail of the chain and the write target; head is set only
    // when the queue had no buffer.
    if (tail)
        tail->next = buffer;
    else
        head = buffer;
    tail = buffer;
    write_buffer = buffer;
    number_of_buffers++;
    full = false;
    return 1;
}

int vorn_socket_data_queue::put_byte(unsigned char byte) {
    return put_bytes(&byte, 1);
}

int vorn_socket_data_queue::put_bytes(const void* bytes, int count) {
    if (!bytes || count <= 0)
        return 0;
    // Whole runs per buffer rather than byte by byte: the same bytes end up in the same places.
    const char* from = (const char*)bytes;
    int stored = 0;
    while (stored < count) {
        if (!write_buffer && !try_create_new_buffer())
            break;
        // Each pass copies as much as fits in the current write buffer. Example: a buffer holding
        // 4000 bytes and a 100-byte call give a run of 72, which fills it to 4072 and clears
        // write_buffer; the next pass chains a new buffer for the remaining 28.
        const int room = socket_queue_buffer_bytes - write_buffer->length;
        const int run = count - stored < room ? count - stored : room;
        memcpy(write_buffer->data + write_buffer->length, from + stored, (size_t)run);
        write_buffer->length += run;
        stored += run;
        // A full buffer is never the write target, so read_block may recycle it once it has been
        // read.
        if (write_buffer->length == socket_queue_buffer_bytes)
            write_buffer = nullptr;
    }
    return stored;
}

int vorn_socket_data_queue::put_text(const char* text) {
    return text ? put_bytes(text, (int)strlen(text)) : 0;
}

int vorn_socket_data_queue::read_block(void* destination, int count) {
    if (!destination || count <= 0 || !head)
        return 0;
    // A head with no unread bytes returns 0 even when buffers follow it; that case is logged as a
    // warning.
    if (head->read_position >= head->length) {
        if (head->next)
            vorn_client_debug_log_flagged("Warning in vorn_socket_data_queue::read_block(), top "
                                          "buffer empty in list of other buffers.",
                                          4, log_module_network);
        return 0;
    }
    char* to = (char*)destination;
    int copied = 0;
    while (copied < count && head) {
        private_socket_queue_buffer* buffer = head;
        const int available = buffer->length - buffer->read_position;
        const int run = count - copied < available ? count - copied : available;
        memcpy(to + copied, buffer->data + buffer->read_position, (size_t)run);
        buffer->read_position += run;
        copied += run;
        // A buffer with unread bytes left ends the copy, because count has been reached.
        if (buffer->read_position < buffer->length)
            break;
        // A partly filled last buffer stays for the writes still to come.
        if (buffer->length < socket_queue_buffer_bytes)
            break;
        // A fully read, full buffer is unlinked and recycled. Clearing full lets
        // try_create_new_buffer add another buffer under a limit.
        head = buffer->next;
        if (!head)
            tail = nullptr;
        number_of_buffers--;
        full = false;
        private_socket_queue_buffer::release(buffer);
    }
    return copied;
}

bool vorn_socket_data_queue::is_empty() const {
    // The queue is empty when no buffer is chained, or when the only one has been read up to its
    // length. A lone, fully read, partly filled buffer stays chained because read_block keeps it
    // for later writes.
    return !head || (!head->next && head->read_position == head->length);
}

void vorn_socket_data_queue::clear() {
    // The buffers go to the free list rather than to free, so their memory stays with the process
    // for reuse.
    while (head) {
        private_socket_queue_buffer* buffer = head;
        head = buffer->next;
        private_socket_queue_buffer::release(buffer);
    }
    tail = nullptr;
    write_buffer = nullptr;
    number_of_buffers = 0;
    full = false;
}
