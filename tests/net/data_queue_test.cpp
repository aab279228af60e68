// Tests of vorn_socket_data_queue and the recycled buffers behind it.
#include "net/vorn_socket_data_queue.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set under Clang when AddressSanitizer is on; the GCC-style macro below does the same, and either
// one turns on the death test at the end.
#define QUEUE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUEUE_TEST_ASAN 1
#endif

namespace {

// Bytes that reveal a swap, a skip or a repeat anywhere in the stream.
std::string pattern(size_t size) {
    // Each byte depends on its index, and the i / 251 term shifts the cycle every 251 bytes. That
    // keeps short stretches from repeating, so a moved, dropped or doubled block changes the
    // string.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = (char)(i * 7 + i / 251);
    return bytes;
}

// Reads in pieces of `piece` bytes until read_block returns 0 (or less) and gives back everything
// read, in order.
std::string drain(vorn_socket_data_queue& queue, int piece) {
    std::string out;
    std::vector<char> buffer((size_t)piece);
    int n;
    while ((n = queue.read_block(buffer.data(), piece)) > 0)
        out.append(buffer.data(), (size_t)n);
    return out;
}

} // namespace

// 3 * 4072 + 100 = 12316 bytes fill three buffers of 4072 bytes plus 100 bytes of a fourth, hence
// four buffers. The piece sizes fall below, on, just past and far beyond one buffer's size.
TEST(DataQueue, ReadsInOrderAcrossBufferBoundariesAndRecyclesFullBuffers) {
    const std::string data = pattern(3 * 4072 + 100);
    for (const int piece : {1, 7, 4071, 4072, 4073, 20000}) {
        SCOPED_TRACE(piece);
        vorn_socket_data_queue queue;
        ASSERT_EQ(queue.put_bytes(data.data(), (int)data.size()), (int)data.size());
        EXPECT_EQ(queue.buffer_count(), 4);
        // Taken after the put because the free list is shared by every queue, so only the change
        // during reading is compared.
        const int free_before = private_socket_queue_buffer::free_list_length();
        EXPECT_EQ(drain(queue, piece), data);
        // The three full buffers went back; the partly filled last one waits for more writes.
        EXPECT_EQ(private_socket_queue_buffer::free_list_length(), free_before + 3);
        EXPECT_EQ(queue.buffer_count(), 1);
        EXPECT_TRUE(queue.is_empty());
    }
}

// 5000 bytes become 4072 in the first buffer and 928 in the second. Reading 4000 leaves 72 bytes
// in the first, so it stays; the next 1000 bytes cross the boundary and release it.
TEST(DataQueue, FirstBufferIsRecycledOnceReadAcrossTheBoundary) {
    vorn_socket_data_queue queue;
    const std::string data = pattern(5000);
    ASSERT_EQ(queue.put_bytes(data.data(), 5000), 5000);
    const int free_before = private_socket_queue_buffer::free_list_length();
    std::vector<char> out(5000);
    EXPECT_EQ(queue.read_block(out.data(), 4000), 4000);
    EXPECT_EQ(private_socket_queue_buffer::free_list_length(), free_before);
    EXPECT_EQ(queue.read_block(out.data() + 4000, 1000), 1000);
    EXPECT_EQ(private_socket_queue_buffer::free_list_length(), free_before + 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), data);
    EXPECT_TRUE(queue.is_empty());
}

TEST(DataQueue, MixedPutsAndReadsKeepOrder) {
    vorn_socket_data_queue queue;
    EXPECT_TRUE(queue.is_empty());
    EXPECT_EQ(queue.put_byte('<'), 1);
    EXPECT_EQ(queue.put_text("head"), 4);
    EXPECT_EQ(queue.put_text(""), 0);
    EXPECT_EQ(queue.put_text(nullptr), 0);
    EXPECT_FALSE(queue.is_empty());
    char small[3];
    EXPECT_EQ(queue.read_block(small, 3), 3);
    // One byte plus "head" is five bytes; three are read, so "ad" stays ahead of the later writes.
    EXPECT_EQ(std::string(small, 3), "<he");

    // The partly read buffer keeps taking writes; the stream stays in order.
    const std::string more = pattern(9000);
    EXPECT_EQ(queue.put_bytes(more.data(), (int)more.size()), (int)more.size());
    EXPECT_EQ(queue.put_byte('>'), 1);
    EXPECT_EQ(drain(queue, 1000), "ad" + more + ">");
    EXPECT_TRUE(queue.is_empty());
    EXPECT_EQ(queue.read_block(small, 3), 0);

    EXPECT_EQ(queue.put_text("after"), 5);
    EXPECT_EQ(drain(queue, 64), "after");
}

// 10000 bytes take three buffers (4072 + 4072 + 1856). Clearing gives all three back and leaves
// the queue with no buffer at all.
TEST(DataQueue, ClearReturnsEveryBufferAndStartsAfresh) {
    vorn_socket_data_queue queue;
    const std::string data = pattern(10000);
    queue.put_bytes(data.data(), (int)data.size());
    ASSERT_EQ(queue.buffer_count(), 3);
    const int free_before = private_socket_queue_buffer::free_list_length();
    queue.clear();
    EXPECT_EQ(private_socket_queue_buffer::free_list_length(), free_before + 3);
    EXPECT_EQ(queue.buffer_count(), 0);
    EXPECT_TRUE(queue.is_empty());
    char out[8];
    EXPECT_EQ(queue.read_block(out, sizeof out), 0);

    // New buffers come from the free list before the allocator.
    EXPECT_EQ(queue.put_text("again"), 5);
    // One freed buffer is taken back, so the list is one shorter than right after the clear.
    EXPECT_EQ(private_socket_queue_buffer::free_list_length(), free_before + 2);
    EXPECT_EQ(drain(queue, 8), "again");
}

// The test expects the most recently released buffer to come back first, with its length, read
// position and link reset.
TEST(DataQueue, ReleasedBufferIsReusedEmpty) {
    private_socket_queue_buffer* buffer = private_socket_queue_buffer::get_buffer();
    ASSERT_NE(buffer, nullptr);
    buffer->length = 17;
    buffer->read_position = 3;
    private_socket_queue_buffer::release(buffer);
    private_socket_queue_buffer* again = private_socket_queue_buffer::get_buffer();
    EXPECT_EQ(again, buffer);
    EXPECT_EQ(again->length, 0);
    EXPECT_EQ(again->read_position, 0);
    EXPECT_EQ(again->next, nullptr);
    private_socket_queue_buffer::release(again);
}

// A queue limited to one buffer takes 4072 of the 5000 bytes. Partial reads free nothing; only
// once the full buffer is drained and released does a write fit again.
TEST(DataQueue, BoundedQueueStopsAtTheFirstByteThatDoesNotFit) {
    vorn_socket_data_queue queue(1);
    const std::string data = pattern(5000);
    EXPECT_EQ(queue.put_bytes(data.data(), 5000), 4072);
    EXPECT_TRUE(queue.is_full());
    EXPECT_EQ(queue.put_byte('x'), 0);
    std::vector<char> out(100);
    EXPECT_EQ(queue.read_block(out.data(), 100), 100);
    EXPECT_TRUE(queue.is_full()); // nothing released yet
    EXPECT_EQ(drain(queue, 4000), data.substr(100, 3972));
    EXPECT_FALSE(queue.is_full());
    EXPECT_EQ(queue.put_byte('x'), 1);
}

TEST(DataQueue, EmptyHeadBeforeMoreBuffersIsReportedNotSkipped) {
    log_capture log(1);
    vorn_socket_data_queue queue;
    queue.put_text("abc");
    // From here "def" sits in a second buffer while "abc" stays in the first.
    ASSERT_EQ(queue.try_create_new_buffer(), 1); // writes go to a second buffer from here on
    queue.put_text("def");
    char out[8];
    EXPECT_EQ(queue.read_block(out, sizeof out), 3);
    EXPECT_EQ(log.text(), "");
    // The emptied first buffer is not skipped: the read returns 0 with a warning, and "def" stays
    // unread.
    EXPECT_EQ(queue.read_block(out, sizeof out), 0);
    EXPECT_EQ(log.text(), "Warning in vorn_socket_data_queue::read_block(), top buffer empty in "
                          "list of other buffers.\n");
}

#ifdef QUEUE_TEST_ASAN
TEST(DataQueueDeathTest, UseOfReleasedBufferIsCaught) {
    private_socket_queue_buffer* buffer = private_socket_queue_buffer::get_buffer();
    ASSERT_NE(buffer, nullptr);
    private_socket_queue_buffer::release(buffer);
    // volatile keeps the write into the released buffer's data from being optimized away, so
    // AddressSanitizer sees it and reports it as use-after-poison.
    volatile char* data = buffer->data;
    EXPECT_DEATH(data[10] = 1, "use-after-poison");
}
#endif
