// vorn_socket_data_queue: a byte queue chained from fixed buffers that are recycled, never freed.
#pragma once

// Data bytes per buffer: with its two counters and its link a buffer is 4088 bytes, so that
// together with the allocator's 8-byte chunk header each allocation takes exactly 4096 bytes.
constexpr int socket_queue_buffer_bytes = 4072;

struct private_socket_queue_buffer {
    int length;        // bytes stored
    int read_position; // bytes already read
    private_socket_queue_buffer* next;
    char data[socket_queue_buffer_bytes];

    // An empty buffer: from the process-wide free list when it has one, else newly allocated.
    // Null when memory is exhausted.
    static private_socket_queue_buffer* get_buffer();
    // Puts a buffer on the free list. Buffers are never given back to the allocator.
    static void release(private_socket_queue_buffer* buffer);
    // Buffers waiting on the free list.
    static int free_list_length();
};
static_assert(sizeof(void*) != 8 || sizeof(private_socket_queue_buffer) == 4096 - 8,
              "a queue buffer and its allocator header should fill 4096 bytes");

class vorn_socket_data_queue {
  public:
    // max_buffers -1: no limit (the only value the client uses).
    explicit vorn_socket_data_queue(int max_buffers = -1);
    ~vorn_socket_data_queue(); // its buffers go back to the free list
    vorn_socket_data_queue(const vorn_socket_data_queue&) = delete;
    vorn_socket_data_queue& operator=(const vorn_socket_data_queue&) = delete;

    // 1 when stored, 0 when no buffer could be had.
    int put_byte(unsigned char byte);
    // Store bytes up to the first one that cannot be stored; return how many were stored.
    int put_bytes(const void* bytes, int count);
    int put_text(const char* text); // without its terminating NUL

    // Copies up to count queued bytes in order into destination; returns how many.
    int read_block(void* destination, int count);

    bool is_empty() const;
    // Every buffer back to the free list; counters and the full flag reset.
    void clear();

    // Appends a buffer for writing; 0 (with the full flag set or the failure logged) if none.
    int try_create_new_buffer();

    int buffer_count() const { return number_of_buffers; }
    bool is_full() const { return full; }

  private:
    private_socket_queue_buffer* head;
    private_socket_queue_buffer* write_buffer; // null when the last buffer is full
    int max_buffers;
    int number_of_buffers;
    bool full;
    // The last buffer of the chain, so that appending does not walk a long queue.
    private_socket_queue_buffer* tail;
};
